/*
 * Turns the timed cards of today's and tomorrow's pages into desktop notifications. A read
 * collects reminders into a sorted pending list, check() takes from it what has come due, and
 * arm() sets the clock for the next wake-up, which leads back to check(). While reading_ is set,
 * further requests for a read are folded into readAgain_ and check() does nothing, so the list is
 * worked on only between reads. lastCheck_ and shown_ carry over from one read to the next and
 * keep a reminder from appearing again when its page is read anew.
 */
#include "providers/reminder_scheduler.h"

#include "models/day_key.h"
#include "models/day_page.h"
#include "providers/settings_notifier.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>

namespace {
constexpr int64_t kMicrosPerMinute = int64_t(60) * 1000 * 1000;

// Local midnight at the start of the day after `now`'s local day.
DateTime nextMidnight(const DateTime& now) { return dayKeyToDate(addDaysToKey(dateToKey(now.toLocal()), 1)); }
}  // namespace

// lastCheck_ starts at the present, which is what keeps reminders due before the start from being
// replayed. It is taken from clock_, so clock_ must stay declared before it.
ReminderScheduler::ReminderScheduler(SettingsNotifier& settings, PageReader readPage,
                                     std::unique_ptr<ReminderClock> clock, std::unique_ptr<DesktopNotifier> notifier,
                                     QObject* parent)
    : QObject(parent),
      settings_(settings),
      readPage_(std::move(readPage)),
      clock_(std::move(clock)),
      notifier_(std::move(notifier)),
      lastCheck_(clock_->now()) {
    connect(clock_.get(), &ReminderClock::woke, this, &ReminderScheduler::check);
    connect(&settings_, &SettingsNotifier::stateChanged, this, &ReminderScheduler::reschedule);
    connect(notifier_.get(), &DesktopNotifier::activated, this, [this](const Reminder& reminder) {
        Q_EMIT openRequested(reminder.notebookId, reminder.dayKey, reminder.cardId);
    });
    reschedule();
}

ReminderScheduler::~ReminderScheduler() = default;

void ReminderScheduler::reschedule() {
    if (reading_) {
        readAgain_ = true;
        return;
    }
    // Set before the call: readPages() runs at once up to its first real wait and clears the flag
    // at its end, which may come before the call returns.
    reading_ = true;
    readPages();
}

void ReminderScheduler::showPage(const QString& dbName, const DayPage& page) {
    // Only the notebook, the date and the cards count; a page that differs elsewhere starts no
    // read.
    if (shownDbName_ == dbName && shownPage_ && shownPage_->date == page.date &&
        shownPage_->timelineEntries == page.timelineEntries) {
        return;
    }
    shownDbName_ = dbName;
    shownPage_ = page;
    reschedule();
}

