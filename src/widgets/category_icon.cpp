/*
 * Paints one of two marks in a single colour, and builds a QIcon from the same painting at two
 * pixel densities. The shapes are given as fractions of a square, so one set of numbers serves
 * every size.
 */
#include "category_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

void paintCategoryIcon(QPainter& painter, const QRectF& box, bool business, const QColor& color) {
    // The square takes the shorter side and is centred: a 30 x 18 box gives s = 18, starting 6 in
    // from the left and 0 from the top.
    const qreal s = qMin(box.width(), box.height());
    const QPointF o(box.center().x() - s / 2, box.center().y() - s / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    if (business) {
        // Handle, then the case with a thin band across it.
        QPainterPath handle;
        handle.addRoundedRect(QRectF(o.x() + s * 0.34, o.y() + s * 0.1, s * 0.32, s * 0.22), s * 0.06, s * 0.06);
        // Lies inside the rounded shape, so the path's odd-even fill makes it a hole and leaves an
        // arch.
        handle.addRect(QRectF(o.x() + s * 0.42, o.y() + s * 0.18, s * 0.16, s * 0.14));
        painter.drawPath(handle.simplified());
        painter.drawRoundedRect(QRectF(o.x() + s * 0.08, o.y() + s * 0.3, s * 0.84, s * 0.6), s * 0.1, s * 0.1);
    } else {
        painter.drawEllipse(QRectF(o.x() + s * 0.3, o.y() + s * 0.06, s * 0.4, s * 0.4));
        QPainterPath body;
        body.moveTo(o.x() + s * 0.1, o.y() + s * 0.94);
        body.cubicTo(o.x() + s * 0.1, o.y() + s * 0.5, o.x() + s * 0.9, o.y() + s * 0.5, o.x() + s * 0.9,
                     o.y() + s * 0.94);
        body.closeSubpath();
        painter.drawPath(body);
    }
    painter.restore();
}

QIcon categoryIcon(bool business, const QColor& color, int size) {
    QIcon icon;
    for (qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap(QSize(size, size) * ratio);
        // Set before painting, so the 36-pixel picture of an 18-unit icon is still drawn in 18
        // units.
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        paintCategoryIcon(p, QRectF(0, 0, size, size), business, color);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
