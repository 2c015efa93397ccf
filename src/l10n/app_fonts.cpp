/*
 * Turns logical sizes into scaled fonts from one process-wide factor.
 */
#include "l10n/app_fonts.h"

namespace {
qreal gTextScale = 1.0;
}

QStringList AppFonts::families() { return {QString::fromLatin1(kFamily), QString::fromLatin1(kFallbackFamily)}; }

qreal AppFonts::textScale() { return gTextScale; }

// Zero, negative and NaN factors fall back to 1.0.
void AppFonts::setTextScale(qreal factor) { gTextScale = factor > 0 ? factor : 1.0; }

// Size 14 gives 10.5 pt at scale 1.0 and 13.65 pt at 1.3.
qreal AppFonts::pointSize(qreal logicalSize) { return logicalSize * 0.75 * gTextScale; }

QFont AppFonts::font(qreal logicalSize, QFont::Weight weight) {
    QFont f;
    f.setFamilies(families());
    f.setPointSizeF(pointSize(logicalSize));
    f.setWeight(weight);
    return f;
}
