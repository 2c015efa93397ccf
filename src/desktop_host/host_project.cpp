/*
 * Builds the host's launch data by joining fixed names to the executable's folder, without
 * checking that the paths exist.
 */
#include "desktop_host/host_project.h"

HostProject makeHostProject(const std::filesystem::path& executableFolder, std::vector<std::string> entryArguments) {
    const auto data = executableFolder / kBundleDataFolder;
    return {.dataFolder = data,
            .fontsFolder = data / "fonts",
            .appLibrary = data / kAppLibraryName,
            .entryArguments = std::move(entryArguments)};
}
