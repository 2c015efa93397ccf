// VARNEL: the desktop host. It prepares the process, finds the application library in the
// "data" folder beside itself, and runs the library's entry, which owns the window.
#include "desktop_host/host_startup.h"

#if defined(_WIN32)
#include "desktop_host/win32_platform.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    Win32ProcessPlatform platform;
    return runHost(platform);
}
#else
#include "desktop_host/posix_process_platform.h"
#include "desktop_host/startup_trace.h"

int main(int argc, char** argv) {
    traceStartup("host: main");
    PosixProcessPlatform platform(argc, argv);
    return runHost(platform);
}
#endif
