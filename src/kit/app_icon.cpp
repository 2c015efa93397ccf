/*
 * Draws icons from coordinates written in the code, either straight onto a painter or as cached
 * QIcons. Both ways meet in draw(), which chooses the strokes and fills for an icon on a grid
 * whose y axis points down. On a cache miss appIcon() paints through paintAppIcon() and keeps the
 * result in a hash local to the function.
 */
#include "kit/app_icon.h"

#include "kit/line_icon_grid.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QtMath>

namespace {

// Draws in design units: the painter is already scaled so that 24 units fill the box.
void draw(QPainter& p, AppIcon icon, const QColor& color) {
    // Kept as a value because the gear copies it to get a thinner stroke of the same style.
    const QPen pen = iconStroke(color);
    p.setPen(pen);
    const auto fill = [&](const QPainterPath& path) { fillIconPath(p, path, color); };
    // There is no default branch, so a new AppIcon value draws nothing until it has a case here.
    switch (icon) {
    case AppIcon::chevronLeft:
        p.drawPath(iconPolyline({{15, 5.5}, {8.5, 12}, {15, 18.5}}));
        break;
    case AppIcon::chevronRight:
        p.drawPath(iconPolyline({{9, 5.5}, {15.5, 12}, {9, 18.5}}));
        break;
    case AppIcon::dropDown: {
        QPainterPath tri;
        tri.moveTo(7, 10);
        tri.lineTo(17, 10);
        tri.lineTo(12, 15);
        tri.closeSubpath();
        fill(tri);
        break;
    }
    case AppIcon::calendarToday:
    case AppIcon::calendarMonth:
        p.drawPath(iconRoundedRect(3.5, 5, 20.5, 20.5, 2));
        p.drawLine(QPointF(3.5, 9.5), QPointF(20.5, 9.5));
        p.drawLine(QPointF(8, 3), QPointF(8, 6.5));
        p.drawLine(QPointF(16, 3), QPointF(16, 6.5));
        // Both calendars share the frame, header line and rings; one filled block marks the day, a
        // grid of dots the month.
        if (icon == AppIcon::calendarToday) {
            fill(iconRoundedRect(7, 12.5, 11.5, 17, 0.8));
        } else {
            // The loops give the dots' centres, two rows of three. Each dot reaches one unit
            // either way, so the first spans 7 to 9 across and 12 to 14 down.
            for (qreal y : {13.0, 17.0})
                for (qreal x : {8.0, 12.0, 16.0}) fill(iconRoundedRect(x - 1, y - 1, x + 1, y + 1, 0.4));
        }
        break;
    case AppIcon::sync: {
        const QRectF ring(5, 5, 14, 14);
        // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock. The
        // arcs run from 30 to 160 and from 210 to 340 degrees, leaving a 50-degree gap on the left
        // and on the right.
        p.drawArc(ring, 30 * 16, 130 * 16);
        p.drawArc(ring, 210 * 16, 130 * 16);
        QPainterPath a;  // arrow heads at the ends of the two arcs
        a.moveTo(4, 9.5);
        a.lineTo(6.9, 6.1);
        a.lineTo(9, 10);
        a.closeSubpath();
        // The second head is the first turned half a circle about (12, 12): each point (x, y)
        // becomes (24 - x, 24 - y), so (4, 9.5) gives (20, 14.5).
        a.moveTo(20, 14.5);
        a.lineTo(17.1, 17.9);
        a.lineTo(15, 14);
        a.closeSubpath();
        fill(a);
        break;
    }
    case AppIcon::search:
        p.drawEllipse(QPointF(10, 10), 6, 6);
        p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
        break;
    case AppIcon::settings: {
        // An outlined gear: eight teeth around a ring, a hole in the middle.
        QPainterPath gear;
        const int teeth = 8;
        // Sixteen steps of 22.5 degrees alternate between tooth tips at radius 9 and valleys at
        // radius 7. Step 0 runs from -11.25 to 11.25 degrees at radius 9, and step 1 starts at
        // 11.25 degrees at radius 7, so the line joining them is the tooth's side.
        for (int i = 0; i < teeth * 2; ++i) {
            const qreal a0 = (i - 0.5) * M_PI / teeth;
            const qreal a1 = (i + 0.5) * M_PI / teeth;
            const qreal r = (i % 2 == 0) ? 9.0 : 7.0;
            const QPointF p0(12 + r * qCos(a0), 12 + r * qSin(a0));
            const QPointF p1(12 + r * qCos(a1), 12 + r * qSin(a1));
            if (i == 0) gear.moveTo(p0);
            else gear.lineTo(p0);
            gear.lineTo(p1);
        }
        gear.closeSubpath();
        // The thinner pen stays set for both the outline and the hole; nothing after them in this
        // case needs the first pen.
        QPen thin = pen;
        thin.setWidthF(1.7);
        p.setPen(thin);
        p.drawPath(gear);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        break;
    }
    case AppIcon::close:
        p.drawLine(QPointF(6.5, 6.5), QPointF(17.5, 17.5));
        p.drawLine(QPointF(17.5, 6.5), QPointF(6.5, 17.5));
        break;
    case AppIcon::add:
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case AppIcon::editNote:
        p.drawLine(QPointF(4, 6), QPointF(16, 6));
        p.drawLine(QPointF(4, 10.5), QPointF(16, 10.5));
        p.drawLine(QPointF(4, 15), QPointF(10, 15));
        // The first point is repeated at the end because a polyline does not close itself.
        p.drawPath(iconPolyline({{12.5, 20}, {12.5, 17.5}, {19, 11}, {21.5, 13.5}, {15, 20}, {12.5, 20}}));
        break;
    case AppIcon::checklist:
        p.drawPath(iconPolyline({{3.5, 7}, {5.5, 9}, {9, 5.5}}));
        p.drawPath(iconPolyline({{3.5, 15.5}, {5.5, 17.5}, {9, 14}}));
        p.drawLine(QPointF(12.5, 7.5), QPointF(20.5, 7.5));
        p.drawLine(QPointF(12.5, 16), QPointF(20.5, 16));
        break;
    case AppIcon::phone:
        p.drawPath(iconRoundedRect(6.5, 2.5, 17.5, 21.5, 2.2));
        p.drawLine(QPointF(10.5, 18.5), QPointF(13.5, 18.5));
        break;
    case AppIcon::lock:
        p.drawPath(iconRoundedRect(5, 10.5, 19, 21, 2));
        // The upper half of an ellipse centred on (12, 9). It ends at (8, 9) and (16, 9), where
        // the two straight legs take over down to the body.
        p.drawArc(QRectF(8, 4, 8, 10), 0, 180 * 16);
        p.drawLine(QPointF(8, 9), QPointF(8, 10.5));
        p.drawLine(QPointF(16, 9), QPointF(16, 10.5));
        fill([] { QPainterPath d; d.addEllipse(QPointF(12, 15.5), 1.5, 1.5); return d; }());
        break;
    case AppIcon::work:
        p.drawPath(iconRoundedRect(3, 7.5, 21, 20, 2));
        p.drawPath(iconPolyline({{9, 7.5}, {9, 4.5}, {15, 4.5}, {15, 7.5}}));
        p.drawLine(QPointF(3, 13), QPointF(21, 13));
        break;
    case AppIcon::person:
        p.drawEllipse(QPointF(12, 8), 3.8, 3.8);
        p.drawPath([] {
            QPainterPath body;
            body.moveTo(4.5, 20.5);
            // The curve does not reach its control points: with ends at y 20.5 and controls at 15,
            // the shoulders peak at about 16.4, clear of the head, whose circle ends at 11.8.
            body.cubicTo(4.5, 15, 19.5, 15, 19.5, 20.5);
            return body;
        }());
        break;
    case AppIcon::pen:
        p.drawPath(iconPolyline({{4, 20}, {4.8, 16.2}, {15.5, 5.5}, {18.5, 8.5}, {7.8, 19.2}, {4, 20}}));
        p.drawLine(QPointF(13.5, 7.5), QPointF(16.5, 10.5));
        break;
    case AppIcon::delete_:
        p.drawLine(QPointF(4.5, 6.5), QPointF(19.5, 6.5));
        p.drawPath(iconPolyline({{9, 6.5}, {9, 4}, {15, 4}, {15, 6.5}}));
        p.drawPath(iconPolyline({{6.5, 6.5}, {7.5, 20}, {16.5, 20}, {17.5, 6.5}}));
        p.drawLine(QPointF(10.5, 10), QPointF(10.5, 16.5));
        p.drawLine(QPointF(13.5, 10), QPointF(13.5, 16.5));
        break;
    case AppIcon::cloudOff: {
        QPainterPath cloud;
        cloud.moveTo(7, 18.5);
        cloud.cubicTo(3.5, 18.5, 2.8, 13.2, 6.6, 12.4);
        cloud.cubicTo(7.2, 7.2, 14.6, 5.6, 17.2, 10.6);
        cloud.cubicTo(21.6, 11, 22.2, 18.2, 17.5, 18.5);
        cloud.closeSubpath();
        p.drawPath(cloud);
        p.drawLine(QPointF(3.5, 3.5), QPointF(20.5, 20.5));
        break;
    }
    case AppIcon::check:
        p.drawPath(iconPolyline({{5, 12.5}, {10, 17.5}, {19, 7}}));
        break;
    case AppIcon::checkCircle: {
        QPainterPath disc;
        disc.addEllipse(QPointF(12, 12), 10, 10);
        fill(disc);
        // The tick is white whatever colour was asked for, and the pen must change after the disc,
        // or the tick would vanish into it.
        p.setPen(iconStroke(Qt::white));
        p.drawPath(iconPolyline({{7.5, 12.5}, {10.5, 15.5}, {16.5, 9}}));
        break;
    }
    }
}

}  // namespace

