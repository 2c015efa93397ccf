/*
 * Searches the cached day pages for a text, ignoring case, in two stages. search lower-cases the
 * query into a needle, and anchorOf picks from it the longest piece that can be compared byte by
 * byte with raw JSON. SQLite calls mayContain through varnel_may_contain to drop rows without that
 * piece before they are parsed; pageMatches then decides on the decoded page. The first stage may
 * keep too much but must not drop a real match, which is why so many characters are barred from
 * anchors. registerFunctions has to run on a connection before a filtered search there, or the SQL
 * fails to prepare.
 */
#include "database_search.h"

#include "sqlite_connection.h"

#include <QChar>
#include <QList>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace database_search {

namespace {

// Characters that lower-casing produces from some other character than themselves or their
// ASCII capital (for example "k" from the Kelvin sign, "é" from "É"). Built once from Qt's
// own case tables, so it follows the same rule as the exact match.
const std::vector<char32_t>& foreignLowercaseTargets() {
    // Walks all of Unicode once, on first use; later calls return the same sorted list, which
    // isAnchorChar needs for its binary search.
    static const std::vector<char32_t> targets = [] {
        std::vector<char32_t> out;
        for (char32_t c = 0; c <= 0x10FFFF; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF) continue;
            const auto category = QChar::category(c);
            // Only cased letters change when lower-cased; skip the rest cheaply.
            if (QChar::toLower(c) == c && category != QChar::Letter_Uppercase && category != QChar::Letter_Titlecase) {
                continue;
            }
            const QString one = QString::fromUcs4(&c, 1);
            const QString lower = one.toLower();
            if (lower == one) continue;
            // Lower-casing one character can give several, so each of them is recorded.
            for (const char32_t t : lower.toUcs4()) {
                if (c < 0x80 && t == c + 32) continue;  // A-Z to a-z: folded by the prefilter itself
                out.push_back(t);
            }
        }
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }();
    return targets;
}

// Touches ASCII capitals only: "A" (65) becomes "a" (97), while bytes of multi-byte UTF-8
// characters, all 0x80 or above, pass unchanged.
inline unsigned char fold(unsigned char b) { return (b >= 'A' && b <= 'Z') ? b + 32 : b; }

void mayContainFunction(sqlite3_context* context, int, sqlite3_value** argv) {
    // Rows whose data_json is not text are never decoded by the search; drop them here too.
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_int(context, 0);
        return;
    }
    // The text is fetched before its byte count, because sqlite3_value_text may convert the value
    // and the count must describe the converted form.
    const auto* json = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int jsonSize = sqlite3_value_bytes(argv[0]);
    const auto* anchor = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    const int anchorSize = sqlite3_value_bytes(argv[1]);
    if (!json) {
        sqlite3_result_int(context, 0);
        return;
    }
    // A null anchor becomes an empty one, for which mayContain keeps the row.
    const bool keep = mayContain(std::string_view(json, size_t(jsonSize)),
                                 anchor ? std::string_view(anchor, size_t(anchorSize)) : std::string_view());
    sqlite3_result_int(context, keep ? 1 : 0);
}

}  // namespace

void registerFunctions(sqlite3* db) {
    // DETERMINISTIC promises SQLite that equal arguments give equal results; mayContain must go on
    // depending on its two arguments alone.
    const int rc = sqlite3_create_function_v2(db, "varnel_may_contain", 2,
                                              SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                              mayContainFunction, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
}

// A query of only white space gives an empty needle, for which search returns no pages.
QString needleOf(const QString& query) { return query.trimmed().toLower(); }

bool isAnchorChar(char32_t c) {
    // JSON writers may escape these without \u: quote, backslash, slash, control characters.
    if (c < 0x20 || c == u'"' || c == u'\\' || c == u'/' || c == 0x7f) return false;
    // A lone surrogate has no valid UTF-8 form to look for.
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    if (c > 0x10FFFF) return false;
    const QString one = QString::fromUcs4(&c, 1);
    if (one.toLower() != one) return false;
    const auto& foreign = foreignLowercaseTargets();
    // A page may hold the other character in its raw JSON, and fold would not turn it into c. With
    // "é" in the anchor, a page that says "É" would be dropped although the exact match finds it.
    return !std::binary_search(foreign.begin(), foreign.end(), c);
}

// Cuts the needle at each character that isAnchorChar refuses and returns the longest run in UTF-8
// bytes, the first one on a tie. "work" gives "wor", since "k" is also the lower case of the
// Kelvin sign. An empty result means that no prefilter is possible.
QByteArray anchorOf(const QString& needle) {
    QByteArray best;
    QString run;
    auto closeRun = [&] {
        const QByteArray bytes = run.toUtf8();
        if (bytes.size() > best.size()) best = bytes;
        run.clear();
    };
    for (qsizetype i = 0; i < needle.size(); ++i) {
        const QChar c = needle.at(i);
        char32_t code = c.unicode();
        qsizetype width = 1;
        if (c.isHighSurrogate() && i + 1 < needle.size() && needle.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, needle.at(i + 1));
            width = 2;
        }
        if (isAnchorChar(code)) {
            run.append(needle.mid(i, width));
        } else {
            closeRun();
        }
        // Steps over the second half of a surrogate pair, so it is not read again as a lone
        // surrogate.
        i += width - 1;
    }
    closeRun();
    return best;
}

