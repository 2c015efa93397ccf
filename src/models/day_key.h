#pragma once

#include "models/date_time.h"

#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>

// Day keys name a calendar day ("2024-05-03"): the key of a page, a queued change, a holiday
// and a search hit. Every part of the program writes and reads them through these functions.

struct DayKeyFields {
    int year = 0;
    int month = 0;
    int day = 0;
};

// The key of a calendar day: the year in at least four digits ("-" before a year before 1),
// the month and the day in two.
QString formatDayKey(int64_t year, int month, int day);
QString dayKeyOfDate(QDate date);
// The day key (YYYY-MM-DD) of a date-time, taken in the date-time's own zone.
QString dateToKey(const DateTime& dateTime);
// True for a well-formed day key of a real date: a year of four or more digits, "-", the
// month in two digits, "-", the day in two digits ("2024-05-03").
bool isDayKey(const QString& key);
// The numbers of a day key, read leniently: the pieces split at "-" must be integers
// (2024-3-5 reads); the date need not exist. Nothing when a piece is not a number.
std::optional<DayKeyFields> dayKeyFields(const QString& key);
// Local midnight of a day key read as dayKeyFields does.
// Throws std::invalid_argument otherwise. A day that the local zone skipped has no midnight:
// its value lies on the following day, so a key must never be made back from it.
DateTime dayKeyToDate(const QString& key);
// The key of the calendar day that lies `days` days after (before, when negative) the key's
// day, however long those days are in local time. Throws like dayKeyToDate.
QString addDaysToKey(const QString& key, int days);
// The calendar date of a day key, read without local time (so a day that the zone skipped
// keeps its own date); an invalid QDate when the key does not read.
QDate calendarDateOfKey(const QString& key);
