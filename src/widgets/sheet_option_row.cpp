/*
 * A two-line button that measures and paints itself. The title is kept as the button's text and
 * the subtitle in subtitle_; sizeHint() and paintEvent() use the same fonts and paddings, so a
 * change to one has to be made in the other. event() keeps hovered_ up to date for paintEvent().
 */
#include "sheet_option_row.h"

#include "app_color_scheme.h"
#include "app_fonts.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

namespace {
constexpr int kPadH = 20;
constexpr int kPadV = 10;
constexpr int kGap = 2;
}  // namespace

SheetOptionRow::SheetOptionRow(const QString& title, const QString& subtitle, QWidget* parent)
    : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt send the HoverEnter and HoverLeave events that event() turns into hovered_.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setTexts(title, subtitle);
}

void SheetOptionRow::setTexts(const QString& title, const QString& subtitle) {
    setText(title);
    subtitle_ = subtitle;
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    updateGeometry();
    update();
}

QFont SheetOptionRow::titleFont() const { return AppFonts::font(15, QFont::Bold); }
QFont SheetOptionRow::subtitleFont() const { return AppFonts::font(12.5); }

QSize SheetOptionRow::sizeHint() const {
    const QFontMetricsF t(titleFont()), s(subtitleFont());
    const qreal w = std::max(t.horizontalAdvance(text()), s.horizontalAdvance(subtitle_)) + 2 * kPadH;
    // Rounded up so that fractional metrics cut nothing off. Line heights of 18 and 15 give 18 + 2
    // + 15 + 20 = 55.
    return {qCeil(w), qCeil(t.height() + kGap + s.height() + 2 * kPadV)};
}

// Lets a layout make the row narrower than its texts, which paintEvent() then elides; the height
// never shrinks.
QSize SheetOptionRow::minimumSizeHint() const { return {120, sizeHint().height()}; }

void SheetOptionRow::paintEvent(QPaintEvent*) {
    const AppColorScheme scheme = AppColorScheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // At rest the row paints no background of its own. Pressing picks the stronger fill, and only
    // focus adds the outline, inset so that its 1.5-wide line stays inside the widget.
    if (isDown() || hovered_ || hasFocus()) {
        p.setPen(hasFocus() ? QPen(scheme.primary, 1.5) : Qt::NoPen);
        p.setBrush(isDown() ? scheme.surfaceContainerHigh : scheme.surfaceContainerLow);
        p.drawRoundedRect(QRectF(rect()).adjusted(4, 1, -4, -1), 10, 10);
    }
    const QFontMetricsF t(titleFont()), s(subtitleFont());
    const qreal width = this->width() - 2 * kPadH;
    p.setPen(scheme.onSurface);
    p.setFont(titleFont());
    p.drawText(QRectF(kPadH, kPadV, width, t.height()), Qt::AlignLeft | Qt::AlignVCenter,
               t.elidedText(text(), Qt::ElideRight, width));
    p.setPen(scheme.onSurfaceVariant);
    p.setFont(subtitleFont());
    p.drawText(QRectF(kPadH, kPadV + t.height() + kGap, width, s.height()), Qt::AlignLeft | Qt::AlignVCenter,
               s.elidedText(subtitle_, Qt::ElideRight, width));
}

// The key stops here after click(), so Return on a focused row does not also reach a dialog's
// default button.
void SheetOptionRow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void SheetOptionRow::changeEvent(QEvent* event) {
    // The height comes from font metrics, so the layout has to ask for the size hint again.
    if (event->type() == QEvent::ApplicationFontChange || event->type() == QEvent::FontChange) updateGeometry();
    QAbstractButton::changeEvent(event);
}

bool SheetOptionRow::event(QEvent* event) {
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
        hovered_ = event->type() == QEvent::HoverEnter;
        update();
    }
    return QAbstractButton::event(event);
}
