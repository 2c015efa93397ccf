#include "search/search_excerpt.h"

namespace {

// About the characters kept before the hit when the summary is cut to bring the hit to the
// front.
constexpr int kLead = 20;

}  // namespace

QString searchExcerpt(const AppStrings& strings, const SearchHit& hit, const QString& needle) {
    const QString summary = searchExcerpt(strings, hit);
    const QString n = needle.trimmed();
    if (n.isEmpty()) return summary;
    const qsizetype at = summary.indexOf(n, 0, Qt::CaseInsensitive);
    if (at < 0) {
        // The hit lies in a part the summary leaves out: its surroundings come first.
        return hit.matchContext.isEmpty() ? summary : hit.matchContext + QStringLiteral(" / ") + summary;
    }
    if (at <= kLead) return summary;
    // Begin at the start of the hit's part when that is near, else after a space near the
    // lead, else kLead characters before the hit.
    const QString separator = QStringLiteral(" / ");
    const qsizetype part = summary.lastIndexOf(separator, at - separator.size());
    qsizetype from = at - kLead;
    if (part >= 0 && at - (part + separator.size()) <= 2 * kLead) {
        from = part + separator.size();
    } else if (const qsizetype space = summary.indexOf(u' ', from); space >= 0 && space < at - 1) {
        from = space + 1;
    }
    if (summary.at(from).isLowSurrogate()) --from;
    return QStringLiteral("…") + summary.mid(from);
}

QString searchExcerpt(const AppStrings& strings, const SearchHit& hit) {
    QStringList parts;
    if (!hit.notesHead.isEmpty()) parts << hit.notesHead;
    for (const SearchHit::Card& card : hit.cards) {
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
    for (qsizetype i = 0; i < hit.todos.size(); ++i) {
        const bool done = i < hit.todosDone.size() && hit.todosDone[i];
        parts << (done ? QStringLiteral("☑ ") : QStringLiteral("□ ")) + hit.todos[i];
    }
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
