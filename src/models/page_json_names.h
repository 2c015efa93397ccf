#pragma once

// The member names of a day page's JSON text. The page's reader and writer (json_io) and the
// search's scan of stored page text (page_scan) take them from here, so that the two readers
// cannot drift apart.
namespace page_json {

// the page
inline constexpr char kDate[] = "date";
inline constexpr char kNotes[] = "notes";
inline constexpr char kNotesCategory[] = "notesCategory";
inline constexpr char kUpdatedAt[] = "updatedAt";
inline constexpr char kHolidayName[] = "holidayName";
inline constexpr char kTimelineEntries[] = "timelineEntries";
inline constexpr char kTodos[] = "todos";
// a timeline entry or a to-do
inline constexpr char kId[] = "id";
inline constexpr char kCategory[] = "category";
// a timeline entry
inline constexpr char kStart[] = "start";
inline constexpr char kEnd[] = "end";
inline constexpr char kTitle[] = "title";
inline constexpr char kNote[] = "note";
inline constexpr char kColor[] = "color";
inline constexpr char kGridX[] = "gridX";
inline constexpr char kGridY[] = "gridY";
inline constexpr char kGridWidth[] = "gridWidth";
inline constexpr char kGridHeight[] = "gridHeight";
// a to-do
inline constexpr char kText[] = "text";
inline constexpr char kDone[] = "done";

}  // namespace page_json
