/*
 * Paints the current notebook as a compact button whose width follows its label. setNotebook()
 * stores the profile, and both sizeHint() and paintEvent() walk through the same parts from left
 * to right with the shared constants below. A part added to one must be added to the other, or the
 * arrow no longer fits.
 */
#include "day/notebook_chip.h"

#include "kit/app_icon.h"
#include "l10n/app_color_scheme.h"
#include "l10n/app_fonts.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QtMath>

namespace {
constexpr qreal kPadH = 10;
constexpr qreal kSwatchW = 10;
constexpr qreal kSwatchH = 13;
constexpr qreal kGap = 6;
constexpr qreal kPhone = 14;
constexpr qreal kArrow = 24;

QFont labelFont() { return AppFonts::font(18, QFont::Bold); }
}  // namespace

NotebookChip::NotebookChip(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setObjectName(QStringLiteral("notebookChip"));
}

void NotebookChip::setNotebook(const NotebookProfile& notebook) {
    notebook_ = notebook;
    setText(notebook.label);
    updateAccessibleName();
    // The label's width and the phone mark change the size hint, and the fixed size policy makes
    // the layout follow it.
    updateGeometry();
    update();
}

void NotebookChip::setActionLabel(const QString& label) {
    actionLabel_ = label;
    updateAccessibleName();
}

void NotebookChip::updateAccessibleName() {
    // Without an action label the name is just the notebook's label, with no stray colon.
    setAccessibleName(actionLabel_.isEmpty() ? notebook_.label : actionLabel_ + QStringLiteral(": ") + notebook_.label);
    setToolTip(actionLabel_);
}

QString NotebookChip::elidedLabel() const {
    return QFontMetricsF(labelFont()).elidedText(notebook_.label, Qt::ElideRight, kMaxLabelWidth);
}

QSize NotebookChip::sizeHint() const {
    const QFontMetricsF fm(labelFont());
    // A local notebook with a label 100 wide needs 10 + 10 + 6 + 100 + 4 + 14 + 24 + 5 = 173.
    qreal w = kPadH + kSwatchW + kGap + fm.horizontalAdvance(elidedLabel());
    if (notebook_.isLocal) w += 4 + kPhone;
    w += kArrow + kPadH / 2;
    return QSize(qCeil(w), qCeil(qMax(fm.height() + 12, 40.0)));
}

void NotebookChip::paintEvent(QPaintEvent*) {
    const AppColorScheme s = AppColorScheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    if (isDown() || underMouse()) {
        QColor tint = s.onSurface;
        tint.setAlphaF(isDown() ? 0.12f : 0.06f);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(r, 8, 8);
    }
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(s.primary, 2));
        // The 2 wide pen is centred on its path, so the inset of 1 keeps the focus ring inside the
        // widget.
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 8, 8);
    }
    const qreal cy = r.height() / 2;
    qreal x = kPadH;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(parseHexColor(notebook_.colorHex)));
    p.drawRoundedRect(QRectF(x, cy - kSwatchH / 2, kSwatchW, kSwatchH), 2, 2);
    x += kSwatchW + kGap;

    const QString label = elidedLabel();
    p.setFont(labelFont());
    p.setPen(s.onSurface);
    const qreal labelW = QFontMetricsF(p.font()).horizontalAdvance(label);
    // The rectangle is 1 wider than the measured text to allow for rounding; x advances by the
    // text alone.
    p.drawText(QRectF(x, 0, labelW + 1, r.height()), Qt::AlignVCenter | Qt::AlignLeft, label);
    x += labelW;

    QColor faded = s.onSurface;
    faded.setAlphaF(0.6f);
    if (notebook_.isLocal) {
        x += 4;
        paintAppIcon(p, AppIcon::phone, QRectF(x, cy - kPhone / 2, kPhone, kPhone), faded);
        x += kPhone;
    }
    paintAppIcon(p, AppIcon::dropDown, QRectF(x, cy - kArrow / 2, kArrow, kArrow), faded);
}

void NotebookChip::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Shows the button pressed for a moment before it clicks, as the keyboard gives no other
        // sign of a press.
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

bool NotebookChip::event(QEvent* event) {
    if (event->type() == QEvent::ApplicationFontChange) updateGeometry();
    // The hover tint is read from underMouse() while painting, so entering and leaving must ask
    // for a repaint.
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) update();
    return QAbstractButton::event(event);
}
