/*
 * Shows one timeline entry as a focusable button and turns mouse and key input into signals.
 * setEntry() prepares the title and time once, and painting works from those texts. A left press
 * records where the pointer and the card stand, moves past the threshold shift the widget itself,
 * and the release either reports a drop or counts as a click. Nothing here changes the entry: a
 * drop is only a request, and the card is back at its old place before it is sent.
 */
#include "week/week_card.h"

#include "l10n/app_color_scheme.h"
#include "l10n/app_fonts.h"
#include "l10n/app_strings.h"
#include "l10n/journal_colors.h"
#include "l10n/sticky_color.h"
#include "models/day_page.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
// Pads both numbers to two digits, so five past nine reads "09:05".
QString hhmm(const DateTime& t) {
    const DateTime::Fields f = t.fields();
    return QStringLiteral("%1:%2").arg(f.hour, 2, 10, QLatin1Char('0')).arg(f.minute, 2, 10, QLatin1Char('0'));
}
}  // namespace

WeekCard::WeekCard(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, &WeekCard::opened);
}

// One encrypted field is enough: a readable title with an encrypted note still counts as locked.
bool WeekCard::isLocked(const TimelineEntry& entry) {
    return isEncrypted(entry.title) || isEncrypted(entry.note);
}

// An end without a start gives an empty text, and a start without an end gives just the one time.
QString WeekCard::timeText(const TimelineEntry& entry) {
    if (!entry.start) return {};
    if (!entry.end) return hhmm(*entry.start);
    return hhmm(*entry.start) + QStringLiteral(" - ") + hhmm(*entry.end);
}

void WeekCard::setEntry(const QString& dayKey, const TimelineEntry& entry) {
    // Skips the work when nothing changed. The title test lets the first call through even if its
    // values equal the defaults of a new card.
    if (dayKey == dayKey_ && entry == entry_ && !title_.isEmpty()) return;
    dayKey_ = dayKey;
    entry_ = entry;
    const AppStrings s = AppStrings::of();
    // The lock is tested first, so that cipher text is not shown as a title.
    title_ = isLocked(entry) ? s.timelineLocked() : entry.title.isEmpty() ? s.timelineUntitled() : entry.title;
    time_ = timeText(entry);
    setAccessibleName(s.weekCardName(time_, title_, calendarDateOfKey(dayKey)));
    setToolTip(time_.isEmpty() ? title_ : time_ + u' ' + title_);
    update();
}

void WeekCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorScheme scheme = AppColorScheme::current();
    const QColor fill = stickyCardFill(entry_.color.value_or(QString()));
    const QColor accent =
        entry_.category == CategoryType::business ? JournalColors::current().accentBlue : scheme.primary;
    const QRectF body = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(body, 4, 4);
    p.fillPath(path, fill);
    p.save();
    // The clip makes the square stripe follow the rounded corners; restore() lifts it again before
    // the outline is drawn.
    p.setClipPath(path);
    p.fillRect(QRectF(body.left(), body.top(), 3, body.height()), accent);
    p.restore();
    if (hasFocus() || dragging_) {
        p.setPen(QPen(accent, 2));
        p.drawPath(path);
    }
    const QColor text = fill.lightnessF() < 0.5 ? QColor(Qt::white) : QColor(0x1C, 0x1B, 0x1F);
    p.setPen(text);
    QRectF box = body.adjusted(6, 1, -2, -1);
    QFont small = AppFonts::font(10);
    QFont bold = AppFonts::font(11, QFont::DemiBold);
    // The two insets take 4 off the height, so a card 30 high leaves a box of 26, the least that
    // gives the time its own line.
    if (!time_.isEmpty() && box.height() >= 26) {
        p.setFont(small);
        const qreal line = QFontMetricsF(small).height();
        p.drawText(QRectF(box.left(), box.top(), box.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(small).elidedText(time_, Qt::ElideRight, box.width()));
        box.setTop(box.top() + line);
    }
    p.setFont(bold);
    const QFontMetricsF metrics(bold);
    const QString shown = box.height() < 26 && !time_.isEmpty() ? time_.left(5) + u' ' + title_ : title_;
    p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               metrics.elidedText(shown, Qt::ElideRight, box.width() * qMax(1, int(box.height() / metrics.height()))));
}

void WeekCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractButton::mousePressEvent(event);
    pressed_ = true;
    dragging_ = false;
    // Global coordinates are needed because the card moves with the pointer, which would shift
    // positions measured inside it.
    pressAt_ = event->globalPosition().toPoint();
    originAt_ = pos();
    setDown(true);
    event->accept();
}

void WeekCard::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_) return;
    const QPoint offset = event->globalPosition().toPoint() - pressAt_;
    // The distance is the sum of both axes: 5 across and 3 down make 8 and start the drag. Once it
    // has begun, smaller offsets count too.
    if (!dragging_ && offset.manhattanLength() < kDragThreshold) return;
    if (!dragging_) {
        dragging_ = true;
        raise();
    }
    // Counted from the starting place each time, so rounding or skipped events do not add up.
    move(originAt_ + offset);
    event->accept();
}

void WeekCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return QAbstractButton::mouseReleaseEvent(event);
    pressed_ = false;
    setDown(false);
    if (dragging_) {
        dragging_ = false;
        const QPoint at = pos();
        // The card returns before the signal goes out, so a refused drop needs no undoing.
        move(originAt_);
        update();
        Q_EMIT dropped(at);
    } else if (rect().contains(event->position().toPoint())) {
        // The base class did not see this press, so the click is sent by hand, and only if the
        // pointer is still on the card.
        Q_EMIT clicked();
    }
    event->accept();
}

void WeekCard::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (event->modifiers() == Qt::NoModifier) {
            Q_EMIT clicked();
            return;
        }
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (event->modifiers() == Qt::NoModifier) {
            Q_EMIT stepRequested(Qt::Key(event->key()));
            return;
        }
        break;
    default:
        break;
    }
    // Space reaches the base class here, which turns it into a click.
    QAbstractButton::keyPressEvent(event);
}
