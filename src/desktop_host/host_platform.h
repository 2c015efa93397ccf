#pragma once

// The operating-system services the desktop host and the application's window need, behind
// two small interfaces: one implementation per platform (Windows, Linux), and fakes in tests.
// Nothing here uses Qt, so the Windows implementation compiles without it.

#include "desktop_host/window_geometry.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The application library's entry: C-style arguments, argv[0] is the program name.
using AppEntry = int (*)(int argc, char** argv);

// What the process itself needs before and around the application: console, COM, its own
// folder, its arguments and loading the application library.
class ProcessPlatform {
public:
    virtual ~ProcessPlatform() = default;

    // Attaches to the console of the parent process; true when the process already writes
    // to one (on Linux always: a process inherits its parent's standard streams).
    virtual bool attachParentConsole() = 0;
    virtual bool debuggerPresent() = 0;
    // Opens a console of its own and points standard output and error at it.
    virtual void openConsole() = 0;

    // COM for the main thread as a single-threaded apartment (a no-op where there is no COM).
    virtual bool initializeCom() = 0;
    virtual void uninitializeCom() = 0;

    // The folder holding the running executable.
    virtual std::filesystem::path executableFolder() = 0;
    // The arguments after the program name, as UTF-8; an argument that is not valid text in
    // the platform's own encoding arrives as "".
    virtual std::vector<std::string> entryArguments() = 0;
    // The program name handed to the library as argv[0].
    virtual std::string programName() = 0;

    // Loads the library and finds its entry; on failure returns null and says why in `error`.
    virtual AppEntry loadEntry(const std::filesystem::path& library, std::string& error) = 0;

    virtual void writeError(const std::string& line) = 0;
};

// A native top-level window: HWND on Windows, the X11 window id on Linux.
using NativeWindow = std::uintptr_t;

// What the application's top-level window needs from the desktop.
class WindowPlatform {
public:
    virtual ~WindowPlatform() = default;

    // The DPI of the monitor nearest to a point in logical pixels (96 when unknown).
    virtual unsigned monitorDpiNear(int x, int y) = 0;
    // Places the window's outer frame at a rectangle in physical pixels; false when the
    // platform leaves placement to the toolkit (which then uses logical pixels).
    virtual bool placeWindow(NativeWindow window, const WindowRect& physical) = 0;

    // The desktop's "apps use a light theme" value: 0 for dark, anything else for light,
    // nothing when it cannot be read.
    virtual std::optional<std::uint32_t> readAppsUseLightTheme() = 0;
    // Gives the window a dark or light title bar; false where the platform cannot.
    virtual bool setDarkTitleBar(NativeWindow window, bool dark) = 0;
    // Calls back whenever the desktop's colours change (the app theme among them).
    virtual void watchColourChanges(NativeWindow window, std::function<void()> changed) = 0;

    // Whether holding a window until its first frame needs that frame's pixels.
    virtual bool needsFirstFrameImage() = 0;
    // Memory of the platform's where that frame may be drawn in place (width x height pixels
    // as holdUntilFirstFrame takes them), kept until the first frame is shown; null where
    // there is none and the frame is drawn elsewhere.
    virtual std::uint32_t* firstFrameBuffer(NativeWindow, int /*width*/, int /*height*/) { return nullptr; }
    // Keeps a window that is about to be shown from appearing until its first frame is
    // ready: `frame` is that frame (32-bit 0xffRRGGBB pixels, row by row, physical size, or
    // null when not needed), handed over before the window is shown. Returns false when the
    // platform does nothing.
    virtual bool holdUntilFirstFrame(NativeWindow window, const std::uint32_t* frame, int width, int height) = 0;
    // The first frame is on screen: undo what holding needed.
    virtual void firstFrameShown(NativeWindow window) = 0;
};
