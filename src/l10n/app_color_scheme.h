#pragma once

// The application's light colour scheme, derived once from the seed colour #2D4B3E (the
// default notebook colour) by the tonal-spot rule of the Material 3 colour system, plus the
// page background. Views that paint or style themselves take their colours from here.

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

    static constexpr quint32 kSeed = 0xFF2D4B3E;

    // The scheme of the application's theme (light only).
    static AppColorScheme current();

    bool operator==(const AppColorScheme&) const = default;
};
