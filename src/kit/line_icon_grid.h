#pragma once

// What every set of line icons shares: a 24-unit design grid scaled to the painted box,
// 2-unit strokes with round caps and joins, small path builders, and the QIcon form.
//
//     paintOnIconGrid(painter, box, [&](QPainter& p) {
//         p.setPen(iconStroke(color));
//         p.drawPath(iconPolyline({{9, 5.5}, {15.5, 12}, {9, 18.5}}));
//     });
//     QIcon icon = iconFromPainting(20, [&](QPainter& p, const QRectF& box) { ... });

#include <QColor>
#include <QIcon>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <functional>
#include <initializer_list>

class QPainter;

constexpr qreal kIconGridSize = 24;

// The pen of the icons' lines.
QPen iconStroke(const QColor& color, qreal width = 2.0);
// A path through the points, closed when asked.
QPainterPath iconPolyline(std::initializer_list<QPointF> points, bool close = false);
// A rounded rectangle between two corners.
QPainterPath iconRoundedRect(qreal x1, qreal y1, qreal x2, qreal y2, qreal radius);
// Fills a path in the colour, leaving the painter's pen and brush as they were.
void fillIconPath(QPainter& painter, const QPainterPath& path, const QColor& color);

// Runs `draw` with the painter scaled so that the 24-unit grid fills the box (antialiased;
// the painter's state is restored afterwards).
void paintOnIconGrid(QPainter& painter, const QRectF& box, const std::function<void(QPainter&)>& draw);

// A QIcon of size × size logical pixels, sharp at 1× and 2× and at the screen's own ratio.
QIcon iconFromPainting(int size, const std::function<void(QPainter&, const QRectF&)>& paint);
