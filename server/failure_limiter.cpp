/*
 * Refills are computed from the time since an address last failed, so no timer runs; retryAfter()
 * only reads a bucket and failed() alone changes it.
 */
#include "failure_limiter.h"

#include <algorithm>
#include <cmath>

namespace {

// Addresses remembered at most; beyond that, those whose bucket has filled up again are
// forgotten (and all of them, should that not be enough).
constexpr size_t kMaxAddresses = 100'000;

}  // namespace

FailureLimiter::FailureLimiter(int perMinute)
    : capacity_(std::max(0, perMinute))
    , perSecond_(std::max(0, perMinute) / 60.0)
{
}

double FailureLimiter::refilled(const Bucket& bucket, Clock::time_point now) const
{
    const double seconds = std::chrono::duration<double>(now - bucket.updated).count();
    return std::min(capacity_, bucket.tokens + seconds * perSecond_);
}

int FailureLimiter::retryAfter(const std::string& address, Clock::time_point now)
{
    if (capacity_ <= 0)
        return 0;
    std::lock_guard lock(mutex_);
    const auto found = buckets_.find(address);
    if (found == buckets_.end())
        return 0;
    const double tokens = refilled(found->second, now);
    if (tokens >= 1)
        return 0;
    // With 30 per minute, perSecond_ is 0.5: a bucket holding 0.25 tokens lacks 0.75, which takes
    // 1.5 s and is rounded up to 2.
    return std::max(1, int(std::ceil((1 - tokens) / perSecond_)));
}

void FailureLimiter::failed(const std::string& address, Clock::time_point now)
{
    if (capacity_ <= 0)
        return;
    std::lock_guard lock(mutex_);
    if (buckets_.size() >= kMaxAddresses && !buckets_.count(address)) {
        // A full bucket counts the same as none, so dropping it changes nothing for its address.
        std::erase_if(buckets_, [&](const auto& entry) { return refilled(entry.second, now) >= capacity_; });
        if (buckets_.size() >= kMaxAddresses)
            buckets_.clear();
    }
    const auto found = buckets_.find(address);
    const double tokens = found == buckets_.end() ? capacity_ : refilled(found->second, now);
    // Stopping at zero keeps failures that overlap from pushing the wait beyond the time one token
    // takes.
    buckets_[address] = {std::max(0.0, tokens - 1), now};
}
