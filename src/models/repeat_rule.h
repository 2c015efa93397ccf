#pragma once

#include "models/day_page.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

// How a card is copied to later days: the days a rule picks after the card's own day, within
// a year of it.
enum class RepeatFrequency { daily, weekdays, weekly, everyTwoWeeks, monthly };

struct RepeatRule {
    RepeatFrequency frequency = RepeatFrequency::daily;
    // Weekly and every two weeks: the weekdays, 1 (Monday) … 7 (Sunday); none stands for the
    // first day's own weekday. Every two weeks counts weeks from the Monday of the first day.
    QList<int> weekdays;
    // The last day that may get a copy, or the number of copies; with neither, every day the
    // rule picks up to the limit.
    std::optional<QDate> until;
    std::optional<int> count;

    bool operator==(const RepeatRule&) const = default;

    // The rule as stored on this computer (compact JSON) and read back; reading throws
    // std::runtime_error on text that is no rule.
    QByteArray toJsonText() const;
    static RepeatRule fromJsonText(const QByteArray& text);
};

struct RepeatPlan {
    QList<QDate> days;      // the days that get a copy, in date order; never the first day
    int skippedMonths = 0;  // monthly: the months passed over that have no such date
    bool capped = false;    // the end asked for lay beyond the limit: the days stop at it
};

namespace repeat_rules {

// The last day a copy may lie on: one year after the first day (Feb 28 after a Feb 29).
QDate limitOf(const QDate& first);
RepeatPlan plan(const QDate& first, const RepeatRule& rule);

}  // namespace repeat_rules

// A card copied to days by a rule, as this computer remembers it: every copy's day and card as
// it was copied (the first card among them), in date order.
struct RepeatCopy {
    QString dayKey;
    TimelineEntry card;
    bool operator==(const RepeatCopy&) const = default;
};

// Whether two cards are alike as stored: the same JSON form (no note and an empty one are alike).
bool sameStoredCard(const TimelineEntry& a, const TimelineEntry& b);

struct RepeatSeries {
    QString id;
    RepeatRule rule;
    QList<RepeatCopy> copies;
    bool operator==(const RepeatSeries&) const = default;

    // The copy of that card; null when it is not one of them.
    const RepeatCopy* copyOf(const QString& cardId) const;
};
