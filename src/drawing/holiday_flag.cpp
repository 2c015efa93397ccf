/*
 * Turns a top-left corner and a height into the rectangles of a flag, then paints them back to
 * front (pole, cloth, sun) between a painter save and restore.
 */
#include "drawing/holiday_flag.h"

#include <QPainter>

HolidayFlag HolidayFlag::at(QPointF topLeft, qreal height) {
    const qreal u = height / kDesignHeight;
    const QPointF o = topLeft;
    HolidayFlag f;
    f.pole = QRectF(o.x(), o.y(), 0.6 * u, 6.5 * u);
    f.cloth = QRectF(o.x() + 0.6 * u, o.y(), 6.4 * u, 4.4 * u);
    f.clothRadius = 0.4 * u;
    const qreal r = 1.3 * u;
    f.sun = QRectF(f.cloth.center().x() - r, f.cloth.center().y() - r, 2 * r, 2 * r);
    return f;
}

void paintHolidayFlag(QPainter& painter, const HolidayFlag& flag, const HolidayFlagColors& colors) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.pole);
    painter.drawRect(flag.pole);
    if (colors.outline.isValid()) {
        // An eighth of the cloth's height, at least 0.5: a flag 13 high has u = 2, a cloth 8.8
        // high and a stroke of 1.1. Insetting the rectangle by half the stroke keeps the outer
        // edge on flag.cloth.
        const qreal w = qMax<qreal>(0.5, flag.cloth.height() / 8);
        painter.setPen(QPen(colors.outline, w));
        painter.setBrush(colors.cloth);
        painter.drawRoundedRect(flag.cloth.adjusted(w / 2, w / 2, -w / 2, -w / 2), flag.clothRadius, flag.clothRadius);
        painter.setPen(Qt::NoPen);
    } else {
        painter.setBrush(colors.cloth);
        painter.drawRoundedRect(flag.cloth, flag.clothRadius, flag.clothRadius);
    }
    painter.setBrush(colors.sun);
    painter.drawEllipse(flag.sun);
    painter.restore();
}
