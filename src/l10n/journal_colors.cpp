#include "l10n/journal_colors.h"

#include "l10n/appearance.h"

#include <algorithm>
#include <cmath>

namespace {

// Rounds to the nearest integer, so 0 to 255 at 0.5 gives 128; clamping keeps fractions outside 0
// to 1 within QColor's range.
int lerpChannel(int a, int b, double t) { return std::clamp(int(std::lround(a + (b - a) * t)), 0, 255); }

QColor lerpColor(const QColor& a, const QColor& b, double t) {
    return QColor(lerpChannel(a.red(), b.red(), t), lerpChannel(a.green(), b.green(), t),
                  lerpChannel(a.blue(), b.blue(), t), lerpChannel(a.alpha(), b.alpha(), t));
}

}  // namespace

JournalColors JournalColors::current() { return ActiveAppearance::isDark() ? dark() : light(); }

JournalColors JournalColors::light() {
    return {QColor::fromRgba(0xFFEAE7E1), QColor::fromRgba(0xFFF2EFEB), QColor::fromRgba(0xFFD9534F),
            QColor::fromRgba(0xFF2B5B84)};
}

JournalColors JournalColors::dark() {
    // The light colours' hues and chromas at dark tones: the lines at 22 and 17 over the page's
    // 6; the red at 70 and the blue at 80 (the dark primary's tone), so that they read on the
    // dark page and on the dark cards.
    return {QColor::fromRgba(0xFF353531), QColor::fromRgba(0xFF2A2A28), QColor::fromRgba(0xFFFF8982),
            QColor::fromRgba(0xFF9ECBFA)};
}

JournalColors JournalColors::lerp(const JournalColors* other, double t) const {
    if (!other) return *this;
    return {lerpColor(gridLine, other->gridLine, t), lerpColor(halfHourLine, other->halfHourLine, t),
            lerpColor(accentRed, other->accentRed, t), lerpColor(accentBlue, other->accentBlue, t)};
}
