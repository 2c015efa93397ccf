/*
 * Copies a card to the days a repeat rule picks, and later edits or deletes a card together with
 * its following copies. Page changes are handed to the day editor as a function from old page to
 * new page, while the store keeps the series with its cards as they were copied. Both later
 * operations first ask following(), which compares those recorded cards with the pages, and
 * compare again when the page is changed. The controller may be gone after a wait, so the
 * coroutines watch it through a QPointer and end early without touching its members.
 */
#include "providers/repeat_cards.h"

#include "providers/day_editor.h"
#include "services/store/database_service.h"

#include <QDebug>
#include <QHash>
#include <QPointer>
#include <QUuid>

namespace {

// Counts an operation while its coroutine runs.
struct Running {
    // Holds a share of the counter instead of a reference to the controller, so the count can
    // still be lowered when the coroutine ends after the controller has gone.
    explicit Running(std::shared_ptr<int> count) : count_(std::move(count)) { ++*count_; }
    ~Running() { --*count_; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    std::shared_ptr<int> count_;
};

QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

const TimelineEntry* cardOn(const DayPage& page, const QString& id) {
    for (const TimelineEntry& e : page.timelineEntries) {
        if (e.id == id) return &e;
    }
    return nullptr;
}

}  // namespace

RepeatCards::RepeatCards(DatabaseService& store, DayEditor& editor, QObject* parent)
    : QObject(parent), store_(store), editor_(editor) {
    // The ids follow the notebook the day controller shows.
    connect(&editor_, &DayEditor::stateChanged, this, [this] {
        // The signal also comes for changes within one notebook, hence the comparison. A switch
        // during a read is caught by the next signal, because readFrom_ then names the store that
        // read began with.
        if (!reading_ && readFrom_ != store_.currentDbName()) tasks_.run(refresh(), "refreshRepeatedCards");
    });
    tasks_.run(refresh(), "refreshRepeatedCards");
}

QCoro::Task<void> RepeatCards::refresh() {
    QPointer self(this);
    const Running running(running_);
    // Only the latest read is taken: an earlier one may have begun before a series changed.
    const quint64 serial = ++refreshSerial_;
    reading_ = true;
    // Taken before the wait, since the current notebook may be another one afterwards.
    const QString from = store_.currentDbName();
    QSet<QString> ids;
    try {
        auto reading = store_.repeatedCardIds();
        ids = co_await reading;
    } catch (const std::exception& e) {
        qDebug().noquote() << "The repeated cards could not be read:" << e.what();
    }
    // An outdated read leaves reading_ set, because the newer read still runs and clears it
    // itself.
    if (!self || serial != refreshSerial_) co_return;
    reading_ = false;
    // Also reached after a failed read: the ids are then empty, and the store counts as read, so
    // stateChanged does not try it again and again.
    readFrom_ = from;
    repeatedIds_ = std::move(ids);
    Q_EMIT changed();
}

QCoro::Task<RepeatCards::Result> RepeatCards::repeat(QString dayKey, TimelineEntry card, RepeatRule rule,
                                                     Placement placement) {
    QPointer self(this);
    const Running running(running_);
    Result result;
    const RepeatPlan plan = repeat_rules::plan(calendarDateOfKey(dayKey), rule);
    // A rule that picks no days ends here with nothing changed and written false.
    if (plan.days.isEmpty()) co_return result;
    // Taken before the pages are written, so the series is saved under the binding that was
    // current when the copying began.
    const DatabaseBinding binding = store_.bindCurrent();
    QStringList keys;
    QHash<QString, QString> newIds;
    for (const QDate& day : plan.days) {
        const QString key = dayKeyOfDate(day);
        keys << key;
        // Ids are fixed before the edit, so a day's copy has the same id, and one entry in made,
        // however often change() is run on its page.
        newIds.insert(key, newUuid());
    }
    RepeatSeries series;
    series.id = newUuid();
    series.rule = rule;
    // The source card is the first member of its own series; following() could not find it there
    // otherwise.
    series.copies.push_back({dayKey, card});
    QHash<QString, TimelineEntry> made;
    auto change = [&](const DayPage& page) {
        DayPage next = page;
        const TimelineEntry copy = placement.copyTo(card, dayKey, page.date, page.timelineEntries, newIds.value(page.date));
        made.insert(page.date, copy);
        next.timelineEntries.push_back(copy);
        return next;
    };
    auto writing = editor_.editDays(keys, change);
    result.written = co_await writing;
    if (!self) co_return result;
    // Goes by keys because a hash has no order, and skips days for which change() made no copy.
    for (const QString& key : keys) {
        if (made.contains(key)) series.copies.push_back({key, made.value(key)});
    }
    result.changed = int(made.size());
    // Remembered even when the pages wait in memory: they are written with the next edit.
    if (!made.isEmpty()) {
        // A failed save is only logged: the copies on the pages stand, and the result still
        // reports them.
        try {
            auto saving = store_.saveRepeatSeries(binding, series);
            co_await saving;
        } catch (const std::exception& e) {
            qDebug().noquote() << "The repeat series could not be remembered:" << e.what();
        }
        if (!self) co_return result;
        auto reading = refresh();
        co_await reading;
    }
    co_return result;
}

// Gives nothing for a card outside a series. Errors of the store or the editor are not caught
// here; they reach the caller, in editFollowing() and deleteFollowing() before a page is changed.
QCoro::Task<std::optional<RepeatCards::Following>> RepeatCards::following(QString cardId) {
    QPointer self(this);
    const Running running(running_);
    auto finding = store_.repeatSeriesOf(cardId);
    const std::optional<RepeatSeries> series = co_await finding;
    if (!self || !series) co_return std::nullopt;
    const RepeatCopy* own = series->copyOf(cardId);
    if (!own) co_return std::nullopt;
    QStringList keys;
    QList<RepeatCopy> later;
    for (const RepeatCopy& c : series->copies) {
        // Relies on day keys sorting as text in date order. For copies on the 3rd, 10th, 17th and
        // 24th, asking from the 10th keeps the 17th and 24th.
        if (c.card.id == cardId || c.dayKey < own->dayKey) continue;
        later << c;
        if (!keys.contains(c.dayKey)) keys << c.dayKey;
    }
    auto reading = editor_.pagesOf(keys);
    const QMap<QString, DayPage> pages = co_await reading;
    if (!self) co_return std::nullopt;
    Following out;
    out.series = *series;
    // The card itself is not compared with its record, and it must come first: editFollowing()
    // takes the starting day from the first target.
    out.targets << *own;
    for (const RepeatCopy& c : later) {
        const TimelineEntry* now = cardOn(pages.value(c.dayKey), c.card.id);
        if (!now) continue;  // deleted since: nothing to act on
        // Of four later copies with one deleted and one altered, two become targets and skipped is
        // 1.
        if (sameStoredCard(*now, c.card)) {
            out.targets << c;
        } else {
            ++out.skipped;
        }
    }
    co_return out;
}

QCoro::Task<RepeatCards::Result> RepeatCards::editFollowing(TimelineEntry edited, Placement placement) {
    QPointer self(this);
    const Running running(running_);
    Result result;
    auto finding = following(edited.id);
    const std::optional<Following> plan = co_await finding;
    if (!self || !plan) co_return result;
    const DatabaseBinding binding = store_.bindCurrent();
    const QString fromKey = plan->targets.first().dayKey;
    QHash<QString, TimelineEntry> wanted;  // by card id: the card it becomes
    QList<RepeatCopy> asCopied;
    QStringList keys;
    for (const RepeatCopy& c : plan->targets) {
        TimelineEntry next = c.card.id == edited.id ? edited : placement.moveTo(edited, fromKey, c.dayKey);
        // The new card derives from the edited one, so the copy's own id is put back; it is what
        // finds the copy on its page.
        next.id = c.card.id;
        wanted.insert(next.id, next);
        asCopied.push_back({c.dayKey, next});
        if (!keys.contains(c.dayKey)) keys << c.dayKey;
    }
    // Only cards still as they were copied change; the card itself always does.
    QHash<QString, TimelineEntry> expected;
    for (const RepeatCopy& c : plan->targets) expected.insert(c.card.id, c.card);
    int changed = 0;
    auto change = [&](const DayPage& page) {
        DayPage next = page;
        for (TimelineEntry& e : next.timelineEntries) {
            if (!wanted.contains(e.id)) continue;
            // Compared again here because the user may have changed a copy since following() read
            // the pages.
            if (e.id != edited.id && !sameStoredCard(e, expected.value(e.id))) continue;
            e = wanted.value(e.id);
            ++changed;
        }
        return next;
    };
    auto writing = editor_.editDays(keys, change);
    result.written = co_await writing;
    if (!self) co_return result;
    result.changed = changed;
    result.skipped = plan->skipped;
    try {
        // The record must take the new form of the cards. Measured against the old one, the copies
        // just edited would count as changed by hand next time.
        auto saving = store_.replaceRepeatCopies(binding, plan->series.id, asCopied);
        co_await saving;
    } catch (const std::exception& e) {
        qDebug().noquote() << "The repeat series could not be updated:" << e.what();
    }
    // The ids are the same as before, so no refresh() is needed.
    co_return result;
}

QCoro::Task<RepeatCards::Result> RepeatCards::deleteFollowing(QString cardId) {
    QPointer self(this);
    const Running running(running_);
    Result result;
    auto finding = following(cardId);
    const std::optional<Following> plan = co_await finding;
    if (!self || !plan) co_return result;
    const DatabaseBinding binding = store_.bindCurrent();
    QHash<QString, TimelineEntry> expected;
    QStringList keys;
    QStringList ids;
    for (const RepeatCopy& c : plan->targets) {
        expected.insert(c.card.id, c.card);
        ids << c.card.id;
        if (!keys.contains(c.dayKey)) keys << c.dayKey;
    }
    int removed = 0;
    auto change = [&](const DayPage& page) {
        DayPage next = page;
        removed += int(next.timelineEntries.removeIf([&](const TimelineEntry& e) {
            // The id is looked up first, since value() would give a default card for an unknown
            // one. The card asked for goes even if it was changed.
            return expected.contains(e.id) && (e.id == cardId || sameStoredCard(e, expected.value(e.id)));
        }));
        return next;
    };
    auto writing = editor_.editDays(keys, change);
    result.written = co_await writing;
    if (!self) co_return result;
    result.changed = removed;
    result.skipped = plan->skipped;
    try {
        // Names only the targets: earlier copies and the skipped ones are not among the ids.
        auto removing = store_.removeRepeatCopies(binding, plan->series.id, ids);
        co_await removing;
    } catch (const std::exception& e) {
        qDebug().noquote() << "The repeat series could not be updated:" << e.what();
    }
    if (!self) co_return result;
    auto reading = refresh();
    co_await reading;
    co_return result;
}
