#pragma once

#include "models/day_page.h"
#include "timeline/timeline_geometry.h"

#include <QString>
#include <QTime>
#include <optional>

// A card that has times keeps them equal to its place on the grid: row r begins r × 30
// minutes after the page day's midnight, by the wall clock. Everything here counts in wall
// minutes from the page's day key (0 … 1440, 1440 being the midnight that ends the day), so a
// day on which the clocks change still has its 13:00 in row 26.
namespace TimelineTimes {

constexpr int kMinutesPerRow = 30;
constexpr int kDayMinutes = 24 * 60;

// Wall minutes of a time after the midnight that begins the day `dayKey`, held to 0 … 1440
// (a time on a later day counts as the day's end, one on an earlier day as its start).
int minutesOnDay(const QString& dayKey, const DateTime& time);
// The local time that many wall minutes after the day's midnight; 1440 is the next day's
// 00:00. A wall time that the zone skips lies where DateTime::local puts it.
DateTime atMinutes(const QString& dayKey, int minutes);
inline DateTime atRow(const QString& dayKey, int row) { return atMinutes(dayKey, row * kMinutesPerRow); }

// Minutes of a time of day; an end of 00:00 stands for the midnight that ends the day.
inline int startMinutes(const QTime& t) { return t.hour() * 60 + t.minute(); }
inline int endMinutes(const QTime& t) { return t == QTime(0, 0) ? kDayMinutes : startMinutes(t); }
// The rows a span of wall minutes covers: its first row is the half hour the start falls in,
// its height reaches the half hour the end falls in (at least kMinCardHeight rows), and the
// card is then held so that it ends by midnight.
struct RowSpan {
    int row = 0;
    int height = TimelineGeometry::kMinCardHeight;
};
RowSpan rowsFor(int startMinute, std::optional<int> endMinute, int heightWithoutEnd);

// The entry after its card moved or was resized to `next`. A card without a start time is
// a sticky note: only its placement changes. Otherwise its start becomes the top row's time;
// a resized card ends at its bottom row, a moved one keeps its length when that fits inside
// the card (a half-hour meeting on a card of one hour) and ends at its bottom row otherwise.
// A card with a start and no end keeps having no end.
TimelineEntry followPlacement(const TimelineEntry& entry, const QString& dayKey, const GridPlacement& next,
                              bool resized);

}  // namespace TimelineTimes
