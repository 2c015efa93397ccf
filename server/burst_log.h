#pragma once

#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

// Error lines for the server's own log that may come in bursts (every request failing while
// the disk is full or the database restarts): the first line of a kind is written at once,
// the same kind again only after `quiet` has passed, with the number left out meanwhile.
class BurstLog {
public:
    using Clock = std::chrono::steady_clock;

    explicit BurstLog(std::FILE* out = stderr, std::chrono::milliseconds quiet = std::chrono::seconds(10));

    // `kind` groups lines ("disk full", "database unreachable"); `line` is written as is.
    void report(const std::string& kind, const std::string& line);

private:
    struct Burst {
        Clock::time_point lastWritten;
        long long leftOut = 0;
    };

    std::FILE* const out_;
    const std::chrono::milliseconds quiet_;
    std::mutex mutex_;
    std::map<std::string, Burst> bursts_;
};
