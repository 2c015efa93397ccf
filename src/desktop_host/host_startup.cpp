/*
 * Takes the process from console and COM preparation to the entry's exit code, reaching the system
 * through the platform object it is given.
 */
#include "desktop_host/host_startup.h"

#include "desktop_host/host_project.h"
#include "desktop_host/startup_trace.h"

#include <string>
#include <vector>

int runHost(ProcessPlatform& platform) {
    // The debugger question matters only when attaching fails.
    if (!platform.attachParentConsole() && platform.debuggerPresent()) platform.openConsole();
    const bool com = platform.initializeCom();

    const HostProject project = makeHostProject(platform.executableFolder(), platform.entryArguments());
    std::string error;
    traceStartup("host: loading the application library");
    const AppEntry entry = platform.loadEntry(project.appLibrary, error);
    traceStartup("host: application library loaded");
    int code = 1;
    if (!entry) {
        platform.writeError(kCannotCreateContent);
        if (!error.empty()) platform.writeError(error);
    } else {
        // C-style arguments for the entry: argv[0] names the program, argv[argc] is null.
        std::vector<std::string> words{platform.programName()};
        words.insert(words.end(), project.entryArguments.begin(), project.entryArguments.end());
        std::vector<char*> argv;
        // These pointers lead into the strings of words, so words must not change after this loop
        // and must outlive the entry call.
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        int argc = static_cast<int>(words.size());
        code = entry(argc, argv.data());
    }
    // Uninitializing must balance a successful initialization, so a failed one is skipped.
    if (com) platform.uninitializeCom();
    return code;
}
