/*
 * Fills one colour scheme from fixed ARGB constants and returns it by value. The constants stand
 * on their own: kSeed is not read here, so changing it alone leaves these colours as they are.
 */
#include "l10n/app_color_scheme.h"

AppColorScheme AppColorScheme::current() {
    // Tonal-spot light scheme of seed #2D4B3E (contrast level 0).
    AppColorScheme s;
    // The leading FF is the alpha byte, which fromRgba() keeps; 00 there would make the colour
    // fully transparent.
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
    // From here to surfaceContainerHighest the tones darken step by step, FFFFFF down to DEE4DF.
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
    return s;
}
