#pragma once

// Text that follows the user's text-size setting.
//
//     setScaledFont(label, 10.5, QFont::Bold);   // 10.5 logical pixels at scale 1
//
// The widget gets AppFonts::font(size, weight) now and again whenever the application font
// changes (the root window announces a new text size that way). Widgets that keep the
// inherited body font need nothing: they follow the application font by themselves.

#include <QFont>

class QWidget;

void setScaledFont(QWidget* widget, qreal logicalSize, QFont::Weight weight = QFont::Normal);
