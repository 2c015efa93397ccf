/*
 * Turns a search hit into one line of text and finds the places in a text to highlight. The ranges
 * count characters of the very string passed in, so they fit an excerpt only when computed on that
 * excerpt.
 */
#include "search/search_excerpt.h"

QString searchExcerpt(const AppStrings& strings, const SearchHit& hit) {
    QStringList parts;
    if (!hit.notesHead.isEmpty()) parts << hit.notesHead;
    for (const SearchHit::Card& card : hit.cards) {
        // A missing start and one that cannot be parsed both lead to the title alone.
        const auto start = card.start ? DateTime::tryParse(*card.start) : std::nullopt;
        if (start) {
            const auto f = start->toLocal().fields();
            parts << QStringLiteral("%1:%2 %3")
                         .arg(f.hour, 2, 10, QLatin1Char('0'))
                         .arg(f.minute, 2, 10, QLatin1Char('0'))
                         .arg(card.title);
        } else {
            parts << card.title;
        }
    }
    for (const QString& todo : hit.todos) parts << QStringLiteral("□ ") + todo;
    return parts.isEmpty() ? strings.searchNoContent() : parts.join(QStringLiteral(" / "));
}

QString searchExcerpt(const AppStrings& strings, const DayPage& page) {
    return searchExcerpt(strings, SearchHit::of(page));
}

QList<std::pair<int, int>> matchRanges(const QString& text, const QString& needle) {
    QList<std::pair<int, int>> ranges;
    const QString n = needle.trimmed();
    if (n.isEmpty()) return ranges;
    // The search goes on behind each match: "aa" in "aaaa" gives (0, 2) and (2, 2). An empty
    // needle would never move forward, hence the return above.
    for (qsizetype at = text.indexOf(n, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(n, at + n.size(), Qt::CaseInsensitive)) {
        ranges.append({int(at), int(n.size())});
    }
    return ranges;
}
