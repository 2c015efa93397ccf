/*
 * Draws a round colour button whose chosen state is animated. setChosen() flips chosen_ and sends
 * two animations, one for the size and one for the check mark, to new targets; each step they take
 * asks for a repaint, and paintEvent() draws from their current values. A click only emits
 * clicked(), so the owner has to call setChosen().
 */
#include "timeline/sticky_color_swatch.h"

#include "l10n/app_color_scheme.h"
#include "l10n/sticky_color.h"
#include "timeline/color_brightness.h"

#include <QPainter>
#include <QPainterPath>

StickyColorSwatch::StickyColorSwatch(const QString& hex, const QString& name, QWidget* parent)
    : QAbstractButton(parent), hex_(hex) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(name);
    setToolTip(name);
    // The button's own checked state stays off; chosen_ is the one record of the choice, and a
    // click can't change it.
    setCheckable(false);
    for (QVariantAnimation* a : {&scale_, &check_}) {
        connect(a, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }
    scale_.setDuration(kScaleMs);
    scale_.setEasingCurve(QEasingCurve::OutCubic);
    check_.setDuration(kCheckMs);
    // Equal start and end values give both animations a valid resting value before the first
    // setChosen().
    scale_.setStartValue(1.0);
    scale_.setEndValue(1.0);
    check_.setStartValue(0.0);
    check_.setEndValue(0.0);
}

QSize StickyColorSwatch::sizeHint() const { return QSize(kDiameter + 2 * kSpace, kDiameter + 2 * kSpace); }

void StickyColorSwatch::setChosen(bool chosen) {
    if (chosen == chosen_) return;
    chosen_ = chosen;
    for (auto [animation, target] : {std::pair{&scale_, chosen ? 1.15 : 1.0}, std::pair{&check_, chosen ? 1.0 : 0.0}}) {
        // The value is read before the animation is changed, so a choice undone halfway, say at
        // 1.08, shrinks from 1.08 instead of jumping to 1.15 first.
        const QVariant from = animation->currentValue().isValid() ? animation->currentValue() : animation->endValue();
        animation->stop();
        animation->setStartValue(from);
        animation->setEndValue(target);
        animation->start();
    }
    setAccessibleDescription(chosen ? QStringLiteral("✓") : QString());
    update();
}

void StickyColorSwatch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorScheme scheme = AppColorScheme::current();
    const QColor fill = stickyCardFill(hex_);
    const qreal scale = scale_.currentValue().isValid() ? scale_.currentValue().toDouble() : scale_.endValue().toDouble();
    const qreal check = check_.currentValue().isValid() ? check_.currentValue().toDouble() : check_.endValue().toDouble();
    const QPointF c = QRectF(rect()).center();
    const qreal r = kDiameter / 2.0 * scale;
    const QRectF circle(c.x() - r, c.y() - r, 2 * r, 2 * r);

    // Shadow and mark follow the animated value, not chosen_, so they fade out after the choice
    // has gone.
    if (check > 0) {
        QColor shadow = scheme.primary;
        // Three faint discs lie over one another, the largest first. Where they overlap the tint
        // adds up, which makes the edge soft; the extra 1 shifts them downwards.
        for (int i = 3; i >= 1; --i) {
            shadow.setAlphaF(float(0.35 * check / 3));
            p.setPen(Qt::NoPen);
            p.setBrush(shadow);
            p.drawEllipse(circle.adjusted(-i, -i + 1, i, i + 1));
        }
    }
    p.setBrush(fill);
    if (chosen_) {
        p.setPen(QPen(scheme.primary, 2.5));
        // Inset by half the pen's width, so the ring's outer edge lies on the circle and adds
        // nothing to its size.
        p.drawEllipse(circle.adjusted(1.25, 1.25, -1.25, -1.25));
    } else {
        QColor edge = ActiveAppearance::isDark() ? scheme.onSurface : QColor(Qt::black);
        edge.setAlphaF(0.26f);
        p.setPen(QPen(edge, 1));
        p.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    if (check > 0) {
        QColor mark = isDarkColor(fill) ? QColor(Qt::white) : QColor(0, 0, 0, int(0.87 * 255));
        // The mark's own opacity is multiplied by the fade: halfway, black at about 0.87 is drawn
        // at about 0.43.
        mark.setAlphaF(mark.alphaF() * float(check));
        QPainterPath tick;
        const qreal s = 15;
        // The tick is laid out in a 15-unit square centred on the swatch, with its lowest point at
        // (6, 11.4). It does not grow with the circle.
        const QPointF o(c.x() - s / 2, c.y() - s / 2);
        tick.moveTo(o + QPointF(s * 0.16, s * 0.53));
        tick.lineTo(o + QPointF(s * 0.40, s * 0.76));
        tick.lineTo(o + QPointF(s * 0.86, s * 0.27));
        p.setPen(QPen(mark, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    }
    if (hasFocus()) {
        p.setPen(QPen(scheme.primary, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}
