/*
 * Keeps the pages of one week in state_ and publishes each change through assign(). load() puts up
 * a frame of empty pages, reads holidays and days from the store, then overlays the page the day
 * controller has open. Several loads may overlap, and loadSerial_ lets the newest one win. Edits
 * go one of two ways: those of the open day are handed to the day controller, while those of other
 * days go through writePage(), which shows the page before it is written.
 */
#include "providers/week_notifier.h"

#include "models/day_key.h"
#include "providers/day_notifier.h"
#include "providers/selection_watcher.h"
#include "providers/settings_notifier.h"
#include "services/holidays/japanese_holidays.h"
#include "services/store/database_service.h"

#include <QDebug>
#include <QMap>
#include <QPointer>

namespace {

// The same time of day, `days` calendar days later.
DateTime shiftedByDays(const DateTime& t, int days) {
    const DateTime::Fields f = t.fields();
    // Only the day field changes, so the clock time stays the same even across a day that is not
    // 24 hours long. The sum can leave the month, as day 30 plus 3 gives 33, and the DateTime
    // factories have to carry that over.
    return t.isUtc() ? DateTime::utc(f.year, f.month, f.day + days, f.hour, f.minute, f.second, f.microsecond)
                     : DateTime::local(f.year, f.month, f.day + days, f.hour, f.minute, f.second, f.microsecond);
}

// Negative when toKey is the earlier day, so a card moved back has its times shifted back too.
int daysBetween(const QString& fromKey, const QString& toKey) {
    return int(calendarDateOfKey(fromKey).daysTo(calendarDateOfKey(toKey)));
}

}  // namespace

WeekNotifier::WeekNotifier(SettingsNotifier& settings, DatabaseService& store, DayNotifier& day, QObject* parent)
    : QObject(parent), settings_(settings), store_(store), day_(day) {
    watchSelection(&day_, this, [](const DayPageState& s) { return s.currentDay; },
                   [this](const DayPage&) { takeShownDay(); });
    // Both settings watchers do nothing until a first week has been asked for. The task returned
    // here is dropped: a QCoro task starts at once and runs on without being awaited.
    watchSelection(&settings_, this, [](const SettingsState& s) { return s.activeProfile().dbName; },
                   [this](const QString&) {
                       if (!state_.firstDayKey.isEmpty()) load(state_.firstDayKey);
                   });
    watchSelection(&settings_, this, [](const SettingsState& s) { return s.weekStartsOnSunday; },
                   [this](bool) {
                       // Three days in is the middle of the week, which keeps the switch
                       // reversible. A week from Monday the 6th gives Thursday the 9th and becomes
                       // the week from Sunday the 5th; switching back gives Wednesday the 8th and
                       // Monday the 6th again. Using the first day, Sunday the 5th would fall into
                       // the week before.
                       if (!state_.firstDayKey.isEmpty()) showWeekOf(addDaysToKey(state_.firstDayKey, 3));
                   });
    // Undo and redo write other days' pages too.
    connect(&day_.editor(), &DayEditor::otherDayWritten, this, &WeekNotifier::showWritten);
}

WeekNotifier::~WeekNotifier() = default;

QString WeekNotifier::weekStartKey(const QString& dayKey, bool startsOnSunday) {
    const QDate date = calendarDateOfKey(dayKey);
    if (!date.isValid()) return dayKey;
    const int weekday = date.dayOfWeek();  // 1 = Monday .. 7 = Sunday
    // With Sunday first, Sunday itself goes back 7 % 7 = 0 days and Wednesday 3; with Monday first
    // they go back 6 and 2.
    const int back = startsOnSunday ? weekday % 7 : weekday - 1;
    return dayKeyOfDate(date.addDays(-back));
}

void WeekNotifier::assign(WeekState next) {
    // Equal states stop here, so callers may assign without checking first and listeners hear only
    // real changes.
    if (next == state_) return;
    state_ = std::move(next);
    Q_EMIT stateChanged();
}

std::optional<DayPage> WeekNotifier::shownPage(const QString& dayKey) const {
    const DayPageState& shown = day_.state();
    // A day still loading does not count as shown, so an edit to it meanwhile takes the
    // writePage() way.
    if (shown.isLoading || shown.currentDay.date != dayKey) return std::nullopt;
    return shown.currentDay;
}

