/*
 * Paints a button as a filled rounded rectangle, with a ring and tick on top when it is checked.
 * The checked state comes from the button base class, and the scheme is read at every paint, so a
 * repaint is enough to pick up new colours.
 */
#include "settings/color_swatch.h"

#include "l10n/app_color_scheme.h"

#include <QPainter>
#include <QPainterPath>

ColorSwatch::ColorSwatch(const QColor& color, QSize size, qreal radius, QWidget* parent)
    : QAbstractButton(parent), color_(color), size_(size), radius_(radius) {
    setFixedSize(size);
    setFocusPolicy(Qt::NoFocus);
}

void ColorSwatch::setColor(const QColor& color) {
    color_ = color;
    update();
}

void ColorSwatch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorScheme scheme = AppColorScheme::current();
    QRectF box(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    p.drawRoundedRect(box, radius_, radius_);
    if (isChecked()) {
        p.setPen(QPen(scheme.onSurface, 2));
        p.setBrush(Qt::NoBrush);
        // A pen 2 wide reaches 1 to each side of its path, so the inset of 1 keeps the whole ring
        // inside the widget.
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius_, radius_);
        // White check mark of size 14, centred.
        const QPointF c = box.center();
        // The points are offsets from the centre: in a 28 by 28 chip the tick starts at (9.5,
        // 14.2), turns at (12.7, 17.4) and ends at (18.6, 10.8).
        QPainterPath tick;
        tick.moveTo(c + QPointF(-4.5, 0.2));
        tick.lineTo(c + QPointF(-1.3, 3.4));
        tick.lineTo(c + QPointF(4.6, -3.2));
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(tick);
    }
    if (hasFocus()) {
        p.setPen(QPen(scheme.primary, 2, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(-0.5, -0.5, 0.5, 0.5), radius_, radius_);
    }
}
