/*
 * Condenses a day page into the few pieces a search result shows, and compares cards by the
 * instant of their start.
 */
#include "models/search_hit.h"

SearchHit SearchHit::of(const DayPage& page) {
    SearchHit hit;
    hit.date = page.date;
    hit.notesHead = notesHeadOf(page.notes);
    // mid() stops at the end of the list, so a page with fewer entries needs no check.
    for (const TimelineEntry& e : page.timelineEntries.mid(0, kItemsShown)) {
        hit.cards.append({e.start ? std::optional(e.start->toText()) : std::nullopt, e.title});
    }
    for (const TodoItem& t : page.todos.mid(0, kItemsShown)) hit.todos.append(t.text);
    return hit;
}

QString SearchHit::notesHeadOf(const QString& notes) {
    const QString trimmed = notes.trimmed();
    if (trimmed.size() <= kNotesHeadLength) return trimmed;  // never more characters than units
    // Counted in characters, so a pair of UTF-16 units is never cut in half.
    qsizetype units = 0;
    // For 59 letters and two emoji (63 units) the 60th character takes two units, so the cut falls
    // at 61.
    for (int chars = 0; chars < kNotesHeadLength && units < trimmed.size(); ++chars) {
        units += (trimmed.at(units).isHighSurrogate() && units + 1 < trimmed.size() &&
                  trimmed.at(units + 1).isLowSurrogate())
                     ? 2
                     : 1;
    }
    // More units than the limit need not mean more characters: 60 emoji are 120 units, yet nothing
    // was cut and no "…" is due.
    if (units == trimmed.size()) return trimmed;
    return trimmed.left(units) + QStringLiteral("…");
}

bool SearchHit::Card::operator==(const Card& other) const {
    if (title != other.title || start.has_value() != other.start.has_value()) return false;
    return !start || *start == *other.start || DateTime::tryParse(*start) == DateTime::tryParse(*other.start);
}
