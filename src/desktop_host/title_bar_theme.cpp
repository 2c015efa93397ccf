/*
 * Turns the desktop's light-theme value into a title bar theme and passes it to the window
 * platform; without a value the window is not touched.
 */
#include "desktop_host/title_bar_theme.h"

std::optional<TitleBarTheme> titleBarThemeFor(std::optional<std::uint32_t> appsUseLightTheme) {
    if (!appsUseLightTheme) return std::nullopt;
    return *appsUseLightTheme == 0 ? TitleBarTheme::dark : TitleBarTheme::light;
}

std::optional<TitleBarTheme> applyTitleBarTheme(WindowPlatform& platform, NativeWindow window) {
    const auto theme = titleBarThemeFor(platform.readAppsUseLightTheme());
    if (theme) platform.setDarkTitleBar(window, *theme == TitleBarTheme::dark);
    return theme;
}
