#pragma once

#include "models/calendar_import_plan.h"
#include "models/date_time.h"
#include "models/day_page.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

// The events of a calendar file as timeline cards. An event lands on the local date of its
// start, in the half-hour rows of its times and the next free columns of that day's grid.
// An event of a whole day (DATE values) or longer than a day becomes an all-day card: from
// midnight of its first day to midnight after its last. Recurring events are expanded over
// the chosen range or, without one, over the span of the file's events, at most kLimit
// occurrences each; dates in EXDATE are left out and a RECURRENCE-ID replaces its occurrence.
// The card's id carries the event's UID (and the occurrence), so that reading the same file
// again adds nothing twice. Alarms and other components are ignored.
class IcsImport {
public:
    static constexpr int kLimit = 500;  // occurrences of one recurring event

    struct Event {
        QString cardId;
        QString title;
        QString note;
        DateTime start;  // local
        DateTime end;    // local
        bool allDay = false;
        std::optional<QString> color;  // "#RRGGBB"
        QString dayKey() const { return dateToKey(start); }
    };

    using SkipReason = CalendarImportPlan::SkipReason;
    using Skipped = CalendarImportPlan::Skipped;

    struct Events {
        QList<Event> events;  // in start order
        QList<Skipped> skipped;
        QString from, to;     // the span considered (day keys)
    };

    // Reads the file and expands it within [from, to] (each end optional). Throws
    // std::runtime_error when the bytes are not a calendar.
    static Events read(const QByteArray& file, std::optional<QString> from = std::nullopt,
                       std::optional<QString> to = std::nullopt);

    using Plan = CalendarImportPlan;
    // The cards to add, placed on the grid of each day beside the cards it holds already
    // (`existing`, by day key); events whose card is on its day already are skipped.
    static Plan plan(const Events& events, const QHash<QString, DayPage>& existing, CategoryType category);
};
