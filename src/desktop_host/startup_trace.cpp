/*
 * Writes timed startup lines to standard error when the environment asks for them.
 */
#include "desktop_host/startup_trace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

void traceStartup(const char* step) {
    // The environment is read on the first call and the answer kept, so later changes to the
    // variable have no effect.
    static const bool enabled = [] {
        const char* value = std::getenv("VARNEL_STARTUP_TRACE");
        return value && std::strcmp(value, "1") == 0;
    }();
    if (!enabled) return;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const double cpuMs = 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
    std::fprintf(stderr, "startup-trace %.6f %.1f %s\n", std::chrono::duration<double>(now).count(), cpuMs, step);
    std::fflush(stderr);
}
