// VARNEL: finds the application library in its own folder, loads it and hands it the
// command-line arguments.
#include <cstdio>
#include <filesystem>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace {

std::filesystem::path ownFolder(const char* argv0) {
#if defined(_WIN32)
    wchar_t buffer[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return std::filesystem::path(std::wstring(buffer, n)).parent_path();
#else
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) self = std::filesystem::absolute(argv0, ec);
    return self.parent_path();
#endif
}

}  // namespace

using AppMain = int (*)(int, char**);

int main(int argc, char** argv) {
    const auto folder = ownFolder(argc > 0 ? argv[0] : "VARNEL");
#if defined(_WIN32)
    const auto path = folder / "app.dll";
    HMODULE lib = LoadLibraryW(path.wstring().c_str());
    if (!lib) {
        std::fprintf(stderr, "VARNEL: cannot load %s\n", path.string().c_str());
        return 1;
    }
    auto entry = reinterpret_cast<AppMain>(GetProcAddress(lib, "app_main"));
#else
    const auto path = folder / "libapp.so";
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "VARNEL: cannot load %s: %s\n", path.c_str(), dlerror());
        return 1;
    }
    auto entry = reinterpret_cast<AppMain>(dlsym(lib, "app_main"));
#endif
    if (!entry) {
        std::fprintf(stderr, "VARNEL: %s has no entry app_main\n", path.string().c_str());
        return 1;
    }
    // Arguments arrive as UTF-8 on this platform; Windows builds convert them in app_main.
    return entry(argc, argv);
}
