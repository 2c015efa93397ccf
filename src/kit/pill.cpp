/*
 * Measures and paints a rounded label, with one flag deciding whether it acts as plain text or as
 * a button. The style setters store values and ask for a new layout or a repaint. Font and leading
 * size are worked out afresh on each use, so sizeHint() and paintEvent() agree as long as both go
 * through textFont() and leadingSize(). The accessible interface reads the same flag live, so its
 * role follows setClickable().
 */
#include "kit/pill.h"

#include "l10n/app_color_scheme.h"
#include "l10n/app_fonts.h"

#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QtMath>

namespace {

// A static pill is read as a label; a clickable one is a button that presses.
class PillAccessible : public QAccessibleWidget {
public:
    explicit PillAccessible(Pill* pill) : QAccessibleWidget(pill, QAccessible::StaticText) {}

    QAccessible::Role role() const override {
        return pill()->isClickable() ? QAccessible::Button : QAccessible::StaticText;
    }
    // An explicit accessible name wins; without one, the pill's text serves as the name.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return pill()->text();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override {
        QStringList names;
        if (pressable()) names << pressAction();
        return names + QAccessibleWidget::actionNames();
    }
    // Checks pressable() again, since the pill may have become disabled or static after a client
    // read actionNames().
    void doAction(const QString& name) override {
        if (name == pressAction() && pressable()) return pill()->animateClick();
        QAccessibleWidget::doAction(name);
    }

private:
    Pill* pill() const { return static_cast<Pill*>(widget()); }
    bool pressable() const { return pill()->isClickable() && pill()->isEnabled(); }
};

// Qt asks with each class name up the inheritance chain, so a subclass matches once its Pill level
// comes up. Null leaves the object to other factories.
QAccessibleInterface* pillAccessible(const QString& className, QObject* object) {
    if (className != QLatin1String("Pill") || !object || !object->isWidgetType()) return nullptr;
    return new PillAccessible(static_cast<Pill*>(object));
}

}  // namespace

Pill::Pill(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    // A static initialiser runs once per process, so later pills do not install the factory again.
    [[maybe_unused]] static const bool accessible = [] {
        QAccessible::installFactory(pillAccessible);
        return true;
    }();
    const AppColorScheme scheme = AppColorScheme::current();
    foreground_ = scheme.primary;
    background_ = scheme.primary;
    background_.setAlphaF(0.12f);
    setText(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setClickable(false);
}

void Pill::setColors(const QColor& foreground, const QColor& background) {
    foreground_ = foreground;
    background_ = background;
    update();
}

void Pill::setTextStyle(qreal logicalSize, QFont::Weight weight) {
    textSize_ = logicalSize;
    weight_ = weight;
    updateGeometry();
    update();
}

void Pill::setLeadingDrawing(LeadingDrawing drawing, QSizeF logicalSize) {
    leadingDrawing_ = std::move(drawing);
    leadingLogicalSize_ = logicalSize;
    updateGeometry();
    update();
}

void Pill::setLeadingIcon(std::optional<AppIcon> icon, int size) {
    icon_ = icon;
    iconSize_ = size;
    updateGeometry();
    update();
}

void Pill::setPadding(qreal horizontal, qreal vertical) {
    padH_ = horizontal;
    padV_ = vertical;
    updateGeometry();
}

void Pill::setRadius(qreal radius) {
    radius_ = radius;
    update();
}

void Pill::setGap(qreal gap) {
    gap_ = gap;
    updateGeometry();
}

void Pill::setClickable(bool clickable) {
    clickable_ = clickable;
    setFocusPolicy(clickable ? Qt::StrongFocus : Qt::NoFocus);
    // Mouse events on a static pill pass to what lies beneath, so a pill on a clickable row does
    // not swallow the click.
    setAttribute(Qt::WA_TransparentForMouseEvents, !clickable);
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QFont Pill::textFont() const { return AppFonts::font(textSize_, weight_); }
QSizeF Pill::leadingSize() const {
    // The icon wins when both are set. Its size is used unscaled, while a drawing grows with the
    // text: 10 x 8 at scale 1.5 takes 15 x 12.
    if (icon_) return QSizeF(iconSize_, iconSize_);
    if (leadingDrawing_) return leadingLogicalSize_ * AppFonts::textScale();
    return {};
}

QRectF Pill::leadingRect() const {
    const QSizeF size = leadingSize();
    if (size.isEmpty()) return {};
    return QRectF(QPointF(padH_, (height() - size.height()) / 2), size);
}

// Text 40 wide and 15 high with a 12-pixel icon, gap 4 and padding 8 and 2 needs 40 + 12 + 4 + 16
// = 72 by 15 + 4 = 19.
QSize Pill::sizeHint() const {
    const QFontMetricsF fm(textFont());
    qreal w = fm.horizontalAdvance(text());
    qreal h = fm.height();
    const QSizeF leading = leadingSize();
    if (!leading.isEmpty()) {
        w += leading.width() + gap_;
        h = qMax(h, leading.height());
    }
    return QSize(qCeil(w + 2 * padH_), qCeil(h + 2 * padV_));
}

void Pill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    // At most half the height, which gives round ends: radius 20 on a pill 19 high becomes 9.5.
    const qreal radius = qMin(radius_, r.height() / 2);
    p.setPen(Qt::NoPen);
    QColor bg = background_;
    // A pressed pill gets a denser tint, alpha 0.12 becoming 0.192; the cap keeps strong
    // backgrounds within the valid range.
    if (isDown()) bg.setAlphaF(qMin(1.0f, bg.alphaF() * 1.6f));
    p.setBrush(bg);
    p.drawRoundedRect(r, radius, radius);
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(foreground_, 1.5));
        // The inset is half the pen width, so the ring is not clipped at the widget's edge.
        p.drawRoundedRect(r.adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);
    }

    qreal x = padH_;
    const QRectF leading = leadingRect();
    if (!leading.isEmpty()) {
        // A non-empty rectangle without an icon means leadingDrawing_ is set, so the else branch
        // cannot call an empty function.
        if (icon_) paintAppIcon(p, *icon_, leading, foreground_);
        else leadingDrawing_(p, leading, foreground_);
        x = leading.right() + gap_;
    }
    p.setFont(textFont());
    p.setPen(foreground_);
    p.drawText(QRectF(x, 0, r.width() - x, r.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

void Pill::keyPressEvent(QKeyEvent* event) {
    // QAbstractButton handles Space itself; Return and Enter are added here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

bool Pill::event(QEvent* event) {
    if (event->type() == QEvent::ApplicationFontChange) {
        updateGeometry();
        update();
    }
    return QAbstractButton::event(event);
}
