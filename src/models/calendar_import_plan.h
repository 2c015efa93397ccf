#pragma once

#include "models/day_page.h"

#include <QList>
#include <QMap>
#include <QString>

// What reading a calendar file into a notebook would do: the cards each day gets, and the
// events left out and why. Made before anything is written, so that it can be shown first.
struct CalendarImportPlan {
    enum class SkipReason { outsideRange, alreadyThere, beyondLimit, noStart, cancelled };
    struct Skipped {
        QString title;
        QString dayKey;  // empty when the event has none
        SkipReason reason;
        int count = 1;
    };

    QMap<QString, QList<TimelineEntry>> cardsByDay;  // what is added, by day key
    QList<Skipped> skipped;
    int cardCount() const;
};
