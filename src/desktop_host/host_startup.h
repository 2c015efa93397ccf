#pragma once

#include "desktop_host/host_platform.h"

// Printed on standard error when the application's content cannot be created (on Linux:
// the application library is missing or broken); the process then exits with code 1.
inline constexpr const char* kCannotCreateContent = "Failed to create view controller.";

// The host's whole run: a console under a debugger when there is none, COM for the main
// thread, the project from the bundle and the arguments, then the application library's
// entry, which runs the window until it closes. Returns the process exit code: the entry's
// (0 after a normal close), or 1 when the library cannot be loaded.
int runHost(ProcessPlatform& platform);
