/*
 * Draws a two-state switch whose thumb follows an animated position. Both ways of changing the
 * state, from code and by click, lead to animateTo(), which drives position_ from 0 to 1 or back.
 * Painting takes the colours from isChecked() and the thumb from position_, so colours change at
 * once while the thumb slides.
 */
#include "kit/switch_button.h"

#include "l10n/app_color_scheme.h"

#include <QKeyEvent>
#include <QPainter>

SwitchButton::SwitchButton(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    slide_.setDuration(150);
    slide_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        position_ = v.toDouble();
        update();
    });
}

void SwitchButton::animateTo(bool on) {
    slide_.stop();
    // A switch that is not on screen jumps to its end state, so values set before showing do not
    // play an animation.
    if (!isVisible()) {
        position_ = on ? 1 : 0;
        update();
        return;
    }
    // Starts from the present position, so a change in mid-slide, say at 0.6, turns round without
    // a jump.
    slide_.setStartValue(position_);
    slide_.setEndValue(on ? 1.0 : 0.0);
    slide_.start();
}

void SwitchButton::checkStateSet() {
    QAbstractButton::checkStateSet();
    animateTo(isChecked());
}

void SwitchButton::nextCheckState() {
    // During a click QAbstractButton does not call checkStateSet(), so the slide has to be started
    // here as well.
    QAbstractButton::nextCheckState();
    animateTo(isChecked());
}

void SwitchButton::paintEvent(QPaintEvent*) {
    const AppColorScheme s = AppColorScheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half the 2-pixel border, leaving a track of 50 x 30.
    const QRectF track = QRectF(0, 0, kWidth, kHeight).adjusted(1, 1, -1, -1);
    const qreal r = track.height() / 2;
    const bool on = isChecked();
    const qreal opacity = isEnabled() ? 1.0 : 0.38;

    QColor fill = on ? s.primary : s.surfaceContainerHighest;
    fill.setAlphaF(float(fill.alphaF() * opacity));
    p.setBrush(fill);
    QColor border = on ? s.primary : s.outline;
    border.setAlphaF(float(opacity));
    p.setPen(QPen(border, 2));
    p.drawRoundedRect(track, r, r);

    // The thumb grows from 16 (off) to 24 (on) as it slides.
    const qreal d = 16 + 8 * position_;
    // The centre travels from 16 to 36; halfway it is at 26 with a diameter of 20.
    const qreal left = track.left() + r;
    const qreal right = track.right() - r;
    const QPointF c(left + (right - left) * position_, track.center().y());
    QColor thumb = on ? s.onPrimary : s.outline;
    thumb.setAlphaF(float(opacity));
    p.setPen(Qt::NoPen);
    p.setBrush(thumb);
    p.drawEllipse(c, d / 2, d / 2);

    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(s.primary, 1.5, Qt::DotLine));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kHeight / 2.0, kHeight / 2.0);
    }
}

void SwitchButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Does nothing on a disabled switch, and otherwise takes the same path as a mouse click.
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
