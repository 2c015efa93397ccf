#pragma once

#include "desktop_host/host_platform.h"

#include <cstdint>
#include <optional>

enum class TitleBarTheme { dark, light };

// The title bar that follows the desktop's "apps use a light theme" value: 0 means dark,
// any other value light; an unreadable value means no change.
std::optional<TitleBarTheme> titleBarThemeFor(std::optional<std::uint32_t> appsUseLightTheme);

// Reads the desktop's value and applies it to the window's title bar. Returns the theme
// applied, or nothing when the value could not be read (the title bar is left as it is).
std::optional<TitleBarTheme> applyTitleBarTheme(WindowPlatform& platform, NativeWindow window);