void WeekNotifier::takeShownDay() {
    for (int i = 0; i < state_.days.size(); ++i) {
        const std::optional<DayPage> shown = shownPage(state_.days.at(i).date);
        if (!shown) continue;
        WeekState next = state_;
        DayPage page = *shown;
        // The holiday name that load() found survives when the day controller's page carries none.
        if (!page.holidayName) page.holidayName = state_.days.at(i).holidayName;
        next.days[i] = page;
        assign(std::move(next));
        return;
    }
}

QCoro::Task<void> WeekNotifier::showWeekOf(QString dayKey) {
    const QString first = weekStartKey(dayKey, settings_.state().weekStartsOnSunday);
    auto loading = load(first);
    co_await loading;
}

QCoro::Task<void> WeekNotifier::moveWeeks(int weeks) {
    // Before any week was shown, the step counts from the day controller's day: from Wednesday the
    // 8th, one week on is the 15th, which opens the week of Monday the 13th.
    const QString from = state_.firstDayKey.isEmpty() ? day_.state().currentDay.date : state_.firstDayKey;
    const QString first = weekStartKey(addDaysToKey(from, weeks * kDays), settings_.state().weekStartsOnSunday);
    auto loading = load(first);
    co_await loading;
}

QCoro::Task<void> WeekNotifier::reload() {
    if (state_.firstDayKey.isEmpty()) co_return;
    auto loading = load(state_.firstDayKey);
    co_await loading;
}

