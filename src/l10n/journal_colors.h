#pragma once

// The planner's own colours that the theme carries besides its colour scheme. Views reach
// them through JournalColors::current().

#include <QtGui/QColor>

struct JournalColors {
    QColor gridLine;      // hour lines and column dividers of the timeline grid
    QColor halfHourLine;  // dashed half-hour lines of the timeline grid
    QColor accentRed;     // Sundays and holidays, the holiday badge, the now line
    QColor accentBlue;    // Saturdays, the accent of business items

    // The colours of the active appearance (l10n/appearance.h).
    static JournalColors current();
    static JournalColors light();
    static JournalColors dark();

    // Component-wise interpolation towards `other` at fraction t (0 gives these colours,
    // 1 gives other's); without another set, these colours unchanged.
    JournalColors lerp(const JournalColors* other, double t) const;

    bool operator==(const JournalColors&) const = default;
};
