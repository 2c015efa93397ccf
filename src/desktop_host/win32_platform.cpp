/*
 * Serves the host's process and window requests with direct Windows API calls. The process half
 * prepares consoles and COM, then locates and loads the application library. The window half
 * handles position, DPI, title bar and cloaking, and installs a subclass procedure that reports
 * colour changes until the window is destroyed.
 */
#include "desktop_host/win32_platform.h"

#include "desktop_host/entry_arguments.h"

#include <windows.h>
#include <commctrl.h>
#include <dwmapi.h>
#include <objbase.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>

namespace {

// Attribute numbers of the desktop window manager, named here for older SDK headers.
constexpr DWORD kDwmUseImmersiveDarkMode = 20;
constexpr DWORD kDwmCloak = 13;
// Identifies the subclass together with colourWatchProc, so removal must pass the same pair.
constexpr UINT_PTR kColourWatchId = 0x56524E4C;

const wchar_t* const kPersonalizeKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

HWND toHwnd(NativeWindow window) { return reinterpret_cast<HWND>(window); }

// wchar_t is 16 bits wide on Windows, so the units can be taken over one by one. The text must end
// in a null.
std::u16string toU16(const wchar_t* text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text), std::wcslen(text));
}

std::string lastErrorText(DWORD code) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the
    // pointer argument, hence the cast of &buffer; LocalFree must release it. IGNORE_INSERTS
    // leaves placeholders alone, as no arguments are supplied for them.
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // Stays as the answer when the system has no text or it does not convert: code 126 then gives
    // "error 126".
    std::string text = "error " + std::to_string(code);
    if (n && buffer) {
        if (auto utf8 = utf8FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(buffer), n))) {
            while (!utf8->empty() && (utf8->back() == '\n' || utf8->back() == '\r')) utf8->pop_back();
            text = *utf8;
        }
    }
    if (buffer) LocalFree(buffer);
    return text;
}

// Desktop colours changed: the app theme setting or the accent colour.
bool isColourChange(UINT message, LPARAM lParam) {
    if (message == WM_DWMCOLORIZATIONCOLORCHANGED) return true;
    // WM_SETTINGCHANGE may come without a name in lParam, so null is ruled out before the string
    // comparison.
    if (message != WM_SETTINGCHANGE || !lParam) return false;
    return std::wcscmp(reinterpret_cast<const wchar_t*>(lParam), L"ImmersiveColorSet") == 0;
}

// The data argument is the heap-allocated callback made by watchColourChanges, owned by this
// subclass until the window goes. Messages are observed, not consumed: each one still goes on to
// DefSubclassProc.
LRESULT CALLBACK colourWatchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                 DWORD_PTR data) {
    auto* changed = reinterpret_cast<std::function<void()>*>(data);
    if (isColourChange(message, lParam) && *changed) (*changed)();
    if (message == WM_NCDESTROY) {
        // Removed before the callback is deleted, so that no later message can reach freed memory.
        RemoveWindowSubclass(window, colourWatchProc, id);
        delete changed;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace

bool Win32ProcessPlatform::attachParentConsole() {
    // Fails when the parent has no console or this process already has one.
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
    // A windowed program starts with standard streams that lead nowhere; once attached they
    // write to the console. Streams the user redirected to a file or pipe stay as they are.
    FILE* unused = nullptr;
    if (_fileno(stdout) < 0) freopen_s(&unused, "CONOUT$", "w", stdout);
    if (_fileno(stderr) < 0) freopen_s(&unused, "CONOUT$", "w", stderr);
    std::ios::sync_with_stdio();
    return true;
}

bool Win32ProcessPlatform::debuggerPresent() { return IsDebuggerPresent() != 0; }

void Win32ProcessPlatform::openConsole() {
    if (!AllocConsole()) return;
    FILE* unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout)) _dup2(_fileno(stdout), 1);
    if (freopen_s(&unused, "CONOUT$", "w", stderr)) _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
}

// S_FALSE, for a thread already initialized the same way, counts as success and also needs its
// CoUninitialize. A thread already in another mode fails and must not be balanced.
bool Win32ProcessPlatform::initializeCom() { return SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)); }

void Win32ProcessPlatform::uninitializeCom() { CoUninitialize(); }

