#include "day/squircle_checkbox.h"

#include "kit/app_icon.h"
#include "l10n/app_color_scheme.h"
#include "l10n/appearance.h"

#include <QPainter>

SquircleCheckbox::SquircleCheckbox(const QColor& color, QWidget* parent) : QAbstractButton(parent), color_(color) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Checkable, so that screen readers hear the state; a click changes nothing by itself.
    setCheckable(true);
    setInteractive(true);
    fillAnimation_.setDuration(180);
    fillAnimation_.setEasingCurve(QEasingCurve::OutCubic);
    markAnimation_.setDuration(140);
    connect(&fillAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        fill_ = v.toDouble();
        update();
    });
    connect(&markAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        mark_ = v.toDouble();
        update();
    });
    // A change of state from outside (a screen reader's toggle action sets the state directly)
    // asks like a click: the shown state stays as it was until the owner answers.
    connect(this, &QAbstractButton::toggled, this, [this](bool checked) {
        if (checked == done_) return;
        setChecked(done_);
        if (interactive_) Q_EMIT clicked(checked);
    });
}

void SquircleCheckbox::setColor(const QColor& color) {
    color_ = color;
    update();
}

void SquircleCheckbox::setInteractive(bool interactive) {
    interactive_ = interactive;
    setFocusPolicy(interactive ? Qt::StrongFocus : Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents, !interactive);
    setCursor(interactive ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void SquircleCheckbox::showDone(bool done) {
    const bool changed = done_ != done;
    done_ = done;  // first, so that the change of state below is known as the owner's
    setChecked(done);
    if (!changed) return;
    for (QVariantAnimation* a : {&fillAnimation_, &markAnimation_}) {
        a->stop();
        a->setStartValue(a == &fillAnimation_ ? fill_ : mark_);
        a->setEndValue(done ? 1.0 : 0.0);
        a->start();
    }
}

void SquircleCheckbox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(QPointF((width() - kSize) / 2.0, (height() - kSize) / 2.0), QSizeF(kSize, kSize));
    QColor border = color_;
    border.setAlphaF(float(0.4 + 0.6 * fill_));
    QColor fill = color_;
    fill.setAlphaF(float(fill_));
    p.setPen(QPen(border, 1.6));
    p.setBrush(fill);
    p.drawRoundedRect(box.adjusted(0.8, 0.8, -0.8, -0.8), 7, 7);
    if (mark_ > 0) {
        p.setOpacity(mark_);
        // White on the light theme's deep accents, the dark theme's on-primary on its light ones.
        const QColor mark = ActiveAppearance::isDark() ? AppColorScheme::current().onPrimary : QColor(Qt::white);
        paintAppIcon(p, AppIcon::check, QRectF(box.center() - QPointF(7.5, 7.5), QSizeF(15, 15)), mark);
        p.setOpacity(1);
    }
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(AppColorScheme::current().primary, 1.5, Qt::DotLine));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
    }
}

void SquircleCheckbox::nextCheckState() {}

void SquircleCheckbox::setDoneNow(bool done) {
    done_ = done;
    setChecked(done);
    fill_ = mark_ = done ? 1 : 0;
    update();
}
