/*
 * Holds the card dialog's values and turns them into an entry with a place on the grid. forNew,
 * forRange and forEdit fill a form whose fields can then be changed, and saved() checks them and
 * builds the entry. With a start time the rows come from the times through TimelineTimes,
 * otherwise from the tapped cell or the edited entry. With a valid page key an end of 00:00 means
 * the closing midnight, so ends go through combineEnd and endMinutes, starts through combine and
 * startMinutes.
 */
#include "timeline/timeline_entry_form.h"

#include "models/day_key.h"
#include "models/day_page.h"
#include "timeline/timeline_geometry.h"
#include "timeline/timeline_times.h"

#include <QStringList>
#include <algorithm>

namespace {

QTime timeOf(const DateTime& t) {
    const auto f = t.toLocal().fields();
    return QTime(f.hour, f.minute);
}

// Minute 1440 wraps to 00:00, since a QTime cannot hold 24:00; combineEnd turns it back into the
// closing midnight.
QTime timeOfMinutes(int minutes) { return QTime(0, 0).addSecs(qint64(minutes % TimelineTimes::kDayMinutes) * 60); }

// A card of `height` rows from `row`, shortened so that it ends by midnight (never below the
// shortest card), then moved up if it still does not fit.
int heightToMidnight(int row, int height) {
    // A 4 row card at row 46 is cut to 2. At row 47 one row is left, the minimum raises it to 2,
    // and saved() ends up with the card at row 46.
    return std::max(int(TimelineGeometry::kMinCardHeight), std::min(height, TimelineGeometry::kRows - row));
}

}  // namespace

QStringList stickyColorChoices() {
    // The first colour is also the default, repeated as a literal in the struct, forEdit and
    // saved(); change them together.
    return {QStringLiteral("#FFF9C4"), QStringLiteral("#E1F5FE"), QStringLiteral("#E8F5E9"),
            QStringLiteral("#FCE4EC"), QStringLiteral("#F3E5F5"), QStringLiteral("#F5EBE1"),
            QStringLiteral("#FFFFFF")};
}

TimelineEntryForm TimelineEntryForm::forNew(const DateTime& pageDate, std::optional<int> column,
                                            std::optional<int> row, std::optional<CategoryType> defaultCategory) {
    TimelineEntryForm f;
    f.pageDate = pageDate;
    f.pageKey = dateToKey(pageDate);
    f.column = column;
    f.row = row;
    // Without a row this gives 16 × 30 = 480 minutes, 08:00. Holding the row to 47 keeps the start
    // at 23:30 or earlier.
    const int minutes = std::clamp(row.value_or(16), 0, TimelineGeometry::kRows - 1) * TimelineTimes::kMinutesPerRow;
    f.startTime = timeOfMinutes(minutes);
    f.category = defaultCategory.value_or(CategoryType::private_);
    return f;
}

TimelineEntryForm TimelineEntryForm::forRange(const DateTime& pageDate, int column, int width, int row, int height,
                                              std::optional<CategoryType> defaultCategory) {
    TimelineEntryForm f = forNew(pageDate, column, row, defaultCategory);
    f.width = width;
    f.hasTime = true;
    // row must be at most 47, or the lower bound would pass the upper one. Four rows from row 46
    // are held to 48, which becomes an end of 00:00.
    const int end = std::clamp(row + height, row + 1, int(TimelineGeometry::kRows));
    f.endTime = timeOfMinutes(end * TimelineTimes::kMinutesPerRow);
    return f;
}

TimelineEntryForm TimelineEntryForm::forEdit(const DateTime& pageDate, const TimelineEntry& entry) {
    TimelineEntryForm f;
    f.pageDate = pageDate;
    f.pageKey = dateToKey(pageDate);
    f.entry = entry;
    f.hasTime = entry.start.has_value();
    f.startTime = entry.start ? timeOf(*entry.start) : QTime(8, 0);
    if (entry.end) {
        // An end after the page's day (an event imported over midnight) is the day's end here:
        // the grid ends at midnight.
        const bool pastTheDay = isDayKey(f.pageKey) &&
                                TimelineTimes::minutesOnDay(f.pageKey, *entry.end) == TimelineTimes::kDayMinutes;
        // An end at 01:00 the next day counts as minute 1440 and becomes 00:00; taken as 01:00 it
        // would seem to come before a 23:00 start.
        f.endTime = pastTheDay ? QTime(0, 0) : timeOf(*entry.end);
    }
    f.title = entry.title;
    f.note = entry.note.value_or(QString());
    f.category = entry.category;
    f.color = entry.color.value_or(QStringLiteral("#FFF9C4"));
    return f;
}

