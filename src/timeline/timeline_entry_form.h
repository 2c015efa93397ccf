#pragma once

#include "models/day_page.h"

#include <QTime>
#include <functional>
#include <optional>

// The values of the card dialog, and what saving them makes: the entry to store, with its
// place on the grid. Kept apart from the dialog's controls so that the rules read (and are
// checked) on their own.
struct TimelineEntryForm {
    DateTime pageDate;                    // local midnight of the shown page
    QString pageKey;                      // the shown page's day key; times are counted from it
    std::optional<TimelineEntry> entry;   // the card being edited; none for a new card
    std::optional<int> column;            // new card: the tapped cell, when there is one
    std::optional<int> row;
    std::optional<int> width;             // new card: the columns a drag over empty cells took
    bool hasTime = false;
    QTime startTime;
    std::optional<QTime> endTime;
    QString title;
    QString note;
    CategoryType category = CategoryType::private_;
    QString color = QStringLiteral("#FFF9C4");

    // The form a dialog opens with: an entry's values, or a new card's defaults (start at
    // the tapped row's half hour, or 08:00; the default category, or private). The page key
    // is that of pageDate; a caller that knows the page's own key sets it afterwards.
    static TimelineEntryForm forNew(const DateTime& pageDate, std::optional<int> column, std::optional<int> row,
                                    std::optional<CategoryType> defaultCategory);
    // A new card for the rows and columns a drag over empty cells covered: its times are set
    // to the rows' span (an end at row 48 is midnight, shown as 00:00 … 24:00).
    static TimelineEntryForm forRange(const DateTime& pageDate, int column, int width, int row, int height,
                                      std::optional<CategoryType> defaultCategory);
    static TimelineEntryForm forEdit(const DateTime& pageDate, const TimelineEntry& entry);

    bool isEditing() const { return entry.has_value(); }
    // The entry's title or note is still encrypted under another key: nothing may change.
    bool isLocked() const;

    // The local date-time on the page date at that time of day; combineEnd reads 00:00 as
    // the midnight that ends the day.
    DateTime combine(const QTime& time) const;
    DateTime combineEnd(const QTime& time) const;
    std::optional<DateTime> start() const;
    std::optional<DateTime> end() const;
    // Times are on and the end is set but does not come after the start: nothing is saved.
    bool endNotAfterStart() const;

    // The entry to store, or none when locked, the trimmed title is blank or the end is not
    // after the start. A card with times lies at them: its first row is the start's half
    // hour and, with an end, it reaches the end's half hour (at least 2 rows); with a start
    // alone it keeps its height (a new card: 4 rows). A card without times is a sticky note:
    // a new one lies at the tapped row (or 08:00), 4 rows high, an edited one keeps its row.
    // A new card is 2 columns wide at the tapped column, an edited one keeps its columns.
    // Every card is held so that it ends by midnight, shortened first (to 2 rows at least).
    std::optional<TimelineEntry> saved(const std::function<QString()>& newId) const;
};

// The seven card colours offered, in order.
QStringList stickyColorChoices();
