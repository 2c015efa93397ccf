/*
 * Builds the pens and paths of line icons and runs drawing callbacks, either scaled onto a box or
 * into the pixmaps of a QIcon. Inside paintOnIconGrid() a callback's coordinates and pen widths
 * are grid units, while iconFromPainting() gives its callback a box in logical pixels.
 */
#include "kit/line_icon_grid.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>

QPen iconStroke(const QColor& color, qreal width) {
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QPainterPath iconPolyline(std::initializer_list<QPointF> points, bool close) {
    QPainterPath path;
    bool first = true;
    for (const QPointF& pt : points) {
        if (first) path.moveTo(pt);
        else path.lineTo(pt);
        first = false;
    }
    if (close) path.closeSubpath();
    return path;
}

QPainterPath iconRoundedRect(qreal x1, qreal y1, qreal x2, qreal y2, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(x1, y1), QPointF(x2, y2)), radius, radius);
    return path;
}

void fillIconPath(QPainter& painter, const QPainterPath& path, const QColor& color) {
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(path);
    painter.restore();
}

void paintOnIconGrid(QPainter& painter, const QRectF& box, const std::function<void(QPainter&)>& draw) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    // The axes scale separately, so a box that is not square stretches the drawing. A 48 × 48 box
    // gives a factor of 2, and a 2-unit stroke comes out 4 wide.
    painter.scale(box.width() / kIconGridSize, box.height() / kIconGridSize);
    painter.setBrush(Qt::NoBrush);
    draw(painter);
    painter.restore();
}

QIcon iconFromPainting(int size, const std::function<void(QPainter&, const QRectF&)>& paint) {
    QList<qreal> ratios{1.0, 2.0};
    const qreal screen = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    if (!ratios.contains(screen)) ratios.append(screen);
    QIcon result;
    for (qreal dpr : ratios) {
        QPixmap pixmap(QSize(size, size) * dpr);
        // From here the painter works in logical pixels: size 20 at ratio 2 has 40 device pixels a
        // side, yet the box stays 20 wide.
        pixmap.setDevicePixelRatio(dpr);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        paint(p, QRectF(0, 0, size, size));
        p.end();
        result.addPixmap(pixmap);
    }
    return result;
}
