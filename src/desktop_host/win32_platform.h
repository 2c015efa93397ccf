#pragma once

// The Windows side of the platform layer. Uses only the Windows API (no Qt), so that it can
// be compiled on any machine with a Windows cross compiler.

#include "desktop_host/host_platform.h"

class Win32ProcessPlatform : public ProcessPlatform {
public:
    bool attachParentConsole() override;
    bool debuggerPresent() override;
    void openConsole() override;
    bool initializeCom() override;
    void uninitializeCom() override;
    std::filesystem::path executableFolder() override;
    std::vector<std::string> entryArguments() override;
    std::string programName() override;
    AppEntry loadEntry(const std::filesystem::path& library, std::string& error) override;
    void writeError(const std::string& line) override;
};

class Win32WindowPlatform : public WindowPlatform {
public:
    unsigned monitorDpiNear(int x, int y) override;
    bool placeWindow(NativeWindow window, const WindowRect& physical) override;
    std::optional<std::uint32_t> readAppsUseLightTheme() override;
    bool setDarkTitleBar(NativeWindow window, bool dark) override;
    void watchColourChanges(NativeWindow window, std::function<void()> changed) override;
    bool needsFirstFrameImage() override { return false; }
    bool holdUntilFirstFrame(NativeWindow window, const std::uint32_t* frame, int width, int height) override;
    void firstFrameShown(NativeWindow window) override;
};
