/*
 * Makes the one-line summary of a day page for search results, and finds where a search text
 * occurs in a string. The two functions share nothing; both only read their arguments.
 */
#include "search_excerpt.h"

QString searchExcerpt(const AppStrings& strings, const DayPage& page) {
    QStringList parts;
    const QString notes = page.notes.trimmed();
    if (!notes.isEmpty()) {
        // Counted in characters, so a pair of UTF-16 units is never cut in half.
        const QList<uint> chars = notes.toUcs4();
        // 61 characters become 60 and an ellipsis, while 60 go in whole.
        parts << (chars.size() > 60 ? QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), 60) +
                                          QStringLiteral("…")
                                    : notes);
    }
    for (const TimelineEntry& e : page.timelineEntries.mid(0, 3)) {
        if (e.start) {
            // Shown in local time with two digits each, so five past nine reads 09:05. The title
            // is filled in last, so a %1 inside it is not replaced.
            const auto f = e.start->toLocal().fields();
            parts << QStringLiteral("%1:%2 %3")
                         .arg(f.hour, 2, 10, QLatin1Char('0'))
                         .arg(f.minute, 2, 10, QLatin1Char('0'))
                         .arg(e.title);
        } else {
            parts << e.title;
        }
    }
    for (const TodoItem& t : page.todos.mid(0, 3)) parts << QStringLiteral("□ ") + t.text;
    return parts.isEmpty() ? strings.searchNoContent() : parts.join(QStringLiteral(" / "));
}

QList<std::pair<int, int>> matchRanges(const QString& text, const QString& needle) {
    QList<std::pair<int, int>> ranges;
    const QString n = needle.trimmed();
    // An empty needle would match without moving on, and the loop below would never end.
    if (n.isEmpty()) return ranges;
    // Each search starts after the last match, so ranges never overlap: "aa" in "aaa" gives just
    // {0, 2}.
    for (qsizetype at = text.indexOf(n, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(n, at + n.size(), Qt::CaseInsensitive)) {
        ranges.append({int(at), int(n.size())});
    }
    return ranges;
}
