#pragma once

// The small flag that marks a public holiday, drawn rather than typed: the bundled typefaces
// carry no flag emoji. A pole on the left, a cloth at its top with slightly rounded corners,
// and a sun disc in the middle of the cloth. The printed day sheet and the day screen's
// holiday badge both draw it from this one shape.
//
//     const HolidayFlag flag = HolidayFlag::at(QPointF(x, y), 10);      // 10 high
//     paintHolidayFlag(painter, flag, {.pole = red, .cloth = Qt::white, .sun = red, .outline = red});

#include <QColor>
#include <QPointF>
#include <QRectF>

class QPainter;

struct HolidayFlag {
    // Proportions of the design: 6.5 units high, 7 wide.
    static constexpr qreal kDesignHeight = 6.5;
    static constexpr qreal kDesignWidth = 7.0;

    QRectF pole;
    QRectF cloth;
    qreal clothRadius = 0;
    QRectF sun;  // the disc's bounding square

    // The flag whose bounding box has its top left corner at `topLeft` and that height.
    static HolidayFlag at(QPointF topLeft, qreal height);
    static qreal widthFor(qreal height) { return height * kDesignWidth / kDesignHeight; }
    QRectF bounds() const { return pole.united(cloth); }
};

struct HolidayFlagColors {
    QColor pole;
    QColor cloth;
    QColor sun;
    QColor outline;  // of the cloth; invalid: none
};

void paintHolidayFlag(QPainter& painter, const HolidayFlag& flag, const HolidayFlagColors& colors);
