/*
 * Strokes the sheet and the pen from shapes given in grid units, and wraps that drawing in a
 * square widget of fixed size. The widget looks up its colour at each paint, so without a colour
 * of its own it takes the active scheme's whenever it repaints.
 */
#include "kit/paper_pen_icon.h"

#include "l10n/app_color_scheme.h"

#include <QPainter>
#include <QPainterPath>

void paintPaperPen(QPainter& painter, const QRectF& box, const QColor& color) {
    // The width alone sets the scale: a box 48 wide gives u = 2 and an outline 3.2 thick, whatever
    // its height.
    const qreal u = box.width() / 24.0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    const QPen outline(color, 1.6 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QPen line(color, 1.36 * u, Qt::SolidLine, Qt::RoundCap);
    auto pt = [u](qreal x, qreal y) { return QPointF(x * u, y * u); };
    auto rounded = [&](qreal x1, qreal y1, qreal x2, qreal y2, qreal r) {
        painter.drawRoundedRect(QRectF(pt(x1, y1), pt(x2, y2)), r * u, r * u);
    };
    painter.setBrush(Qt::NoBrush);
    painter.setPen(outline);
    rounded(2.2, 2.2, 13.7, 21.7, 2.2);  // sheet of paper
    painter.setPen(line);
    painter.drawLine(pt(5, 7.5), pt(10.5, 7.5));
    painter.drawLine(pt(5, 11.5), pt(10.5, 11.5));
    painter.drawLine(pt(5, 15.5), pt(8.5, 15.5));
    painter.setPen(outline);
    rounded(16.5, 5.5, 20.3, 15.5, 1);  // pen barrel
    QPainterPath tip;
    tip.moveTo(pt(16.5, 15.5));
    tip.lineTo(pt(20.3, 15.5));
    tip.lineTo(pt(18.4, 20.5));
    tip.closeSubpath();
    painter.drawPath(tip);
    rounded(17.4, 2.5, 19.4, 5.5, 0.8);  // pen cap
    painter.restore();
}

PaperPenIcon::PaperPenIcon(int size, QWidget* parent)
    : QWidget(parent), size_(size) {
    setFixedSize(size, size);
}

void PaperPenIcon::setColor(const QColor& color) {
    // While no colour is set, the given one is stored even if it equals the default, and from then
    // on the icon stops following the scheme.
    if (color_ && color == *color_) return;
    color_ = color;
    update();
}

QColor PaperPenIcon::color() const { return color_.value_or(AppColorScheme::current().onSurface); }

void PaperPenIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintPaperPen(p, QRectF(0, 0, size_, size_), color());
}
