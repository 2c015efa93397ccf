/*
 * Setters store their values and schedule a repaint; paintEvent() then turns that state into
 * layers: fill, hover or press tint, focus ring, and last the progress ring or the icon. While the
 * button is busy, spin_ supplies the ring's angle and its ticks drive the repaints. Scheme colours
 * are read at paint time and not kept.
 */
#include "kit/icon_button.h"

#include "l10n/app_color_scheme.h"

#include <QKeyEvent>
#include <QPainter>

IconButton::IconButton(AppIcon icon, const QString& label, QWidget* parent)
    : QAbstractButton(parent), icon_(icon) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setLabel(label);
    spin_.setStartValue(0.0);
    spin_.setEndValue(360.0);
    spin_.setDuration(1000);
    spin_.setLoopCount(-1);
    connect(&spin_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void IconButton::setLabel(const QString& label) {
    setToolTip(label);
    setAccessibleName(label);
}

void IconButton::setAppIcon(AppIcon icon) {
    icon_ = icon;
    // paintEvent() prefers painter_ over icon_, so a custom painter left in place would hide the
    // new icon.
    painter_ = nullptr;
    update();
}

void IconButton::setIconPainter(IconPainter painter) {
    painter_ = std::move(painter);
    update();
}

void IconButton::setIconColor(const QColor& color) {
    iconColor_ = color;
    update();
}

void IconButton::setIconPixelSize(int size) {
    iconSize_ = size;
    update();
}

void IconButton::setBackground(const QColor& color) {
    background_ = color;
    update();
}

void IconButton::setDiameter(int diameter) {
    diameter_ = diameter;
    // sizeHint() comes from diameter_, and under the Fixed policy a layout takes it as the exact
    // size, so the layout has to ask again.
    updateGeometry();
    update();
}

void IconButton::setBusy(bool busy) {
    // Without this, setBusy(false) on an idle button would enable one that was disabled for
    // another reason.
    if (busy_ == busy) return;
    busy_ = busy;
    setEnabled(!busy);
    if (busy) spin_.start();
    else spin_.stop();
    update();
}

QSize IconButton::sizeHint() const { return {diameter_, diameter_}; }

void IconButton::paintEvent(QPaintEvent*) {
    const AppColorScheme scheme = AppColorScheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The largest circle that fits, centred: a 60 × 40 widget gives d = 40 at (10, 0).
    const qreal d = qMin(width(), height());
    const QRectF circle((width() - d) / 2.0, (height() - d) / 2.0, d, d);

    p.setPen(Qt::NoPen);
    if (background_.isValid()) {
        p.setBrush(background_);
        p.drawEllipse(circle);
    }
    if (isEnabled() && (isDown() || hovered_)) {
        QColor tint = scheme.onSurface;
        tint.setAlphaF(isDown() ? 0.12f : 0.08f);
        p.setBrush(tint);
        p.drawEllipse(circle);
    }
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(scheme.primary, 2));
        // Half of the 2-unit pen falls outside the path; the inset of 1 keeps it within the
        // widget.
        p.drawEllipse(circle.adjusted(1, 1, -1, -1));
    }

    if (busy_) {
        const QRectF ring(circle.center() - QPointF(8, 8), QSizeF(16, 16));
        p.setPen(QPen(scheme.primary, 2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // drawArc() counts in sixteenths of a degree, counter-clockwise, so the minus sign makes
        // the ring turn clockwise: 90° gives -1440.
        const int start = int(-spin_.currentValue().toDouble() * 16);
        p.drawArc(ring.adjusted(1, 1, -1, -1), start, 270 * 16);
        return;
    }

    QColor color = iconColor_.value_or(scheme.onSurface);
    if (!isEnabled()) color.setAlphaF(0.38f);
    const QRectF box(circle.center() - QPointF(iconSize_ / 2.0, iconSize_ / 2.0), QSizeF(iconSize_, iconSize_));
    if (painter_) painter_(p, box, color);
    else paintAppIcon(p, icon_, box, color);
}

void IconButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Shows the button pressed for a moment before it clicks; other keys, Space among them, go
        // to the base class.
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void IconButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void IconButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}
