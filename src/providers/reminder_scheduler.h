#pragma once

#include "models/day_page.h"
#include "providers/desktop_notifier.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class SettingsNotifier;

// Reminds of today's cards with a start time, in every notebook, while the program runs.
//
// The reminder of a card appears at its start less the lead time of the setting (none while
// the setting is off). The pages of today and of tomorrow are read from every notebook's
// store, so that a card early tomorrow whose lead reaches back before midnight (00:15, 30
// minutes before) is reminded of this evening (23:45). Only reminders due after the program
// started are shown: those missed while it was closed are not replayed. The clock is looked
// at least every kMaxWaitMs, so a reminder whose time passed while the computer slept is
// shown on waking when it is at most kLateGraceMinutes late, and dropped otherwise. When the
// day changes, the new day's pages are read. Each reminder is shown once.
class ReminderScheduler : public QObject {
    Q_OBJECT

public:
    // The stored page of a day (by day key) in a notebook's database (by dbName).
    using PageReader = std::function<QCoro::Task<std::optional<DayPage>>(QString dbName, QString dayKey)>;

    static constexpr qint64 kMaxWaitMs = 60 * 1000;
    static constexpr int kLateGraceMinutes = 5;

    ReminderScheduler(SettingsNotifier& settings, PageReader readPage, std::unique_ptr<ReminderClock> clock,
                      std::unique_ptr<DesktopNotifier> notifier, QObject* parent = nullptr);
    ~ReminderScheduler() override;

    // Reads the pages again and schedules anew. Runs by itself when the settings change;
    // a read asked for while one runs is made once that one has ended.
    void reschedule();
    // The page the day controller shows, as edited, which may not be in the store yet: it
    // stands for that notebook's day in place of the stored page. Reschedules when the
    // page's cards differ from the last one given.
    void showPage(const QString& dbName, const DayPage& page);

    // The reminders still to come, soonest first.
    const QList<Reminder>& pending() const { return pending_; }
    bool isReading() const { return reading_; }
    ReminderClock& clock() { return *clock_; }
    DesktopNotifier& notifier() { return *notifier_; }

Q_SIGNALS:
    // A read of the pages has ended and the reminders are scheduled by it.
    void scheduled();
    // A click on a reminder asks for the card on its day's page.
    void openRequested(const QString& notebookId, const QString& dayKey, const QString& cardId);

private:
    QCoro::Task<void> readPages();
    // Shows what is due, drops what is too late, and sets the next wake-up.
    void check();
    void arm();

    SettingsNotifier& settings_;
    PageReader readPage_;
    std::unique_ptr<ReminderClock> clock_;
    std::unique_ptr<DesktopNotifier> notifier_;

    QList<Reminder> pending_;
    QHash<QString, DateTime> shown_;  // reminders shown (or dropped as too late): key -> due
    DateTime lastCheck_;    // reminders due by then are past
    QString scannedDay_;    // the day key the pending reminders were read for
    std::optional<QString> shownDbName_;
    std::optional<DayPage> shownPage_;
    bool reading_ = false;
    bool readAgain_ = false;
};
