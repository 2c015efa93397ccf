/*
 * Answers the host's process questions from /proc, the saved argc and argv, and the dynamic
 * loader. The argument array is kept by pointer, so it must outlive the object.
 */
#include "desktop_host/posix_process_platform.h"

#include "desktop_host/entry_arguments.h"

#include <dlfcn.h>

#include <cstdio>
#include <system_error>

std::filesystem::path PosixProcessPlatform::executableFolder() {
    std::error_code ec;
    // The link names the running binary whatever the current directory is. If it cannot be read,
    // argv[0] is made absolute against the current directory instead.
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) self = std::filesystem::absolute(argc_ > 0 ? argv_[0] : "VARNEL", ec);
    return self.parent_path();
}

std::vector<std::string> PosixProcessPlatform::entryArguments() { return entryArgumentsFromUtf8(argc_, argv_); }

std::string PosixProcessPlatform::programName() { return argc_ > 0 && argv_[0] ? argv_[0] : "VARNEL"; }

AppEntry PosixProcessPlatform::loadEntry(const std::filesystem::path& library, std::string& error) {
    // The library stays loaded for the life of the process.
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror clears its message when read, so the pointer is kept and tested rather than
        // fetched twice.
        const char* why = dlerror();
        error = "Cannot load " + library.string() + ": " + (why ? why : "unknown error");
        return nullptr;
    }
    auto entry = reinterpret_cast<AppEntry>(dlsym(handle, "app_main"));
    if (!entry) error = library.string() + " has no entry app_main";
    return entry;
}

void PosixProcessPlatform::writeError(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}
