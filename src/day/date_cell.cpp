/*
 * Draws one day of a month calendar as a button whose whole appearance comes from the look last
 * given to setLook. Painting goes from back to front: fill, border, focus ring, number, then a pen
 * mark for a day with content. Choosing a day leaves as the button's ordinary click.
 */
#include "day/date_cell.h"

#include "kit/app_icon.h"
#include "l10n/app_color_scheme.h"
#include "l10n/app_fonts.h"

#include <QKeyEvent>
#include <QPainter>

namespace {
QColor withAlpha(QColor c, double opacity) {
    c.setAlphaF(float(opacity));
    return c;
}
const QColor kSaturday(0x4A, 0x6F, 0xA5);
}  // namespace

DateCell::DateCell(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void DateCell::setLook(const Look& look) {
    look_ = look;
    // paintEvent draws the number from the button's text, so it has to be set with each new look.
    setText(QString::number(look.cell.day));
    update();
}

QColor DateCell::numberColor() const {
    const AppColorScheme s = AppColorScheme::current();
    // Comes first, so days of the neighbouring months stay faded even on Sundays and holidays.
    // Here weekday 0 is Sunday and 6 is Saturday, unlike QDate's numbering.
    if (!look_.cell.inMonth) return withAlpha(s.onSurface, 0.32);
    if (look_.holidayName || look_.cell.weekday == 0) return JournalColors::current().accentRed;
    if (look_.cell.weekday == 6) return kSaturday;
    return s.onSurface;
}

void DateCell::paintEvent(QPaintEvent*) {
    const AppColorScheme s = AppColorScheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    if (look_.isSelected) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(s.primary, 0.15));
        p.drawRoundedRect(box, 8, 8);
    } else if (isDown() || underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(s.onSurface, isDown() ? 0.1 : 0.05));
        p.drawRoundedRect(box, 8, 8);
    }
    QPen border(Qt::NoPen);
    if (look_.isSelected && look_.isToday) border = QPen(s.primary, 1.5);
    else if (look_.isSelected) border = QPen(withAlpha(s.primary, 0.4), 1);
    else if (look_.isToday) border = QPen(s.primary, 1.3);
    if (border.style() != Qt::NoPen) {
        p.setPen(border);
        p.setBrush(Qt::NoBrush);
        // Moving the path in by half the pen keeps the stroke within the box: a 1.5 wide border
        // moves in by 0.75.
        const qreal half = border.widthF() / 2;
        p.drawRoundedRect(box.adjusted(half, half, -half, -half), 8, 8);
    }
    if (hasFocus()) {
        p.setPen(QPen(s.primary, 1.5, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(3, 3, -3, -3), 6, 6);
    }
    const bool strong = look_.isSelected || look_.isToday;
    p.setFont(AppFonts::font(13, strong ? QFont::Bold : QFont::Medium));
    p.setPen(numberColor());
    p.drawText(QRectF(box.left(), box.top() + 4, box.width(), box.height() / 2), Qt::AlignHCenter | Qt::AlignTop,
               text());
    if (look_.hasContent) {
        const QColor mark = look_.cell.inMonth ? withAlpha(s.primary, 0.75) : withAlpha(s.onSurface, 0.25);
        // In a cell 48 high the box runs from 2 to 46, so the mark covers 28 to 42, below the
        // number that starts at 6.
        paintAppIcon(p, AppIcon::pen, QRectF(box.center().x() - 7, box.bottom() - 4 - 14, 14, 14), mark);
    }
}

void DateCell::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    // Arrows belong to the sheet, which moves by days and weeks across months.
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right || event->key() == Qt::Key_Up ||
        event->key() == Qt::Key_Down) {
        // An ignored key event goes on to the parent widget. The base class would use the arrows
        // to move focus between neighbouring buttons.
        event->ignore();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

bool DateCell::event(QEvent* event) {
    // The hover fill depends on underMouse(), so entering and leaving must repaint the cell.
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) update();
    return QAbstractButton::event(event);
}