bool mayContain(std::string_view json, std::string_view anchor) {
    if (anchor.empty()) return true;
    // A row written with \u escapes may spell any character that way; keep it.
    if (json.find("\\u") != std::string_view::npos) return true;
    const size_t m = anchor.size();
    const size_t n = json.size();
    if (m > n) return false;
    // Boyer-Moore-Horspool over bytes with A-Z folded to a-z (the anchor holds no capitals).
    std::array<size_t, 256> shift;
    // A byte that is not in the anchor lets the window jump its whole length. For "abc" the table
    // holds 2 for "a", 1 for "b" and 3 for the rest. The last anchor byte is left out of the loop,
    // as its distance would be 0 and the search would stand still.
    shift.fill(m);
    for (size_t i = 0; i + 1 < m; ++i) {
        const auto b = static_cast<unsigned char>(anchor[i]);
        shift[b] = m - 1 - i;
        // The table is looked up with the unfolded byte of the text, so a capital needs the same
        // shift as its small letter.
        if (b >= 'a' && b <= 'z') shift[b - 32] = m - 1 - i;
    }
    const auto* hay = reinterpret_cast<const unsigned char*>(json.data());
    const auto* pat = reinterpret_cast<const unsigned char*>(anchor.data());
    // pos is the text position under the last anchor byte; the comparison runs backwards from
    // there.
    size_t pos = m - 1;
    while (pos < n) {
        size_t k = 0;
        while (k < m && fold(hay[pos - k]) == pat[m - 1 - k]) ++k;
        if (k == m) return true;
        pos += shift[hay[pos]];
    }
    return false;
}

bool pageMatches(const DayPage& page, const QString& needle, std::optional<CategoryType> categoryFilter) {
    auto contains = [&needle](const QString& text) { return text.toLower().contains(needle); };
    auto inCategory = [&categoryFilter](CategoryType c) { return !categoryFilter || *categoryFilter == c; };
    if (inCategory(page.notesCategory) && contains(page.notes)) return true;
    for (const auto& entry : page.timelineEntries) {
        if (!inCategory(entry.category)) continue;
        if (contains(entry.title) || (entry.note && contains(*entry.note))) return true;
    }
    for (const auto& todo : page.todos) {
        if (inCategory(todo.category) && contains(todo.text)) return true;
    }
    return false;
}

QList<DayPage> search(SqliteConnection& db, const QString& query, std::optional<CategoryType> categoryFilter,
                      const std::optional<QString>& startKey, const std::optional<QString>& endKey,
                      bool usePrefilter) {
    QList<DayPage> out;
    const QString needle = needleOf(query);
    if (needle.isEmpty()) return out;
    // Both keys are needed for a range, and both end days are included; with only one key all
    // dates are searched.
    const bool ranged = startKey && endKey;
    const QByteArray anchor = usePrefilter ? anchorOf(needle) : QByteArray();
    const bool filtered = !anchor.isEmpty();

    const char* sql = nullptr;
    if (ranged && filtered) {
        sql = "SELECT date, data_json FROM cached_days WHERE date >= ?1 AND date <= ?2 "
              "AND varnel_may_contain(data_json, ?3) ORDER BY date DESC";
    } else if (ranged) {
        sql = "SELECT date, data_json FROM cached_days WHERE date >= ?1 AND date <= ?2 ORDER BY date DESC";
    } else if (filtered) {
        sql = "SELECT date, data_json FROM cached_days WHERE varnel_may_contain(data_json, ?3) ORDER BY date DESC";
    } else {
        sql = "SELECT date, data_json FROM cached_days ORDER BY date DESC";
    }
    SqliteStatement stmt = db.cached(sql);
    if (ranged) stmt.bind(1, *startKey).bind(2, *endKey);
    // The anchor stays parameter ?3 even in the query without ?1 and ?2, so the binding is the
    // same with or without a range.
    if (filtered) stmt.bind(3, anchor);
    while (stmt.step()) {
        if (!stmt.isText(1)) continue;
        const QByteArray json = stmt.utf8(1);
        if (json.isEmpty()) continue;
        DayPage page;
        try {
            page = DayPage::fromJsonText(json);
        } catch (const std::exception&) {
            continue;  // an unreadable row never fails the search
        }
        // The prefilter looks at the whole JSON, field names included, so a row that passed it
        // still has to match here.
        if (pageMatches(page, needle, categoryFilter)) out.push_back(std::move(page));
    }
    return out;
}

}  // namespace database_search