std::filesystem::path Win32ProcessPlatform::executableFolder() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        // A path that does not fit is cut and the buffer size returned, so only a smaller result
        // is complete. The buffer then doubles, from 260 to 520 to 1040 characters, until the path
        // fits.
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return std::filesystem::current_path();
        if (n < buffer.size()) {
            buffer.resize(n);
            return std::filesystem::path(buffer).parent_path();
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::vector<std::string> Win32ProcessPlatform::entryArguments() {
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!words) return {};
    std::vector<std::u16string> commandLine;
    for (int i = 0; i < count; ++i) commandLine.push_back(toU16(words[i]));
    // The array and its words are one allocation, so a single LocalFree ends them all; the words
    // must be copied before it.
    LocalFree(words);
    return entryArgumentsFromUtf16(commandLine);
}

std::string Win32ProcessPlatform::programName() { return "VARNEL"; }

// The search flag for the library's own folder needs a full path in library. The module is not
// freed, because the returned entry points into it.
AppEntry Win32ProcessPlatform::loadEntry(const std::filesystem::path& library, std::string& error) {
    // The library's own folder is searched for the libraries it needs (the toolkit's).
    HMODULE module = LoadLibraryExW(library.c_str(), nullptr,
                                    LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (!module) {
        error = "Cannot load " + library.string() + ": " + lastErrorText(GetLastError());
        return nullptr;
    }
    auto entry = reinterpret_cast<AppEntry>(reinterpret_cast<void*>(GetProcAddress(module, "app_main")));
    if (!entry) error = library.string() + " has no entry app_main";
    return entry;
}

void Win32ProcessPlatform::writeError(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

// Tries the monitor's own DPI first, then the screen device context's, then 96, so the result is
// never 0.
unsigned Win32WindowPlatform::monitorDpiNear(int x, int y) {
    const HMONITOR monitor = MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONEAREST);
    // GetDpiForMonitor exists from Windows 8.1 on; looked up by name so older systems start.
    using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    if (HMODULE shcore = LoadLibraryW(L"Shcore.dll")) {
        auto getDpi = reinterpret_cast<GetDpiForMonitorFn>(
            reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
        UINT dpiX = 0;
        UINT dpiY = 0;
        const bool ok = getDpi && SUCCEEDED(getDpi(monitor, 0 /* effective DPI */, &dpiX, &dpiY));
        // Freed only after the call through getDpi; the DPI values are plain copies and stay
        // valid.
        FreeLibrary(shcore);
        if (ok && dpiX) return dpiX;
    }
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<unsigned>(dpi) : kBaseDpi;
}

bool Win32WindowPlatform::placeWindow(NativeWindow window, const WindowRect& physical) {
    // SWP_NOZORDER makes the null insert-after window ignored, and SWP_NOACTIVATE keeps the move
    // from activating the window.
    return SetWindowPos(toHwnd(window), nullptr, physical.x, physical.y, physical.width, physical.height,
                        SWP_NOZORDER | SWP_NOACTIVATE) != 0;
}

std::optional<std::uint32_t> Win32WindowPlatform::readAppsUseLightTheme() {
    DWORD value = 0;
    DWORD size = sizeof(value);
    // The type filter makes a value that is not a DWORD fail, so it is reported as unreadable like
    // a missing one.
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, L"AppsUseLightTheme",
                                        RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status != ERROR_SUCCESS) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

bool Win32WindowPlatform::setDarkTitleBar(NativeWindow window, bool dark) {
    const BOOL value = dark ? TRUE : FALSE;
    return SUCCEEDED(DwmSetWindowAttribute(toHwnd(window), kDwmUseImmersiveDarkMode, &value, sizeof(value)));
}

void Win32WindowPlatform::watchColourChanges(NativeWindow window, std::function<void()> changed) {
    // The subclass data is one pointer-sized value, so the function lives on the heap.
    // colourWatchProc deletes it at WM_NCDESTROY; if installing fails, it is deleted here.
    auto* callback = new std::function<void()>(std::move(changed));
    if (!SetWindowSubclass(toHwnd(window), colourWatchProc, kColourWatchId, reinterpret_cast<DWORD_PTR>(callback))) {
        delete callback;
    }
}

// The frame image and its size are not needed here. After a successful hold the window stays
// unseen until firstFrameShown lifts the cloak.
bool Win32WindowPlatform::holdUntilFirstFrame(NativeWindow window, const std::uint32_t*, int, int) {
    // A cloaked window is mapped and painted but not composed onto the screen.
    const BOOL cloak = TRUE;
    return SUCCEEDED(DwmSetWindowAttribute(toHwnd(window), kDwmCloak, &cloak, sizeof(cloak)));
}

void Win32WindowPlatform::firstFrameShown(NativeWindow window) {
    const BOOL cloak = FALSE;
    DwmSetWindowAttribute(toHwnd(window), kDwmCloak, &cloak, sizeof(cloak));
}