void paintAppIcon(QPainter& painter, AppIcon icon, const QRectF& box, const QColor& color) {
    paintOnIconGrid(painter, box, [&](QPainter& p) { draw(p, icon, color); });
}

QIcon appIcon(AppIcon icon, const QColor& color, int size) {
    // Drawn once per icon, colour, size and screen ratio: views made for every day shown ask
    // for the same few. The pictures go before the application does.
    static QHash<std::pair<quint64, qreal>, QIcon> drawn;
    // A static's initializer runs once, so the clean-up is registered on the first call and not on
    // later ones. The hash has no lock of its own, so calls belong on the GUI thread.
    static const bool cleared = [] {
        qAddPostRoutine([] { drawn.clear(); });
        return true;
    }();
    Q_UNUSED(cleared);
    // Packs the icon above bit 48, the size into 16 bits from bit 32, and the ARGB colour into the
    // low 32 bits. Search (6) at size 20 in opaque black gives 0x00060014FF000000. The screen
    // ratio is kept beside it, or 1.0 while there is no application object.
    const std::pair key((quint64(icon) << 48) | (quint64(quint16(size)) << 32) | color.rgba(),
                        qGuiApp ? qGuiApp->devicePixelRatio() : 1.0);
    if (const auto found = drawn.constFind(key); found != drawn.cend()) return *found;
    const QIcon result =
        iconFromPainting(size, [&](QPainter& p, const QRectF& box) { paintAppIcon(p, icon, box, color); });
    drawn.insert(key, result);
    return result;
}
