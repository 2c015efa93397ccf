/*
 * Converts between date-times, wall minutes of a page's day and grid rows, keeping no state. The
 * dialog goes from times to rows with rowsFor; a moved or resized card goes from rows back to
 * times with followPlacement. minutesOnDay and atMinutes throw on an invalid day key, so test it
 * with isDayKey first.
 */
#include "timeline/timeline_times.h"

#include "models/day_key.h"

#include <QDate>
#include <algorithm>
#include <stdexcept>

namespace TimelineTimes {

int minutesOnDay(const QString& dayKey, const DateTime& time) {
    const QDate day = calendarDateOfKey(dayKey);
    if (!day.isValid()) throw std::invalid_argument("not a day key: " + dayKey.toStdString());
    const auto f = time.toLocal().fields();
    const qint64 days = day.daysTo(QDate(int(f.year), f.month, f.day));
    if (days < 0) return 0;
    if (days > 0) return kDayMinutes;
    return std::clamp(f.hour * 60 + f.minute, 0, kDayMinutes);
}

DateTime atMinutes(const QString& dayKey, int minutes) {
    const QDate day = calendarDateOfKey(dayKey);
    if (!day.isValid()) throw std::invalid_argument("not a day key: " + dayKey.toStdString());
    const int m = std::clamp(minutes, 0, kDayMinutes);
    // Minute 1440 is passed as hour 24 of the same day, so this relies on DateTime::local carrying
    // it over.
    return DateTime::local(day.year(), day.month(), day.day(), m / 60, m % 60);
}

RowSpan rowsFor(int startMinute, std::optional<int> endMinute, int heightWithoutEnd) {
    const int rows = TimelineGeometry::kRows;
    RowSpan span;
    span.row = std::clamp(startMinute / kMinutesPerRow, 0, rows - 1);
    if (endMinute) {
        // Rounds up: 09:15 to 10:15 starts in row 18 and ends at (615 + 29) / 30 = 21, so 3 rows.
        const int endRow = (std::clamp(*endMinute, 0, kDayMinutes) + kMinutesPerRow - 1) / kMinutesPerRow;
        span.height = endRow - span.row;
    } else {
        span.height = heightWithoutEnd;
    }
    // Height before row: 23:30 to midnight is 1 row at 47, raised to 2, then moved to row 46.
    span.height = std::clamp(span.height, int(TimelineGeometry::kMinCardHeight), rows);
    span.row = TimelineGeometry::clampGridY(span.row, span.height);
    return span;
}

TimelineEntry followPlacement(const TimelineEntry& entry, const QString& dayKey, const GridPlacement& next,
                              bool resized) {
    TimelineEntry out = entry;
    out.gridX = next.x;
    out.gridY = next.y;
    out.gridWidth = next.width;
    out.gridHeight = next.height;
    if (!entry.start || !isDayKey(dayKey)) return out;
    const int top = next.y * kMinutesPerRow;
    const int bottom = std::min((next.y + next.height) * kMinutesPerRow, kDayMinutes);
    out.start = atMinutes(dayKey, top);
    if (entry.end) {
        int end = bottom;
        if (!resized) {
            // Measured on entry, because out.start already holds the new time.
            const int length = minutesOnDay(dayKey, *entry.end) - minutesOnDay(dayKey, *entry.start);
            if (length > 0 && top + length <= bottom) end = top + length;
        }
        out.end = atMinutes(dayKey, end);
    }
    return out;
}

}  // namespace TimelineTimes
