#pragma once

// The application's colour schemes, light and dark, derived once from the seed colour #2D4B3E
// (the default notebook colour) by the tonal-spot rule of the Material 3 colour system, plus
// the page background and the divider. Views that paint or style themselves take their
// colours from current(), which follows the active appearance (l10n/appearance.h).

#include <QtGui/QColor>

struct AppColorScheme {
    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor secondary;
    QColor onSecondary;
    QColor secondaryContainer;
    QColor onSecondaryContainer;
    QColor tertiary;
    QColor error;
    QColor onError;
    QColor surface;
    QColor onSurface;
    QColor onSurfaceVariant;
    QColor surfaceContainerLowest;
    QColor surfaceContainerLow;
    QColor surfaceContainer;
    QColor surfaceContainerHigh;
    QColor surfaceContainerHighest;
    QColor outline;
    QColor outlineVariant;
    QColor inverseSurface;
    QColor onInverseSurface;
    QColor pageBackground;  // window, page and application-bar background
    QColor divider;         // dividers and the outline of text inputs
    QColor panel;           // raised panels on the page: cards, dialogs, text inputs, the grid

    static constexpr quint32 kSeed = 0xFF2D4B3E;

    // The scheme of the active appearance.
    static AppColorScheme current();
    static AppColorScheme light();
    // Same seed and rule in dark: tones 80 for the accents, 6 for the surface and so on; the
    // page background and divider keep the hue and chroma of the light ones at tones 6 and 22.
    static AppColorScheme dark();

    bool operator==(const AppColorScheme&) const = default;
};
