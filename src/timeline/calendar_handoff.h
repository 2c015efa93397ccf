#pragma once

#include "models/date_time.h"

#include <QString>
#include <QUrl>
#include <optional>

// The web calendar's "new event" address for a card: title, times (or the whole page day),
// note and target calendar as a form-encoded query, opened in the user's browser.
struct CalendarHandoff {
    static constexpr auto kHost = "calendar.google.com";

    QString title;                  // trimmed
    QString note;                   // trimmed; left out when empty
    std::optional<DateTime> start;  // none: an all-day event on the page date
    std::optional<DateTime> end;    // none with a start: one hour after the start
    DateTime pageDate;
    std::optional<QString> calendarId;  // none or empty: the user's default calendar

    // The "dates" value: local times as YYYYMMDDTHHMMSS, or for all day the page date and
    // the next calendar day as YYYYMMDD, joined by "/".
    QString dates() const;
    QUrl url() const;
};

// application/x-www-form-urlencoded: UTF-8, letters, digits and "-._~" kept, a space as "+",
// everything else as %XX.
QByteArray formEncode(const QString& value);