bool TimelineEntryForm::isLocked() const {
    // Tests the stored entry, not the form's title and note, so typing over them does not unlock
    // it.
    return entry && (isEncrypted(entry->title) || isEncrypted(entry->note));
}

DateTime TimelineEntryForm::combine(const QTime& time) const {
    // Without a valid day key atMinutes would throw, so the date is taken from pageDate instead.
    if (!isDayKey(pageKey)) {
        const auto d = pageDate.toLocal().fields();
        return DateTime::local(d.year, d.month, d.day, time.hour(), time.minute());
    }
    return TimelineTimes::atMinutes(pageKey, TimelineTimes::startMinutes(time));
}

DateTime TimelineEntryForm::combineEnd(const QTime& time) const {
    if (time != QTime(0, 0) || !isDayKey(pageKey)) return combine(time);
    return TimelineTimes::atMinutes(pageKey, TimelineTimes::kDayMinutes);
}

bool TimelineEntryForm::endNotAfterStart() const {
    // 23:00 to 00:00 compares 1440 with 1380 and passes; 10:00 to 10:00 is refused.
    return hasTime && endTime && TimelineTimes::endMinutes(*endTime) <= TimelineTimes::startMinutes(startTime);
}

std::optional<DateTime> TimelineEntryForm::start() const {
    if (!hasTime) return std::nullopt;
    return combine(startTime);
}

std::optional<DateTime> TimelineEntryForm::end() const {
    if (!hasTime || !endTime) return std::nullopt;
    return combineEnd(*endTime);
}

std::optional<TimelineEntry> TimelineEntryForm::saved(const std::function<QString()>& newId) const {
    if (isLocked()) return std::nullopt;
    const QString trimmedTitle = title.trimmed();
    if (trimmedTitle.isEmpty()) return std::nullopt;
    const auto s = start();
    const auto e = end();

    if (endNotAfterStart()) return std::nullopt;

    int x, y, w, h;
    if (!entry) {
        // The width is settled first because the column limit depends on it: 2 columns tapped at
        // column 3 start at column 2.
        w = std::clamp(width.value_or(2), int(TimelineGeometry::kMinCardWidth), int(TimelineGeometry::kColumns));
        x = TimelineGeometry::clampGridX(column.value_or(0), w);
    } else {
        x = entry->gridX;
        w = entry->gridWidth;
    }
    if (s) {
        const int startMinute = TimelineTimes::startMinutes(startTime);
        const int startRow = startMinute / TimelineTimes::kMinutesPerRow;
        const int kept = entry ? std::max(entry->gridHeight, 2) : 4;
        const std::optional<int> endMinute =
            e ? std::optional<int>(TimelineTimes::endMinutes(*endTime)) : std::nullopt;
        // The height is shortened before the call because rowsFor would move a tall card up
        // instead: a new card at 23:00 without an end stays at row 46 with 2 rows, where 4 would
        // push it to row 44.
        const auto span = TimelineTimes::rowsFor(startMinute, endMinute, heightToMidnight(startRow, kept));
        y = span.row;
        h = span.height;
    } else if (!entry) {
        y = std::clamp(row.value_or(16), 0, TimelineGeometry::kRows - 1);
        h = heightToMidnight(y, 4);
    } else {
        y = entry->gridY;
        h = std::max(entry->gridHeight, 2);
    }
    y = std::clamp(y, 0, std::max(0, 48 - h));

    // Built from an empty entry, not a copy, so a field of TimelineEntry survives an edit only if
    // it is set here.
    TimelineEntry out;
    // newId runs only for a new card and after the checks, so a refused save uses up no id.
    out.id = entry ? entry->id : newId();
    out.start = s;
    out.end = e;
    out.title = trimmedTitle;
    out.note = note.trimmed();
    out.category = category;
    out.gridX = x;
    out.gridY = y;
    out.gridWidth = w;
    out.gridHeight = h;
    out.color = color.isEmpty() ? QStringLiteral("#FFF9C4") : color;
    return out;
}