QCoro::Task<void> WeekNotifier::load(QString firstKey) {
    QPointer self(this);
    const int serial = ++loadSerial_;
    // A reload of the same week keeps its pages on show until the new ones have been read.
    WeekState next = state_;
    if (next.firstDayKey != firstKey) {
        // The new week's frame at once (dates, empty pages), its pages as they are read.
        next.firstDayKey = firstKey;
        next.days.clear();
        for (int i = 0; i < kDays; ++i) next.days << DayPage::empty(addDaysToKey(firstKey, i));
    }
    next.isLoading = true;
    assign(next);

    DatabaseService& store = store_;
    QList<DayPage> pages;
    std::optional<QString> error;
    try {
        // The holidays kept in the store for the months of the week.
        QMap<QString, QString> holidays;
        const QDate firstDate = calendarDateOfKey(firstKey);
        const QDate lastDate = firstDate.addDays(kDays - 1);
        QList<QDate> months{firstDate};
        // A week touches at most two months, so looking at its first and last dates is enough.
        if (lastDate.month() != firstDate.month()) months << lastDate;
        for (const QDate& month : months) {
            auto reading = store.getHolidaysForMonth(month.year(), month.month());
            const QMap<QString, QString> ofMonth = co_await reading;
            if (!self) co_return;
            holidays.insert(ofMonth);
        }
        for (int i = 0; i < kDays; ++i) {
            const QString key = addDaysToKey(firstKey, i);
            auto reading = store.getDay(key);
            const std::optional<DayPage> stored = co_await reading;
            if (!self) co_return;
            DayPage page = stored ? *stored : DayPage::empty(key);
            // The page's own holiday name comes first, then the one kept in the store, and only
            // then the calculated one.
            if (!page.holidayName) {
                if (holidays.contains(key)) {
                    page.holidayName = holidays.value(key);
                } else {
                    try {
                        page.holidayName = JapaneseHolidays::getHolidayName(dayKeyToDate(key));
                    } catch (const std::exception&) {
                        // A key that is no date has no holiday.
                    }
                }
            }
            pages << page;
        }
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    // Only the newest load may assign. An overtaken one leaves isLoading set, and the newer load
    // clears it.
    if (serial != loadSerial_) co_return;  // a later week was asked for meanwhile
    WeekState done = state_;
    done.isLoading = false;
    done.errorMessage = error;
    // After a failed read the pages already on show stay, and only the message changes.
    if (!error) done.days = pages;
    assign(std::move(done));
    // Has to follow the assignment above, which would otherwise cover the open day's page with the
    // copy read from the store.
    takeShownDay();
}

// A page of a day outside the week matches nothing, and assign() then emits no signal.
void WeekNotifier::showWritten(const DayPage& page) {
    WeekState next = state_;
    for (DayPage& day : next.days) {
        if (day.date == page.date) {
            const std::optional<QString> holiday = day.holidayName;
            day = page;
            if (!day.holidayName) day.holidayName = holiday;
        }
    }
    assign(std::move(next));
}

QCoro::Task<bool> WeekNotifier::writePage(DayPage page, DayPage before) {
    QPointer self(this);
    page.updatedAt = DateTime::nowLocal();
    // The page as the week shows it at once.
    showWritten(page);
    // Through the day controller's write path: queued, kept in memory when the write fails,
    // and sent with the notebook's next sync; an edit that can be undone.
    auto writing = day_.writeOtherDay(page, before);
    const bool written = co_await writing;
    if (!self) co_return false;
    if (!written) {
        WeekState failed = state_;
        // The message is set even when the day controller gives no reason, as an empty string. The
        // edited page stays on show.
        failed.errorMessage = day_.state().saveError.value_or(QString());
        assign(std::move(failed));
    }
    co_return written;
}

QCoro::Task<void> WeekNotifier::updateEntry(QString dayKey, TimelineEntry entry) {
    // The open day belongs to the day controller; its changed page comes back to the week through
    // the watcher set up in the constructor.
    if (shownPage(dayKey)) {
        auto updating = day_.updateTimelineEntry(entry);
        co_await updating;
        co_return;
    }
    const auto at = std::find_if(state_.days.begin(), state_.days.end(), [&](const DayPage& p) { return p.date == dayKey; });
    if (at == state_.days.end()) co_return;
    DayPage page = *at;
    // Removing by id and then appending makes this serve for both changing and adding an entry.
    // moveEntry() relies on that to put a card on a day that does not have it yet.
    page.timelineEntries.removeIf([&](const TimelineEntry& e) { return e.id == entry.id; });
    page.timelineEntries.push_back(entry);
    auto writing = writePage(page, *at);
    co_await writing;
}

QCoro::Task<void> WeekNotifier::deleteEntry(QString dayKey, QString id) {
    if (shownPage(dayKey)) {
        auto deleting = day_.deleteTimelineEntry(id);
        co_await deleting;
        co_return;
    }
    const auto at = std::find_if(state_.days.begin(), state_.days.end(), [&](const DayPage& p) { return p.date == dayKey; });
    if (at == state_.days.end()) co_return;
    DayPage page = *at;
    page.timelineEntries.removeIf([&](const TimelineEntry& e) { return e.id == id; });
    auto writing = writePage(page, *at);
    co_await writing;
}

QCoro::Task<void> WeekNotifier::moveEntry(QString fromKey, QString id, QString toKey, int gridY) {
    QPointer self(this);
    const auto from = std::find_if(state_.days.begin(), state_.days.end(), [&](const DayPage& p) { return p.date == fromKey; });
    const auto to = std::find_if(state_.days.begin(), state_.days.end(), [&](const DayPage& p) { return p.date == toKey; });
    if (from == state_.days.end() || to == state_.days.end()) co_return;
    const auto card = std::find_if(from->timelineEntries.begin(), from->timelineEntries.end(),
                                   [&](const TimelineEntry& e) { return e.id == id; });
    if (card == from->timelineEntries.end()) co_return;
    TimelineEntry moved = *card;
    // The card has to end within the 48 grid rows: with a height of 4, a wanted row of 47 becomes
    // 44, and a negative one becomes 0.
    moved.gridY = qBound(0, gridY, 48 - moved.gridHeight);
    if (fromKey == toKey) {
        // Compared after the clamping, so a card pushed further against the edge causes no write
        // and no undo step.
        if (moved.gridY == card->gridY) co_return;
        auto updating = updateEntry(fromKey, moved);
        co_await updating;
        co_return;
    }
    // A card's times belong to its day: they go along to the new one.
    const int days = daysBetween(fromKey, toKey);
    if (moved.start) moved.start = shiftedByDays(*moved.start, days);
    if (moved.end) moved.end = shiftedByDays(*moved.end, days);
    // The card is added to its new day first, so that a failure never loses it. Both pages'
    // edits are one step of the undo history.
    const DayEditor::Step step(day_.editor());
    // The card is passed as a copy because updateEntry() changes state_, after which the iterators
    // above must not be used. The undo step lives in this coroutine's frame and so stays open
    // across both awaits.
    auto adding = updateEntry(toKey, moved);
    co_await adding;
    if (!self) co_return;
    auto removing = deleteEntry(fromKey, id);
    co_await removing;
}
