#pragma once

#include "desktop_host/host_platform.h"

// The process services on Linux and other POSIX systems: no console or COM to prepare,
// arguments are bytes checked for UTF-8, the library is loaded with dlopen.
class PosixProcessPlatform : public ProcessPlatform {
public:
    PosixProcessPlatform(int argc, char** argv) : argc_(argc), argv_(argv) {}

    bool attachParentConsole() override { return true; }
    bool debuggerPresent() override { return false; }
    void openConsole() override {}
    bool initializeCom() override { return false; }
    void uninitializeCom() override {}
    std::filesystem::path executableFolder() override;
    std::vector<std::string> entryArguments() override;
    std::string programName() override;
    AppEntry loadEntry(const std::filesystem::path& library, std::string& error) override;
    void writeError(const std::string& line) override;

private:
    int argc_;
    char** argv_;
};
