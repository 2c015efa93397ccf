#pragma once

#include "models/date_time.h"
#include "models/holiday_set.h"

#include <QString>
#include <optional>

// Japanese public holidays by local calculation (no network). The holiday service's answer,
// fetched elsewhere, overrides these names; one-off changes of particular years come only
// from there.
//
// Keys are the year in decimal without padding, "-", month and day in two digits each; for
// the years 1000 to 9999 they are the same as day keys.
class JapaneseHolidays {
public:
    // The holidays of one year, in this order of insertion: fixed dates, Mondays, equinoxes,
    // days between two holidays ("国民の休日"), substitute holidays ("振替休日").
    static HolidaySet getHolidaysForYear(int year);
    // The holiday name of the date's local calendar day, or none.
    static std::optional<QString> getHolidayName(const DateTime& date);

    // The key of a date-time's calendar day, taken in its own zone.
    static QString _dateToKey(const DateTime& date);
    // The key of the n-th Monday of a month (n from 1).
    static QString _nthWeekdayDate(int year, int month, int n);
};
