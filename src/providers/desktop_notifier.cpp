/*
 * Builds a reminder's identity text and runs the reminder clock on one single-shot QTimer, whose
 * timeout becomes woke().
 */
#include "providers/desktop_notifier.h"

#include <QTimer>

#include <algorithm>

QString Reminder::key() const {
    return notebookId + u'/' + dayKey + u'/' + cardId + u'@' + QString::number(due.microsecondsSinceEpoch());
}

DesktopNotifier::~DesktopNotifier() = default;

ReminderClock::~ReminderClock() = default;

SystemReminderClock::SystemReminderClock(QObject* parent) : ReminderClock(parent), timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &ReminderClock::woke);
}

SystemReminderClock::~SystemReminderClock() = default;

DateTime SystemReminderClock::now() const { return DateTime::nowLocal(); }

// Waits are cut to one day, which fits the timer's int: 90000000 ms becomes 86400000, so woke()
// can come early.
void SystemReminderClock::wakeIn(qint64 ms) { timer_->start(int(std::clamp<qint64>(ms, 0, 24 * 3600 * 1000))); }

void SystemReminderClock::stop() { timer_->stop(); }
