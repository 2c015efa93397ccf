/*
 * Draws a second set of line icons from fixed coordinates centred on (12, 12). paintExtraIcon()
 * leaves the mapping from that grid to the caller's box to paintOnIconGrid(), and draw() picks the
 * strokes for the icon. extraIcon() paints through paintExtraIcon() as well, so a QIcon and a
 * directly painted icon share the same shapes.
 */
#include "kit/extra_icons.h"

#include "kit/line_icon_grid.h"

#include <QPainter>

namespace {

// Sets the pen once for all icons. A case that changes the pen or brush must restore them, as
// contrast does.
void draw(QPainter& p, ExtraIcon icon, const QColor& color) {
    p.setPen(iconStroke(color));
    // Solid discs for details too small to read as a stroked ring.
    const auto dot = [&](qreal x, qreal y, qreal r) {
        QPainterPath disc;
        disc.addEllipse(QPointF(x, y), r, r);
        fillIconPath(p, disc, color);
    };
    switch (icon) {
    case ExtraIcon::arrowBack:
        p.drawLine(QPointF(5, 12), QPointF(20, 12));
        p.drawPath(iconPolyline({{11, 5.5}, {4.5, 12}, {11, 18.5}}));
        break;
    case ExtraIcon::cloud: {
        QPainterPath c;
        // Clockwise from the base: the left arc climbs from (7, 19) to (7, 10), the middle one
        // goes over the top, and the right one descends from (18, 10) to (18, 18.5). arcTo() joins
        // the arcs with short lines, and closing the path draws the flat base.
        c.moveTo(7, 18.5);
        c.arcTo(QRectF(2.5, 10, 9, 9), 270, -180);
        c.arcTo(QRectF(6.5, 5, 11, 11), 160, -150);
        c.arcTo(QRectF(14, 10, 8, 8.5), 90, -180);
        c.closeSubpath();
        p.drawPath(c);
        break;
    }
    case ExtraIcon::flag:
        p.drawLine(QPointF(5.5, 3.5), QPointF(5.5, 21));
        // The polyline starts and ends on the pole, which serves as the cloth's left edge. The
        // point at x = 15.5 cuts a notch 3 units deep.
        p.drawPath(iconPolyline({{5.5, 4.5}, {18.5, 4.5}, {15.5, 9}, {18.5, 13.5}, {5.5, 13.5}}));
        break;
    case ExtraIcon::upload:
    case ExtraIcon::download: {
        p.drawPath(iconPolyline({{4, 15}, {4, 20}, {20, 20}, {20, 15}}));
        p.drawLine(QPointF(12, 3.5), QPointF(12, 15.5));
        // Tray and shaft are shared; only the arrowhead differs, with its tip at the shaft's top
        // end (3.5) or bottom end (15.5).
        if (icon == ExtraIcon::upload) p.drawPath(iconPolyline({{7.5, 8}, {12, 3.5}, {16.5, 8}}));
        else p.drawPath(iconPolyline({{7.5, 11}, {12, 15.5}, {16.5, 11}}));
        break;
    }
    case ExtraIcon::sweep:
        p.drawLine(QPointF(19, 3.5), QPointF(12.5, 11.5));
        p.drawPath(iconPolyline({{9, 11}, {15, 14.5}, {13, 20.5}, {4, 15.5}}, true));
        p.drawLine(QPointF(7.5, 17.5), QPointF(9.5, 14.5));
        p.drawLine(QPointF(10.5, 19), QPointF(12, 16));
        break;
    case ExtraIcon::info:
        p.drawEllipse(QRectF(3, 3, 18, 18));
        p.drawLine(QPointF(12, 11), QPointF(12, 16.5));
        // The disc spans 6.6 to 9, which leaves clear space above the stem that starts at 11.
        dot(12, 7.8, 1.2);
        break;
    case ExtraIcon::bug:
        // A corner radius of half the width rounds both ends fully. The legs below meet the body
        // at its edges, x = 7.5 and 16.5.
        p.drawRoundedRect(QRectF(7.5, 8, 9, 12.5), 4.5, 4.5);
        p.drawLine(QPointF(12, 11), QPointF(12, 20));
        p.drawPath(iconPolyline({{9, 8.5}, {8, 5}}));
        p.drawPath(iconPolyline({{15, 8.5}, {16, 5}}));
        for (qreal y : {11.0, 14.5, 18.0}) {
            p.drawLine(QPointF(3.5, y), QPointF(7.5, y));
            p.drawLine(QPointF(16.5, y), QPointF(20.5, y));
        }
        break;
    case ExtraIcon::eye:
    case ExtraIcon::eyeOff: {
        QPainterPath e;
        e.moveTo(2.5, 12);
        // A quadratic curve reaches only halfway to its control point: the lids peak at y = 7.25
        // and 16.75, so the iris from 9 to 15 fits between them.
        e.quadTo(12, 2.5, 21.5, 12);
        e.quadTo(12, 21.5, 2.5, 12);
        p.drawPath(e);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        if (icon == ExtraIcon::eyeOff) p.drawLine(QPointF(4, 4), QPointF(20, 20));
        break;
    }
    case ExtraIcon::dragHandle:
        for (qreal y : {8.0, 12.0, 16.0}) p.drawLine(QPointF(5, y), QPointF(19, y));
        break;
    case ExtraIcon::save:
        p.drawPath(iconPolyline({{4, 4}, {16.5, 4}, {20, 7.5}, {20, 20}, {4, 20}}, true));
        p.drawRect(QRectF(8, 4, 7, 5));
        p.drawRect(QRectF(7.5, 13, 9, 7));
        break;
    case ExtraIcon::file:
        p.drawPath(iconPolyline({{5.5, 3}, {14, 3}, {19, 8}, {19, 21}, {5.5, 21}}, true));
        // The fold: its ends meet the outline's cut corner at (14, 3) and (19, 8).
        p.drawPath(iconPolyline({{14, 3}, {14, 8}, {19, 8}}));
        p.drawLine(QPointF(8.5, 13), QPointF(15.5, 13));
        p.drawLine(QPointF(8.5, 17), QPointF(15.5, 17));
        break;
    case ExtraIcon::translate:
        p.drawLine(QPointF(3, 6), QPointF(13, 6));
        p.drawLine(QPointF(8, 3.5), QPointF(8, 6));
        p.drawPath(iconPolyline({{11, 6}, {9, 11}, {4, 15}}));
        p.drawPath(iconPolyline({{6.5, 9}, {12.5, 14}}));
        p.drawPath(iconPolyline({{12.5, 20.5}, {16.5, 10.5}, {20.5, 20.5}}));
        p.drawLine(QPointF(14, 17), QPointF(19, 17));
        break;
    case ExtraIcon::textSize:
        p.drawPath(iconPolyline({{3, 19.5}, {8.5, 5}, {14, 19.5}}));
        // At y = 14.5 the legs of the large letter are at about x = 4.9 and 12.1, so the bar just
        // reaches them. Both letters stand on the baseline 19.5.
        p.drawLine(QPointF(5, 14.5), QPointF(12, 14.5));
        p.drawPath(iconPolyline({{14.5, 19.5}, {17.5, 11}, {20.5, 19.5}}));
        break;
    case ExtraIcon::category:
        // Four cells of 7 units starting at 4 and 13, which leaves a gutter of 2.
        p.drawRoundedRect(QRectF(4, 4, 7, 7), 1.5, 1.5);
        p.drawEllipse(QRectF(13, 4, 7, 7));
        p.drawRoundedRect(QRectF(4, 13, 7, 7), 1.5, 1.5);
        p.drawRoundedRect(QRectF(13, 13, 7, 7), 1.5, 1.5);
        break;
    case ExtraIcon::calendar:
        p.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2, 2);
        p.drawLine(QPointF(3.5, 9.5), QPointF(20.5, 9.5));
        // The two rings cross the top edge at y = 5, so they stick out above the sheet.
        p.drawLine(QPointF(8, 3), QPointF(8, 6.5));
        p.drawLine(QPointF(16, 3), QPointF(16, 6.5));
        p.drawPath(iconPolyline({{8.5, 14.5}, {11, 17}, {15.5, 12.5}}));
        break;
    case ExtraIcon::warning:
        p.drawPath(iconPolyline({{12, 3.5}, {21.5, 20}, {2.5, 20}}, true));
        p.drawLine(QPointF(12, 9.5), QPointF(12, 14));
        dot(12, 17, 1.2);
        break;
    case ExtraIcon::book:
        p.drawPath(iconPolyline({{5, 4}, {17, 4}, {19, 6}, {19, 20}, {7, 20}, {5, 18}}, true));
        p.drawLine(QPointF(5, 18), QPointF(17, 18));
        p.drawLine(QPointF(9, 4), QPointF(9, 18));
        break;
    case ExtraIcon::policy:
        // The right shoulder of the shield; the path below draws the rest from the same top point
        // and ends at (19.5, 11.5), where this line stops. Moving either end opens a gap.
        p.drawPath(iconPolyline({{12, 3}, {19.5, 6}, {19.5, 11.5}}));
        {
            // The extra braces limit the path's scope, as C++ forbids a jump to a later case label
            // past its initialisation.
            QPainterPath shield;
            shield.moveTo(12, 3);
            shield.lineTo(4.5, 6);
            shield.lineTo(4.5, 11.5);
            shield.cubicTo(4.5, 16, 8, 19.5, 12, 21);
            shield.cubicTo(16, 19.5, 19.5, 16, 19.5, 11.5);
            p.drawPath(shield);
        }
        p.drawPath(iconPolyline({{8.5, 12}, {11, 14.5}, {15.5, 10}}));
        break;
    case ExtraIcon::arrowUp:
        p.drawLine(QPointF(12, 19), QPointF(12, 5));
        p.drawPath(iconPolyline({{6, 11}, {12, 5}, {18, 11}}));
        break;
    case ExtraIcon::arrowDown:
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawPath(iconPolyline({{6, 13}, {12, 19}, {18, 13}}));
        break;
    case ExtraIcon::contrast: {
        p.drawEllipse(QRectF(3.5, 3.5, 17, 17));
        QPainterPath half;
        half.moveTo(12, 3.5);
        // From the top, 180 degrees clockwise to (12, 20.5); closing along the diameter leaves the
        // right half to fill.
        half.arcTo(QRectF(3.5, 3.5, 17, 17), 90, -180);
        half.closeSubpath();
        p.save();
        // Without a pen the fill ends exactly on the diameter instead of half a stroke beyond it.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPath(half);
        p.restore();
        break;
    }
    }
}

}  // namespace

void paintExtraIcon(QPainter& painter, ExtraIcon icon, const QRectF& box, const QColor& color) {
    paintOnIconGrid(painter, box, [&](QPainter& p) { draw(p, icon, color); });
}

QIcon extraIcon(ExtraIcon icon, const QColor& color, int size) {
    return iconFromPainting(size, [&](QPainter& p, const QRectF& box) { paintExtraIcon(p, icon, box, color); });
}
