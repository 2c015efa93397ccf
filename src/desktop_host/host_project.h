#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The bundle folder beside the executable that holds the application library and its assets.
inline constexpr const char* kBundleDataFolder = "data";

#if defined(_WIN32)
inline constexpr const char* kAppLibraryName = "app.dll";
#else
inline constexpr const char* kAppLibraryName = "libapp.so";
#endif

// What the host starts the application with: the bundle's paths, all inside the "data"
// folder beside the executable, and the entry arguments (UTF-8, program name not among them).
struct HostProject {
    std::filesystem::path dataFolder;
    std::filesystem::path fontsFolder;
    std::filesystem::path appLibrary;
    std::vector<std::string> entryArguments;
};

HostProject makeHostProject(const std::filesystem::path& executableFolder, std::vector<std::string> entryArguments);
