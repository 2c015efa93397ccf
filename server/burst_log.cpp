/*
 * One mutex covers both the map of kinds and the write, so lines from several threads come out
 * whole.
 */
#include "burst_log.h"

BurstLog::BurstLog(std::FILE* out, std::chrono::milliseconds quiet)
    : out_(out)
    , quiet_(quiet)
{
}

void BurstLog::report(const std::string& kind, const std::string& line)
{
    const Clock::time_point now = Clock::now();
    std::lock_guard lock(mutex_);
    const auto found = bursts_.find(kind);
    if (found != bursts_.end() && now - found->second.lastWritten < quiet_) {
        // Leaves lastWritten alone, so an unbroken burst still gets a line once `quiet` has
        // passed.
        ++found->second.leftOut;
        return;
    }
    Burst& burst = bursts_[kind];
    std::string text = "varnel-server: " + line;
    if (burst.leftOut > 0)
        text += " (and " + std::to_string(burst.leftOut) + " more like it since the last such line)";
    std::fprintf(out_, "%s\n", text.c_str());
    std::fflush(out_);
    burst = {now, 0};
}
