/*
 * Turns laid-out day sheets into QPainter calls. paintDaySheet opens the painter and, page by
 * page, sets the scale from points to device units, then calls paintDaySheetPage, which checks the
 * index and hands the page to paintSheetPage. There the guides go down first, then the boxes, then
 * the texts, so later layers cover earlier ones. Drawing is wrapped in save and restore, so pens,
 * brushes and fonts do not leak from one page to the next.
 */
#include "services/print/day_sheet_painter.h"

#include <QPagedPaintDevice>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace {

// Guides count y upwards from the bottom edge, the painter downwards from the top: on a page 595
// high, y = 20 becomes 575.
QPointF flip(QPointF p, qreal pageHeight) { return {p.x(), pageHeight - p.y()}; }

}  // namespace

void paintPunchHoleGuides(QPainter& painter, const PunchHoleGuides& g, qreal pageHeight) {
    painter.save();
    painter.setBrush(Qt::NoBrush);
    QPainterPath grid;
    for (const QLineF& line : g.gridLines) {
        grid.moveTo(flip(line.p1(), pageHeight));
        grid.lineTo(flip(line.p2(), pageHeight));
    }
    QPen gridPen{QColor::fromRgb(PunchHoleGuides::kGridColor)};
    gridPen.setWidthF(PunchHoleGuides::kGridLineWidth);
    // Qt's default square cap would push each line half a pen width past the edge of the grid.
    gridPen.setCapStyle(Qt::FlatCap);
    painter.strokePath(grid, gridPen);

    if (g.bindingLine) {
        QPen bindingPen{QColor::fromRgb(PunchHoleGuides::kBindingColor)};
        bindingPen.setWidthF(PunchHoleGuides::kBindingLineWidth);
        bindingPen.setCapStyle(Qt::FlatCap);
        painter.setPen(bindingPen);
        painter.drawLine(QLineF(flip(g.bindingLine->p1(), pageHeight), flip(g.bindingLine->p2(), pageHeight)));
    }

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgb(PunchHoleGuides::kMarkColor));
    for (QPointF dot : g.dots) {
        painter.drawEllipse(flip(dot, pageHeight), PunchHoleGuides::kDotRadius, PunchHoleGuides::kDotRadius);
    }
    for (QPointF centre : g.diamonds) {
        QPainterPath diamond;
        const auto corners = PunchHoleGuides::diamondPath(centre);
        diamond.moveTo(flip(corners[0], pageHeight));
        for (int i = 1; i < corners.size(); ++i) diamond.lineTo(flip(corners[i], pageHeight));
        diamond.closeSubpath();
        painter.drawPath(diamond);
    }
    painter.restore();
}

void paintDaySheetPage(QPainter& painter, const DaySheetLayout& layout, qsizetype pageIndex, const SheetFonts& fonts) {
    // An index out of range paints nothing at all, not even the guides.
    if (pageIndex < 0 || pageIndex >= layout.pages.size()) return;
    paintSheetPage(painter, layout.pages[pageIndex], layout.mode, layout.pageSize, fonts);
}

void paintSheetPage(QPainter& painter, const SheetPage& page, PrintMarginMode guides, QSizeF pageSize,
                    const SheetFonts& fonts) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintPunchHoleGuides(painter, buildPunchHoleGuides(guides, pageSize), pageSize.height());

    for (const SheetBox& box : page.boxes) {
        // A pen of width 0 is a one-pixel hairline in Qt, so a zero width has to count as no
        // border.
        if (box.border.isValid() && box.borderWidth > 0) {
            QPen pen(box.border);
            pen.setWidthF(box.borderWidth);
            painter.setPen(pen);
        } else {
            painter.setPen(Qt::NoPen);
        }
        painter.setBrush(box.fill.isValid() ? QBrush(box.fill) : QBrush(Qt::NoBrush));
        // An outline is drawn inside the box, as wide as given.
        const qreal inset = painter.pen().style() == Qt::NoPen ? 0 : box.borderWidth / 2;
        // A 2-point border on a box from 0 to 100 is centred on 1 and 99, so its ink ends at the
        // box's edge. Without a pen the inset is 0 and the fill covers the whole rectangle, even
        // when borderWidth is set.
        const QRectF r = box.rect.adjusted(inset, inset, -inset, -inset);
        if (box.ellipse) {
            painter.drawEllipse(r);
        } else if (box.radius > 0) {
            painter.drawRoundedRect(r, box.radius, box.radius);
        } else {
            painter.drawRect(r);
        }
    }

    // Font sizes are given in points of the sheet; the device turns points into its own
    // pixels, and the painter's scale is already applied on top of that.
    const qreal dpi = painter.device() ? painter.device()->logicalDpiY() : 72;
    // At 600 dpi a size of 8 becomes 0.96 points, which the device makes 8 pixels; the painter's
    // scale of 8.33 then brings it to about 67 device pixels, a true 8 points.
    const qreal fontScale = 72.0 / dpi;
    for (const SheetText& t : page.texts) {
        painter.setFont(fonts.font(t.size * fontScale, t.bold, t.strikeOut));
        painter.setPen(t.color);
        painter.drawText(t.baseline, t.text);
    }
    painter.restore();
}

bool paintDaySheet(QPagedPaintDevice& device, const DaySheetLayout& layout, const SheetFonts& fonts) {
    QPainter painter;
    if (!painter.begin(&device)) return false;
    const qreal scaleX = device.logicalDpiX() / 72.0;
    const qreal scaleY = device.logicalDpiY() / 72.0;
    for (qsizetype i = 0; i < layout.pages.size(); ++i) {
        // The first page is already open once begin succeeds, so only later pages ask for a new
        // one.
        if (i > 0) device.newPage();
        // scale multiplies the current transform, so without the reset the second page at 600 dpi
        // would be enlarged 8.33 times twice over.
        painter.resetTransform();
        painter.scale(scaleX, scaleY);
        paintDaySheetPage(painter, layout, i, fonts);
    }
    return painter.end();
}
