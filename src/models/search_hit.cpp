/*
 * Cuts a day's page down to what a result line shows, and finds the text around a match. Building
 * a hit from a page leaves the match context empty; that text comes from a separate call, which
 * works on a text and the needle alone.
 */
#include "models/search_hit.h"

SearchHit SearchHit::of(const DayPage& page) {
    SearchHit hit;
    hit.date = page.date;
    hit.notesHead = notesHeadOf(page.notes);
    for (const TimelineEntry& e : page.timelineEntries.mid(0, kItemsShown)) {
        hit.cards.append({e.start ? std::optional(e.start->toText()) : std::nullopt, e.title});
    }
    for (const TodoItem& t : page.todos.mid(0, kItemsShown)) {
        hit.todos.append(t.text);
        hit.todosDone.append(t.done);
    }
    return hit;
}

QString SearchHit::contextAround(const QString& text, const QString& needle) {
    const QString flat = text.simplified();
    const qsizetype at = needle.isEmpty() ? -1 : flat.indexOf(needle, 0, Qt::CaseInsensitive);
    if (at < 0) return {};
    // Cut between characters, never inside a pair of UTF-16 units.
    auto clamp = [&flat](qsizetype i) {
        if (i > 0 && i < flat.size() && flat.at(i).isLowSurrogate() && flat.at(i - 1).isHighSurrogate()) --i;
        return i;
    };
    // A 5-unit match at 100 gives the span 76 to 165; near either end of the text the span shrinks
    // to what is there.
    const qsizetype from = clamp(qMax<qsizetype>(0, at - kContextBefore));
    const qsizetype to = clamp(qMin(flat.size(), at + needle.size() + kContextAfter));
    QString out = flat.mid(from, to - from);
    if (from > 0) out.prepend(QStringLiteral("…"));
    if (to < flat.size()) out.append(QStringLiteral("…"));
    return out;
}

QString SearchHit::notesHeadOf(const QString& notes) {
    const QString trimmed = notes.trimmed();
    if (trimmed.size() <= kNotesHeadLength) return trimmed;  // never more characters than units
    // Counted in characters, so a pair of UTF-16 units is never cut in half.
    qsizetype units = 0;
    for (int chars = 0; chars < kNotesHeadLength && units < trimmed.size(); ++chars) {
        units += (trimmed.at(units).isHighSurrogate() && units + 1 < trimmed.size() &&
                  trimmed.at(units + 1).isLowSurrogate())
                     ? 2
                     : 1;
    }
    // Forty emoji of two units each get past the size check above with 80 units, yet are only 40
    // characters: the loop reaches the end and no "…" is added.
    if (units == trimmed.size()) return trimmed;
    return trimmed.left(units) + QStringLiteral("…");
}

bool SearchHit::Card::operator==(const Card& other) const {
    if (title != other.title || start.has_value() != other.start.has_value()) return false;
    // Equal texts settle it without parsing; only differing ones are read as instants.
    return !start || *start == *other.start || DateTime::tryParse(*start) == DateTime::tryParse(*other.start);
}
