/*
 * Lays the cards of several days side by side on a half-hour grid and reports what the user wants
 * done with them. setDays() stores the pages, and placeCards() sorts their entries and spreads
 * them over a pool of reusable card widgets. Opening and dropping a card leave as signals with the
 * day key and card id; the grid does not edit its pages. Arrow keys are handled here, by moving
 * the focus between cards.
 */
#include "week/week_grid.h"

#include "l10n/app_color_scheme.h"
#include "l10n/app_fonts.h"
#include "l10n/journal_colors.h"
#include "week/week_card.h"

#include <QHash>
#include <QPainter>
#include <QPaintEvent>

WeekGrid::WeekGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("weekGrid"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Qt does not clear the background with this attribute, so paintEvent() has to fill the whole
    // area it is asked to paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Both edges come from the full width, so neighbours meet exactly and rounding does not add up:
// 100 pixels over 7 days give edges at 0, 14, 28, 42, 57, 71, 85 and 100. With no days the count
// is taken as 1 to avoid dividing by zero.
QRect WeekGrid::dayColumn(int day) const {
    const int count = qMax(1, int(days_.size()));
    const int width = qMax(0, this->width() - kLabelWidth);
    const int left = kLabelWidth + width * day / count;
    const int right = kLabelWidth + width * (day + 1) / count;
    return {left, 0, right - left, kHeight};
}

QRect WeekGrid::cardRect(int day, const TimelineEntry& entry) const {
    const QRect column = dayColumn(day).adjusted(2, 0, -2, 0);
    // The position is limited first and the size then to what is left, so the size range is never
    // empty. A card on the last row with a height of 3 is drawn one row high.
    const int x = qBound(0, entry.gridX, kGridColumns - 1);
    const int w = qBound(1, entry.gridWidth, kGridColumns - x);
    const int y = qBound(0, entry.gridY, kRows - 1);
    const int h = qBound(1, entry.gridHeight, kRows - y);
    const int left = column.left() + column.width() * x / kGridColumns;
    const int right = column.left() + column.width() * (x + w) / kGridColumns;
    return {left, y * kRowHeight, right - left, h * kRowHeight};
}

// QRect::right() is the last pixel inside, so each x falls in at most one column. The label column
// and anything outside give -1.
int WeekGrid::dayAt(int x) const {
    for (int i = 0; i < days_.size(); ++i) {
        const QRect c = dayColumn(i);
        if (x >= c.left() && x <= c.right()) return i;
    }
    return -1;
}

// Adding half a row rounds to the nearest one: a top edge 1.4 rows down gives row 1, and 1.6 gives
// row 2.
int WeekGrid::rowAt(int y) { return qBound(0, (y + kRowHeight / 2) / kRowHeight, kRows - 1); }

QList<WeekCard*> WeekGrid::cards() const { return pool_.mid(0, shown_); }

void WeekGrid::setDays(const QList<DayPage>& days) {
    days_ = days;
    placeCards();
    update();
}

// Runs on new days and on each resize. Widgets are reused and surplus ones hidden, not deleted.
void WeekGrid::placeCards() {
    // Day by day, top to bottom, left to right: the order Tab and the arrow keys follow.
    struct Placed {
        int day;
        const TimelineEntry* entry;
    };
    QList<Placed> order;
    for (int d = 0; d < days_.size(); ++d) {
        QList<Placed> ofDay;
        for (const TimelineEntry& e : days_.at(d).timelineEntries) ofDay.append({d, &e});
        // The sort is stable, so cards starting in the same cell keep their page's order.
        std::stable_sort(ofDay.begin(), ofDay.end(), [](const Placed& a, const Placed& b) {
            return std::pair(a.entry->gridY, a.entry->gridX) < std::pair(b.entry->gridY, b.entry->gridX);
        });
        order << ofDay;
    }
    while (pool_.size() < order.size()) {
        auto* card = new WeekCard(this);
        card->setObjectName(QStringLiteral("weekCard"));
        // Connected once per widget. The slots read the card's day and entry when the signal
        // comes, so they stay right after the widget is reused.
        connect(card, &WeekCard::opened, this, [this, card] {
            Q_EMIT cardOpenRequested(card->dayKey(), card->entry().id);
        });
        connect(card, &WeekCard::dropped, this, [this, card](QPoint topLeft) {
            // The middle of the card decides the day, and its top edge the row. A drop over the
            // labels is ignored.
            const int day = dayAt(topLeft.x() + card->width() / 2);
            if (day < 0) return;
            Q_EMIT cardMoveRequested(card->dayKey(), card->entry().id, days_.at(day).date, rowAt(topLeft.y()));
        });
        connect(card, &WeekCard::stepRequested, this, [this, card](Qt::Key key) { step(card, key); });
        pool_ << card;
    }
    // Keyed by address, so the raising loop below must walk the very same entries; std::as_const
    // there keeps the list from detaching into a copy.
    QHash<const TimelineEntry*, WeekCard*> cardOf;
    QWidget* previous = nullptr;
    for (int i = 0; i < order.size(); ++i) {
        WeekCard* card = pool_.at(i);
        card->setEntry(days_.at(order.at(i).day).date, *order.at(i).entry);
        card->setGeometry(cardRect(order.at(i).day, *order.at(i).entry));
        card->show();
        cardOf.insert(order.at(i).entry, card);
        if (previous) setTabOrder(previous, card);
        previous = card;
    }
    // shown_ still holds the previous count here, which is why it is updated only afterwards.
    for (int i = order.size(); i < shown_; ++i) pool_.at(i)->hide();
    shown_ = int(order.size());
    // The cards keep their page's stacking: a later card of the page lies on top.
    for (const DayPage& page : std::as_const(days_)) {
        for (const TimelineEntry& e : page.timelineEntries) {
            if (WeekCard* card = cardOf.value(&e)) card->raise();
        }
    }
}

void WeekGrid::step(WeekCard* from, Qt::Key key) {
    const QList<WeekCard*> shown = cards();
    const qsizetype at = shown.indexOf(from);
    if (at < 0) return;
    WeekCard* target = nullptr;
    // Up and Down follow the sorted order and stop at the first and last card of the day.
    if (key == Qt::Key_Up && at > 0 && shown.at(at - 1)->dayKey() == from->dayKey()) target = shown.at(at - 1);
    if (key == Qt::Key_Down && at + 1 < shown.size() && shown.at(at + 1)->dayKey() == from->dayKey())
        target = shown.at(at + 1);
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        // The nearest card in time on the closest day that has one, in that direction.
        const int fromDay = dayAt(from->geometry().center().x());
        const int direction = key == Qt::Key_Left ? -1 : 1;
        // Days without cards are passed over, and the search ends with the first day that gives a
        // target.
        for (int d = fromDay + direction; d >= 0 && d < days_.size() && !target; d += direction) {
            int best = INT_MAX;
            for (WeekCard* card : shown) {
                if (card->dayKey() != days_.at(d).date) continue;
                const int distance = qAbs(card->y() - from->y());
                // Only a smaller distance replaces the best, so of two equally near cards the
                // earlier one wins.
                if (distance < best) {
                    best = distance;
                    target = card;
                }
            }
        }
    }
    if (target) target->setFocus(Qt::TabFocusReason);
}

void WeekGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeCards();
}

void WeekGrid::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const AppColorScheme scheme = AppColorScheme::current();
    const JournalColors journal = JournalColors::current();
    p.fillRect(event->rect(), scheme.pageBackground);
    p.fillRect(QRect(kLabelWidth, 0, width() - kLabelWidth, kHeight), scheme.surfaceContainerLowest);
    // Hour lines across every column, dashed half hours between them.
    for (int row = 1; row < kRows; ++row) {
        const int y = row * kRowHeight;
        if (y < event->rect().top() - 1 || y > event->rect().bottom() + 1) continue;
        // Two rows make an hour: row 18 is the line for 09:00 and row 19 the one for 09:30.
        QPen pen(row % 2 == 0 ? journal.gridLine : journal.halfHourLine, 1);
        if (row % 2) pen.setStyle(Qt::DotLine);
        p.setPen(pen);
        p.drawLine(kLabelWidth, y, width(), y);
    }
    p.setPen(QPen(journal.gridLine, 1));
    for (int d = 0; d <= days_.size(); ++d) {
        // The closing line sits at width() - 1, because one at width() would fall outside the
        // widget.
        const int x = d < days_.size() ? dayColumn(d).left() : width() - 1;
        p.drawLine(x, 0, x, kHeight);
    }
    p.setFont(AppFonts::font(10));
    p.setPen(scheme.onSurfaceVariant);
    for (int hour = 1; hour < 24; ++hour) {
        const int y = hour * 2 * kRowHeight;
        // The box is 16 high and centred on its hour line.
        p.drawText(QRect(0, y - 8, kLabelWidth - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0')));
    }
}