QCoro::Task<void> ReminderScheduler::readPages() {
    QPointer self(this);
    QList<Reminder> found;
    QString today;
    do {
        // Cleared at the start of a pass, so a request made during its waits brings another pass,
        // with settings, time and days taken afresh.
        readAgain_ = false;
        found.clear();
        const SettingsState settings = settings_.state();
        const DateTime now = clock_->now();
        today = dateToKey(now.toLocal());
        const QString tomorrow = addDaysToKey(today, 1);
        const DateTime midnight = dayKeyToDate(tomorrow);
        const QStringList days{today, tomorrow};
        // With reminders off or the settings not loaded, the list stays empty; the steps after the
        // loop still run and drop what was pending.
        if (!settings.reminderLeadMinutes || !settings.isLoaded) break;
        const int64_t lead = int64_t(*settings.reminderLeadMinutes) * kMicrosPerMinute;
        const QList<NotebookProfile> notebooks =
            settings.profiles.isEmpty() ? QList<NotebookProfile>{SettingsState::fallbackProfile()} : settings.profiles;
        QSet<QString> readDbNames;
        for (const NotebookProfile& notebook : notebooks) {
            // Profiles may share a database. It is read once, and its reminders carry the id of
            // the first such profile.
            if (readDbNames.contains(notebook.dbName)) continue;
            readDbNames.insert(notebook.dbName);
            for (const QString& dayKey : days) {
                std::optional<DayPage> page;
                if (shownDbName_ == notebook.dbName && shownPage_ && shownPage_->date == dayKey) {
                    page = shownPage_;
                } else {
                    try {
                        auto reading = readPage_(notebook.dbName, dayKey);
                        page = co_await reading;
                    } catch (const std::exception& e) {
                        qDebug().noquote() << "Reminders: a page of" << notebook.dbName
                                           << "could not be read:" << QString::fromUtf8(e.what());
                    }
                    // Checked after success and failure alike, before a member is touched: the
                    // scheduler may have gone during the wait.
                    if (!self) co_return;
                    if (shownDbName_ == notebook.dbName && shownPage_ && shownPage_->date == dayKey) {
                        page = shownPage_;  // given while the store was read
                    }
                }
                if (!page) continue;
                for (const TimelineEntry& entry : page->timelineEntries) {
                    if (!entry.start) continue;
                    Reminder reminder;
                    reminder.notebookId = notebook.id;
                    reminder.dbName = notebook.dbName;
                    reminder.dayKey = dayKey;
                    reminder.cardId = entry.id;
                    reminder.titleHidden = isEncrypted(entry.title);
                    if (!reminder.titleHidden) reminder.title = entry.title;
                    reminder.start = entry.start->toLocal();
                    // With a lead of 15 minutes, a card at 00:10 tomorrow is due at 23:55 today
                    // and kept; one at 00:20 is due at 00:05 and left for tomorrow's read.
                    reminder.due = reminder.start.addMicroseconds(-lead);
                    // Tomorrow's page gives only what is due before midnight; the rest is read
                    // when tomorrow has come.
                    if (dayKey == tomorrow && !reminder.due.isBefore(midnight)) continue;
                    found.append(reminder);
                }
            }
        }
    } while (readAgain_);
    // arm() looks only at the first pending reminder, so the order by due time must hold.
    std::stable_sort(found.begin(), found.end(),
                     [](const Reminder& a, const Reminder& b) { return a.due.isBefore(b.due); });
    pending_ = found;
    if (today != scannedDay_) {
        // What was shown before yesterday cannot come again (unless the clock is set back by
        // more than a day).
        const DateTime dayBefore = lastCheck_.addMicroseconds(-24 * 60 * kMicrosPerMinute);
        shown_.removeIf([&](const auto& shown) { return shown.value().isBefore(dayBefore); });
    }
    scannedDay_ = today;
    // Cleared before check(), which would otherwise return at once and leave the clock unset. If
    // midnight passed during the read, check() starts another.
    reading_ = false;
    check();
    Q_EMIT scheduled();
}

void ReminderScheduler::check() {
    if (reading_) return;  // the read checks when it ends
    const DateTime now = clock_->now();
    if (!scannedDay_.isEmpty() && dateToKey(now.toLocal()) != scannedDay_) {
        // lastCheck_ is not moved here, so a reminder due at 23:58 for a card at 00:10, slept
        // through until 00:01, is still found by the new read.
        reschedule();  // a new day: its pages are read
        return;
    }
    const int64_t grace = int64_t(kLateGraceMinutes) * kMicrosPerMinute;
    QList<Reminder> due;
    QList<Reminder> later;
    for (const Reminder& reminder : std::as_const(pending_)) {
        const QString key = reminder.key();
        // What counts is a due time after lastCheck_ and not after now. Checked at 10:00 and then
        // at 10:07, a reminder of 10:03 is shown, while one of 10:01 is six minutes late and
        // dropped.
        if (shown_.contains(key) || !reminder.due.isAfter(lastCheck_)) continue;
        if (reminder.due.isAfter(now)) {
            later.append(reminder);
            continue;
        }
        shown_.insert(key, reminder.due);
        // Later than that, the computer was asleep at the time: the moment has passed.
        if (now.microsecondsSinceEpoch() - reminder.due.microsecondsSinceEpoch() <= grace) due.append(reminder);
    }
    pending_ = later;
    lastCheck_ = now;
    arm();
    // Shown last, from a local list, so that whatever a notification sets off finds the pending
    // list and the wake-up already settled.
    for (const Reminder& reminder : std::as_const(due)) notifier_->show(reminder);
}

void ReminderScheduler::arm() {
    if (!settings_.state().reminderLeadMinutes) {
        clock_->stop();
        return;
    }
    const DateTime now = clock_->now();
    DateTime next = nextMidnight(now);
    if (!pending_.isEmpty() && pending_.first().due.isBefore(next)) next = pending_.first().due;
    const int64_t waitUs = next.microsecondsSinceEpoch() - now.microsecondsSinceEpoch();
    // Rounded up so the clock does not wake just before the due time: 1500 microseconds become 2
    // ms. A wait of three hours is cut to kMaxWaitMs; check() then finds nothing due and arms
    // again.
    clock_->wakeIn(std::clamp<int64_t>((waitUs + 999) / 1000, 0, kMaxWaitMs));
}
