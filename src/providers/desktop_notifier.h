#pragma once

#include "models/date_time.h"

#include <QMetaType>
#include <QObject>
#include <QString>

// One reminder of a card: what a notification may show (the card's title and start time,
// never its note) and where a click leads (the card on its day's page).
struct Reminder {
    QString notebookId;
    QString dbName;
    QString dayKey;  // the page the card lies on
    QString cardId;
    // The card's title; empty when it is still in encrypted form (written under another key),
    // which titleHidden then says.
    QString title;
    bool titleHidden = false;
    DateTime start;  // the card's start time (local)
    DateTime due;    // when the reminder appears: the start less the lead time

    // Names one reminder of one card at one moment.
    QString key() const;
    bool operator==(const Reminder&) const = default;
};
Q_DECLARE_METATYPE(Reminder)

// Shows reminders on the desktop. Implementations compose the texts; a click on a shown
// notification is reported through activated().
class DesktopNotifier : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~DesktopNotifier() override;

    virtual void show(const Reminder& reminder) = 0;

Q_SIGNALS:
    // The user clicked the notification of that reminder.
    void activated(const Reminder& reminder);
};

// The clock of the reminders: the time now and one wake-up at a time.
class ReminderClock : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~ReminderClock() override;

    virtual DateTime now() const = 0;
    // Wakes once after `ms` milliseconds (at once for 0 or less), replacing an earlier wake-up.
    virtual void wakeIn(qint64 ms) = 0;
    virtual void stop() = 0;

Q_SIGNALS:
    void woke();
};

// The system's clock and a precise single-shot timer.
class SystemReminderClock : public ReminderClock {
    Q_OBJECT

public:
    explicit SystemReminderClock(QObject* parent = nullptr);
    ~SystemReminderClock() override;

    DateTime now() const override;
    void wakeIn(qint64 ms) override;
    void stop() override;

private:
    class QTimer* timer_;
};
