#pragma once

// The cells of a month calendar, Sunday first: the last days of the previous month up to
// the 1st, the days of the month, then the first days of the next month up to a full week.
// 28, 35 or 42 cells.

#include <QList>
#include <QString>

struct MonthGridCell {
    int year = 0;
    int month = 0;  // 1..12
    int day = 0;
    bool inMonth = false;
    int weekday = 0;  // Sunday 0 .. Saturday 6

    QString dayKey() const;  // yyyy-MM-dd
    bool operator==(const MonthGridCell&) const = default;
};

QList<MonthGridCell> monthGridCells(int year, int month);

// The day key with four, two and two digits.
QString monthGridKey(int year, int month, int day);
