/*
 * Holds the concrete colour values of the light and the dark scheme. current() asks the active
 * appearance once and returns a complete scheme by value, so a caller keeps the colours it was
 * given and has to call again after a switch between light and dark. A QColor that has not been
 * assigned is invalid, so a field added to the struct needs a value in both light() and dark().
 */
#include "l10n/app_color_scheme.h"

#include "l10n/appearance.h"

AppColorScheme AppColorScheme::current() { return ActiveAppearance::isDark() ? dark() : light(); }

AppColorScheme AppColorScheme::light() {
    // Tonal-spot light scheme of seed #2D4B3E (contrast level 0).
    AppColorScheme s;
    // fromRgba() reads 0xAARRGGBB with the alpha in the top byte, here 0xFF for opaque. A value
    // written as 0x001C6B50 would be fully transparent.
    s.primary = QColor::fromRgba(0xFF1C6B50);
    s.onPrimary = QColor::fromRgba(0xFFFFFFFF);
    s.primaryContainer = QColor::fromRgba(0xFFA7F2D0);
    s.onPrimaryContainer = QColor::fromRgba(0xFF00513A);
    s.secondary = QColor::fromRgba(0xFF4C6358);
    s.onSecondary = QColor::fromRgba(0xFFFFFFFF);
    s.secondaryContainer = QColor::fromRgba(0xFFCFE9DA);
    s.onSecondaryContainer = QColor::fromRgba(0xFF354B41);
    s.tertiary = QColor::fromRgba(0xFF3E6374);
    s.error = QColor::fromRgba(0xFFBA1A1A);
    s.onError = QColor::fromRgba(0xFFFFFFFF);
    s.surface = QColor::fromRgba(0xFFF5FBF5);
    s.onSurface = QColor::fromRgba(0xFF171D1A);
    s.onSurfaceVariant = QColor::fromRgba(0xFF404944);
    s.surfaceContainerLowest = QColor::fromRgba(0xFFFFFFFF);
    s.surfaceContainerLow = QColor::fromRgba(0xFFEFF5F0);
    s.surfaceContainer = QColor::fromRgba(0xFFEAEFEA);
    s.surfaceContainerHigh = QColor::fromRgba(0xFFE4EAE4);
    s.surfaceContainerHighest = QColor::fromRgba(0xFFDEE4DF);
    s.outline = QColor::fromRgba(0xFF707973);
    s.outlineVariant = QColor::fromRgba(0xFFBFC9C2);
    s.inverseSurface = QColor::fromRgba(0xFF2C322E);
    s.onInverseSurface = QColor::fromRgba(0xFFECF2ED);
    s.pageBackground = QColor::fromRgba(0xFFF9F8F5);
    s.divider = QColor::fromRgba(0xFFEAE7E1);
    s.panel = QColor::fromRgba(0xFFFFFFFF);
    return s;
}

AppColorScheme AppColorScheme::dark() {
    // Tonal-spot dark scheme of seed #2D4B3E (contrast level 0).
    AppColorScheme s;
    // The container pairs swap roles between the schemes: 0xFFA7F2D0 is the primary container in
    // light() and the text on it here, and 0xFF00513A the reverse.
    s.primary = QColor::fromRgba(0xFF8BD5B5);
    s.onPrimary = QColor::fromRgba(0xFF003827);
    s.primaryContainer = QColor::fromRgba(0xFF00513A);
    s.onPrimaryContainer = QColor::fromRgba(0xFFA7F2D0);
    s.secondary = QColor::fromRgba(0xFFB3CCBF);
    s.onSecondary = QColor::fromRgba(0xFF1F352B);
    s.secondaryContainer = QColor::fromRgba(0xFF354B41);
    s.onSecondaryContainer = QColor::fromRgba(0xFFCFE9DA);
    s.tertiary = QColor::fromRgba(0xFFA6CCE0);
    s.error = QColor::fromRgba(0xFFFFB4AB);
    s.onError = QColor::fromRgba(0xFF690005);
    s.surface = QColor::fromRgba(0xFF0F1512);
    s.onSurface = QColor::fromRgba(0xFFDEE4DF);
    s.onSurfaceVariant = QColor::fromRgba(0xFFBFC9C2);
    s.surfaceContainerLowest = QColor::fromRgba(0xFF0A0F0D);
    s.surfaceContainerLow = QColor::fromRgba(0xFF171D1A);
    s.surfaceContainer = QColor::fromRgba(0xFF1B211E);
    s.surfaceContainerHigh = QColor::fromRgba(0xFF252B28);
    s.surfaceContainerHighest = QColor::fromRgba(0xFF303633);
    s.outline = QColor::fromRgba(0xFF89938D);
    s.outlineVariant = QColor::fromRgba(0xFF404944);
    s.inverseSurface = QColor::fromRgba(0xFFDEE4DF);
    s.onInverseSurface = QColor::fromRgba(0xFF2C322E);
    s.pageBackground = QColor::fromRgba(0xFF121412);
    s.divider = QColor::fromRgba(0xFF353531);
    // Copies a field set above, so this line has to stay after the assignment of surfaceContainer;
    // earlier it would copy an invalid colour. In light() the panel is plain white instead.
    s.panel = s.surfaceContainer;
    return s;
}
