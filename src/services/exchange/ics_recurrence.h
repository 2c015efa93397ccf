#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// A recurrence rule of a calendar event (FREQ DAILY to YEARLY with INTERVAL, COUNT, UNTIL,
// BYDAY with or without an ordinal, BYMONTHDAY and BYMONTH) and the starts it gives.
struct IcsRecurrence {
    enum class Frequency { daily, weekly, monthly, yearly };

    Frequency frequency = Frequency::daily;
    int interval = 1;
    std::optional<int> count;
    std::optional<QDateTime> until;       // an instant
    std::optional<QDate> untilDate;       // UNTIL given as a date
    QList<std::pair<int, int>> byDay;     // (ordinal, 0 for every; weekday 1 = Monday .. 7)
    QList<int> byMonthDay;                // 1..31 or -31..-1 from the month's end
    QList<int> byMonth;                   // 1..12
    int weekStart = 1;

    // Nothing for a rule this reader does not understand (it is then read as one event).
    static std::optional<IcsRecurrence> parse(const QString& value);

    // The starts from `start` on (start itself first, when the rule gives it), keeping the
    // wall-clock time in start's zone, up to the rule's end and no later than lastDate, at
    // most limit of them; truncated tells whether the limit cut the list short.
    QList<QDateTime> starts(const QDateTime& start, QDate lastDate, int limit, bool& truncated) const;
};
