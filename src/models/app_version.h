#pragma once

// The program's version: sent to the server with every request and in problem reports, shown
// in the settings screen, and read from here by the build for the package's version.
inline constexpr char kAppVersion[] = "3.0.1";
