#include "services/store/database_search.h"

#include "services/store/page_scan.h"
#include "services/store/sqlite_connection.h"

#include <QChar>
#include <QList>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace database_search {

namespace {

// Characters that lower-casing produces from some other character than themselves or their
// ASCII capital (for example "k" from the Kelvin sign, "é" from "É"). Built once from Qt's
// own case tables, so it follows the same rule as the exact match.
const std::vector<char32_t>& foreignLowercaseTargets() {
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

inline unsigned char fold(unsigned char b) { return (b >= 'A' && b <= 'Z') ? b + 32 : b; }

void mayContainFunction(sqlite3_context* context, int, sqlite3_value** argv) {
    // Rows whose data_json is not text are never decoded by the search; drop them here too.
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_int(context, 0);
        return;
    }
    const auto* json = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int jsonSize = sqlite3_value_bytes(argv[0]);
    const auto* anchor = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    const int anchorSize = sqlite3_value_bytes(argv[1]);
    if (!json) {
        sqlite3_result_int(context, 0);
        return;
    }
    const bool keep = mayContain(std::string_view(json, size_t(jsonSize)),
                                 anchor ? std::string_view(anchor, size_t(anchorSize)) : std::string_view());
    sqlite3_result_int(context, keep ? 1 : 0);
}

}  // namespace

void registerFunctions(sqlite3* db) {
    const int rc = sqlite3_create_function_v2(db, "varnel_may_contain", 2,
                                              SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                              mayContainFunction, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
}

QString needleOf(const QString& query) { return query.trimmed().toLower(); }

bool isAnchorChar(char32_t c) {
    // JSON writers may escape these without \u: quote, backslash, slash, control characters.
    if (c < 0x20 || c == u'"' || c == u'\\' || c == u'/' || c == 0x7f) return false;
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    if (c > 0x10FFFF) return false;
    const QString one = QString::fromUcs4(&c, 1);
    if (one.toLower() != one) return false;
    const auto& foreign = foreignLowercaseTargets();
    return !std::binary_search(foreign.begin(), foreign.end(), c);
}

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
        i += width - 1;
    }
    closeRun();
    return best;
}

namespace {

// Rough share of a byte in page JSON, for picking the anchor byte to look for: rare letters
// and UTF-8 continuation bytes make few false starts, spaces and lead bytes many.
double byteCost(unsigned char b) {
    // English letter frequencies in percent, a to z.
    static constexpr double kLetters[26] = {8.2, 1.5, 2.8, 4.3, 12.7, 2.2, 2.0, 6.1, 7.0, 0.15, 0.8, 4.0, 2.4,
                                            6.7, 7.5, 1.9, 0.1, 6.0, 6.3, 9.1, 2.8, 1.0, 2.4, 0.15, 2.0, 0.07};
    if (b >= 'a' && b <= 'z') return 2 * kLetters[b - 'a'];  // two bytes to look for: both cases
    if (b >= 0x80 && b < 0xC0) return 1.5;                    // continuation byte
    if (b >= 0xC0) return 20;                                 // lead byte
    if (b >= '0' && b <= '9') return 3;
    return 15;                                                // space, punctuation
}

bool foldedEquals(const unsigned char* hay, const unsigned char* anchor, size_t size) {
    for (size_t k = 0; k < size; ++k) {
        if (fold(hay[k]) != anchor[k]) return false;
    }
    return true;
}

// The next position at or after `from` holding b, or, for a lower-case letter, its capital.
class ByteFinder {
public:
    ByteFinder(const unsigned char* begin, const unsigned char* end, unsigned char b)
        : end_(end), lower_(b), upper_((b >= 'a' && b <= 'z') ? b - 32 : b) {
        nextLower_ = find(begin, lower_);
        nextUpper_ = lower_ == upper_ ? end_ : find(begin, upper_);
    }
    // Returns end when there is none; the returned position is consumed.
    const unsigned char* next() {
        const unsigned char* hit = std::min(nextLower_, nextUpper_);
        if (hit == end_) return end_;
        if (hit == nextLower_) nextLower_ = find(hit + 1, lower_);
        else nextUpper_ = find(hit + 1, upper_);
        return hit;
    }

private:
    const unsigned char* find(const unsigned char* from, unsigned char b) const {
        if (from >= end_) return end_;
        const void* hit = std::memchr(from, b, size_t(end_ - from));
        return hit ? static_cast<const unsigned char*>(hit) : end_;
    }
    const unsigned char* end_;
    unsigned char lower_, upper_;
    const unsigned char* nextLower_;
    const unsigned char* nextUpper_;
};

bool hasUnicodeEscape(const unsigned char* begin, const unsigned char* end) {
    for (const unsigned char* p = begin; p < end;) {
        const void* hit = std::memchr(p, '\\', size_t(end - p));
        if (!hit) return false;
        p = static_cast<const unsigned char*>(hit);
        if (p + 1 < end && p[1] == 'u') return true;
        p += 2;  // skip the escaped character, which may itself be a backslash
    }
    return false;
}

}  // namespace

