/*
 * Builds the calendar by integer arithmetic alone: the weekday of the 1st gives the leading days,
 * the month's length the trailing ones, and each cell's weekday follows from its position.
 */
#include "day/month_grid.h"

#include "models/day_key.h"

namespace {

int daysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month must be 1 to 12, as it indexes the table directly.
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// Sunday 0 .. Saturday 6, by Zeller's congruence on the proleptic Gregorian calendar.
int weekdayOf(int year, int month, int day) {
    // The formula counts January and February as months 13 and 14 of the year before.
    if (month < 3) {
        month += 12;
        year -= 1;
    }
    const int k = year % 100;
    const int j = year / 100;
    // For 1 March 2024 the sum is 146, so h is 6 and the result below is 5, Friday.
    const int h = (day + 13 * (month + 1) / 5 + k + k / 4 + j / 4 + 5 * j) % 7;  // 0 = Saturday
    return (h + 6) % 7;
}

}  // namespace

QString monthGridKey(int year, int month, int day) { return formatDayKey(year, month, day); }

QString MonthGridCell::dayKey() const { return monthGridKey(year, month, day); }

QList<MonthGridCell> monthGridCells(int year, int month) {
    const int lead = weekdayOf(year, month, 1);
    const int n = daysInMonth(year, month);
    const int prevYear = month == 1 ? year - 1 : year;
    const int prevMonth = month == 1 ? 12 : month - 1;
    const int nextYear = month == 12 ? year + 1 : year;
    const int nextMonth = month == 12 ? 1 : month + 1;
    const int p = daysInMonth(prevYear, prevMonth);
    // March 2024 has lead 5 and 31 days: 36 % 7 is 1, so 6 days follow. The outer modulo turns 7
    // into 0 for full weeks.
    const int trail = (7 - (lead + n) % 7) % 7;

    QList<MonthGridCell> cells;
    cells.reserve(lead + n + trail);
    for (int d = p - lead + 1; d <= p; ++d) cells.append({prevYear, prevMonth, d, false, 0});
    for (int d = 1; d <= n; ++d) cells.append({year, month, d, true, 0});
    for (int d = 1; d <= trail; ++d) cells.append({nextYear, nextMonth, d, false, 0});
    for (int i = 0; i < cells.size(); ++i) cells[i].weekday = i % 7;
    return cells;
}
