#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

// Limits failed key checks per client address with a token bucket: an address may fail
// `perMinute` times in a row, then once every 60 / perMinute seconds. While its bucket is
// empty the address is answered 429 without its key being checked. 0 turns the limit off.
class FailureLimiter {
public:
    using Clock = std::chrono::steady_clock;

    explicit FailureLimiter(int perMinute);

    // 0 when the address may try; otherwise the whole seconds until it may try again.
    int retryAfter(const std::string& address, Clock::time_point now = Clock::now());
    // Takes one try from the address.
    void failed(const std::string& address, Clock::time_point now = Clock::now());

private:
    struct Bucket {
        double tokens;
        Clock::time_point updated;
    };
    double refilled(const Bucket& bucket, Clock::time_point now) const;

    const double capacity_;
    const double perSecond_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};
