#pragma once

#include <QString>
#include <QStringList>
#include <QtGui/QFont>

// The application's typeface and the user's text scale. The root window sets the scale and
// makes font() of the body size the application font, so widgets that keep the inherited
// font follow it by themselves. A view that paints text, or needs another size, asks font()
// for it and asks again on QEvent::ApplicationFontChange.
class AppFonts {
public:
    static constexpr auto kFamily = "Varnel Sans JP";            // bundled, registered at start
    static constexpr auto kFallbackFamily = "Noto Sans CJK JP";  // the system's, when ours is missing
    static constexpr qreal kBodySize = 14;                       // logical pixels, at scale 1

    static QStringList families();

    // The text scale factor of the user's setting (1.0, 1.15 or 1.3). It replaces the
    // operating system's own text scaling: sizes are fixed, not derived from system fonts.
    static qreal textScale();
    static void setTextScale(qreal factor);

    // Point size of text of logicalSize logical pixels (1 pt = 4/3 px) at the current scale.
    static qreal pointSize(qreal logicalSize);

    // The typeface (with its fallback) at that size and weight, scaled.
    static QFont font(qreal logicalSize = kBodySize, QFont::Weight weight = QFont::Normal);
};
