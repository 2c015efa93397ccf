#pragma once

#include "models/date_time.h"
#include "models/day_page.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A set of day pages as one calendar file (iCalendar, UTF-8):
// - every card with a start and an end is an event: title as summary, note as description,
//   category, colour (as the nearest colour name), times in the local zone described by a
//   VTIMEZONE; a card from midnight to a later midnight is an all-day event with DATE values.
//   Its UID is made of the card's id and the day, so a calendar that reads the file twice
//   updates the event instead of adding it again;
// - every to-do a task due on its day (completed when done);
// - a day's notes a journal entry of that day.
// Cards without a start or an end have no place in a calendar: they are left out and counted.
class IcsExport {
public:
    struct Options {
        QString personal = QStringLiteral("Personal");  // the category names as the user reads them
        QString business = QStringLiteral("Business");
        QByteArray zoneId;  // the local zone's id; empty: the system's
        DateTime now = DateTime::nowUtc();
    };
    struct Result {
        QByteArray text;
        int events = 0;
        int todos = 0;
        int journals = 0;
        int skippedUntimed = 0;
    };

    static Result build(const QList<DayPage>& days, const Options& options);

    // The nearest colour name of CSS (what a calendar's COLOR takes) for a "#RRGGBB" text;
    // empty when the text is no colour.
    static QString cssColorName(const QString& hex);
    // The UID of a card's event on a day.
    static QString eventUid(const QString& cardId, const QString& dayKey);
};
