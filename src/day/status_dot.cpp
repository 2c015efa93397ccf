/*
 * Paints a coloured dot with a halo and, on request, lets it swell and shrink. The looping
 * animation writes its value into t_, and each paint derives the radius from t_ and pulsing_, so
 * the setters just change state and ask for a repaint.
 */
#include "day/status_dot.h"

#include <QPainter>

StatusDot::StatusDot(QWidget* parent) : QWidget(parent) {
    setFixedSize(kBox, kBox);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // One cycle is 0 → 1 → 0: 900 ms each way, repeating.
    pulse_.setDuration(2 * kPulseMs);
    pulse_.setStartValue(0.0);
    pulse_.setKeyValueAt(0.5, 1.0);
    pulse_.setEndValue(0.0);
    pulse_.setEasingCurve(QEasingCurve::Linear);
    pulse_.setLoopCount(-1);
    connect(&pulse_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        t_ = v.toDouble();
        update();
    });
}

void StatusDot::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
}

void StatusDot::setPulsing(bool pulsing) {
    pulsing_ = pulsing;
    if (pulsing) {
        if (pulse_.state() != QAbstractAnimation::Running) pulse_.start();
    } else {
        pulse_.stop();
        t_ = 0;
    }
    update();
}

void StatusDot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(width() / 2.0, height() / 2.0);
    // Half of 9 is 4.5; at t_ = 0.5 while pulsing the scale is 0.85 + 0.175 = 1.025, giving about
    // 4.61.
    const qreal r = kDiameter / 2 * currentScale();
    // The glow: the dot's colour at 45 %, fading out over about 5 units.
    p.setPen(Qt::NoPen);
    // The widest circle comes first and is the faintest (alpha 0.0525, then about 0.079 and
    // 0.158), so the overlaps add up towards the dot.
    for (int i = 3; i >= 1; --i) {
        QColor glow = color_;
        glow.setAlphaF(float(0.45 * 0.35 / i));
        p.setBrush(glow);
        p.drawEllipse(c, r + i * 1.4, r + i * 1.4);
    }
    p.setBrush(color_);
    p.drawEllipse(c, r, r);
}
