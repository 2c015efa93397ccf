#pragma once

// Where the time to the first frame goes: with the environment variable VARNEL_STARTUP_TRACE=1
// each step of the start writes "startup-trace <seconds> <cpu ms> <step>" to standard error: the
// seconds on the system's monotonic clock (CLOCK_MONOTONIC on Linux), so that the lines can be
// put beside the times an outside watcher takes on the same clock, and the processor time the
// process has used so far (all its threads), which a busy machine disturbs less than the wall
// clock. Otherwise nothing is written.
void traceStartup(const char* step);
