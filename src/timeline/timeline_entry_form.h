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
    std::optional<TimelineEntry> entry;   // the card being edited; none for a new card
    std::optional<int> column;            // new card: the tapped cell, when there is one
    std::optional<int> row;
    bool hasTime = false;
    QTime startTime;
    std::optional<QTime> endTime;
    QString title;
    QString note;
    CategoryType category = CategoryType::private_;
    QString color = QStringLiteral("#FFF9C4");

    // The form a dialog opens with: an entry's values, or a new card's defaults (start at
    // the tapped row's time, or 08:00; the default category, or private).
    static TimelineEntryForm forNew(const DateTime& pageDate, std::optional<int> column, std::optional<int> row,
                                    std::optional<CategoryType> defaultCategory);
    static TimelineEntryForm forEdit(const DateTime& pageDate, const TimelineEntry& entry);

    bool isEditing() const { return entry.has_value(); }
    // The entry's title or note is still encrypted under another key: nothing may change.
    bool isLocked() const;

    // The local date-time on the page date at that time of day.
    DateTime combine(const QTime& time) const;
    std::optional<DateTime> start() const;
    std::optional<DateTime> end() const;

    // The entry to store, or none when locked or the trimmed title is blank. A new card is 2
    // columns wide at the tapped column; with both times it starts at the start's half hour
    // and is as high as the duration (at least 4 rows), otherwise it lies at the tapped row
    // (or 08:00), 4 rows high. An edited card keeps its place and size (at least 2 rows).
    // The row is then held so that the card ends by midnight.
    std::optional<TimelineEntry> saved(const std::function<QString()>& newId) const;
};

// The seven card colours offered, in order.
QStringList stickyColorChoices();