bool mayContain(std::string_view json, std::string_view anchor) {
    if (anchor.empty()) return true;
    const auto* begin = reinterpret_cast<const unsigned char*>(json.data());
    const auto* end = begin + json.size();
    // A row written with \u escapes may spell any character that way; keep it.
    if (hasUnicodeEscape(begin, end)) return true;
    const size_t m = anchor.size();
    if (m > json.size()) return false;
    const auto* pattern = reinterpret_cast<const unsigned char*>(anchor.data());
    size_t pivot = 0;
    for (size_t k = 1; k < m; ++k) {
        if (byteCost(pattern[k]) < byteCost(pattern[pivot])) pivot = k;
    }
    // Look for the pivot byte only, then compare the whole anchor around it (A-Z as a-z).
    ByteFinder finder(begin + pivot, end - (m - 1 - pivot), pattern[pivot]);
    const unsigned char* limit = end - (m - 1 - pivot);
    for (const unsigned char* hit = finder.next(); hit != limit; hit = finder.next()) {
        if (foldedEquals(hit - pivot, pattern, m)) return true;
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

QString matchContextOf(const DayPage& page, const QString& needle, std::optional<CategoryType> categoryFilter) {
    auto contains = [&needle](const QString& text) { return text.toLower().contains(needle); };
    auto inCategory = [&categoryFilter](CategoryType c) { return !categoryFilter || *categoryFilter == c; };
    auto around = [&needle](const QString& text) { return SearchHit::contextAround(text, needle); };
    if (inCategory(page.notesCategory) && contains(page.notes)) return around(page.notes);
    for (const auto& entry : page.timelineEntries) {
        if (!inCategory(entry.category)) continue;
        if (contains(entry.title)) return around(entry.title);
        if (entry.note && contains(*entry.note)) return around(*entry.note);
    }
    for (const auto& todo : page.todos) {
        if (inCategory(todo.category) && contains(todo.text)) return around(todo.text);
    }
    return {};
}

QList<DayPage> search(SqliteConnection& db, const QString& query, std::optional<CategoryType> categoryFilter,
                      const std::optional<QString>& startKey, const std::optional<QString>& endKey,
                      bool usePrefilter) {
    QList<DayPage> out;
    const QString needle = needleOf(query);
    if (needle.isEmpty()) return out;
    const bool ranged = startKey && endKey;
    const QByteArray anchor = usePrefilter ? anchorOf(needle) : QByteArray();
    const bool filtered = !anchor.isEmpty();

    const char* sql = nullptr;
    if (ranged && filtered) {
        sql = "SELECT date, data_json FROM cached_days WHERE date >= ?1 AND date <= ?2 "
              "AND varnel_may_contain(data_json, ?3) ORDER BY +date DESC, rowid DESC";
    } else if (ranged) {
        sql = "SELECT date, data_json FROM cached_days WHERE date >= ?1 AND date <= ?2 ORDER BY date DESC, rowid DESC";
    } else if (filtered) {
        // "+date": scan the table itself instead of visiting it through the date index; the
        // few rows that pass are sorted afterwards.
        sql = "SELECT date, data_json FROM cached_days WHERE varnel_may_contain(data_json, ?3) ORDER BY +date DESC, rowid DESC";
    } else {
        sql = "SELECT date, data_json FROM cached_days ORDER BY date DESC, rowid DESC";
    }
    SqliteStatement stmt = db.cached(sql);
    if (ranged) stmt.bind(1, *startKey).bind(2, *endKey);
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
        if (pageMatches(page, needle, categoryFilter)) out.push_back(std::move(page));
    }
    return out;
}

namespace {

// A hit with what the store orders it by: the stored key (NULL, text or blob) and the rowid.
struct KeyedHit {
    int keyClass = 0;  // 0 NULL, 1 text, 2 blob: the order of these classes in SQLite
    QByteArray key;
    qint64 rowid = 0;
    SearchHit hit;
};

// Newest first, as "ORDER BY date DESC, rowid DESC": blobs, then text keys, then NULL, each
// compared byte by byte.
bool newerFirst(const KeyedHit& a, const KeyedHit& b) {
    if (a.keyClass != b.keyClass) return a.keyClass > b.keyClass;
    const int c = QByteArrayView(a.key).compare(QByteArrayView(b.key));  // bytes, then length
    if (c != 0) return c > 0;
    return a.rowid > b.rowid;
}

}  // namespace

SearchBatch searchHits(SqliteConnection& db, const QString& query, std::optional<CategoryType> categoryFilter,
                       const std::optional<QString>& startKey, const std::optional<QString>& endKey, int limit,
                       const std::optional<QByteArray>& beforeKey) {
    SearchBatch out;
    const QString needle = needleOf(query);
    if (needle.isEmpty()) return out;
    const bool ranged = startKey && endKey;
    const QByteArray anchor = anchorOf(needle);

    std::string sql = "SELECT date, data_json, rowid FROM cached_days WHERE 1";
    if (ranged) sql += " AND date >= ?1 AND date <= ?2";
    if (beforeKey) sql += " AND (date < ?4 OR date IS NULL)";
    if (!anchor.isEmpty()) sql += " AND varnel_may_contain(data_json, ?3)";
    // With a limit the days are read newest first through the date index, so that reading
    // stops early; otherwise the table is read as it lies and the hits are sorted here, which
    // spares SQLite sorting whole pages.
    if (limit > 0) sql += " ORDER BY date DESC, rowid DESC";
    SqliteStatement stmt = db.cached(sql.c_str());
    if (ranged) stmt.bind(1, *startKey).bind(2, *endKey);
    if (beforeKey) stmt.bind(4, *beforeKey);
    if (!anchor.isEmpty()) stmt.bind(3, anchor);

    PageScanner scanner(needle, categoryFilter);
    std::vector<KeyedHit> keyed;
    while (stmt.step()) {
        if (!stmt.isText(1)) continue;
        const std::string_view json = stmt.utf8View(1);
        if (json.empty()) continue;
        std::optional<SearchHit> hit = scanner.scan(json);
        if (!hit) continue;
        if (limit > 0) {
            out.hits.push_back(std::move(*hit));
            // A day stored without a text key cannot be continued from; reading goes on until one.
            if (out.hits.size() >= limit && stmt.isText(0)) {
                out.continueBefore = stmt.utf8(0);
                break;
            }
            continue;
        }
        const int type = stmt.columnType(0);
        KeyedHit k;
        k.keyClass = type == SQLITE_NULL ? 0 : type == SQLITE_BLOB ? 2 : 1;
        if (k.keyClass != 0) k.key = stmt.utf8(0);  // a blob's bytes as they are
        k.rowid = stmt.integer(2);
        k.hit = std::move(*hit);
        keyed.push_back(std::move(k));
    }
    if (limit <= 0) {
        std::sort(keyed.begin(), keyed.end(), newerFirst);
        out.hits.reserve(qsizetype(keyed.size()));
        for (KeyedHit& k : keyed) out.hits.push_back(std::move(k.hit));
    }
    return out;
}

}  // namespace database_search
