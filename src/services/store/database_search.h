#pragma once

#include "models/category_type.h"
#include "models/day_page.h"
#include "models/search_hit.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <string_view>

class SqliteConnection;
struct sqlite3;

// Day search over the cached pages. A day matches when one of its texts, lower-cased with
// QString::toLower, contains the needle (the trimmed query, lower-cased the same way).
//
// Decoding every page is slow, so SQL first drops the rows that cannot match: every match
// contains a run of the needle whose characters have only one raw form in JSON text (apart
// from the case of ASCII letters), and a row without that run cannot match unless it uses
// \u escapes, which keep it in. The surviving rows are decoded and matched exactly.
namespace database_search {

// Registers varnel_may_contain(data_json, anchor) on a connection.
void registerFunctions(sqlite3* db);

// The trimmed query in lower case.
QString needleOf(const QString& query);

// True when a character can stand in a prefilter anchor: it needs no escape in JSON, and
// lower-casing produces it only from itself and, for a-z, from its ASCII capital.
bool isAnchorChar(char32_t c);

// The longest run of anchor characters in the needle as UTF-8; empty when there is none.
QByteArray anchorOf(const QString& needle);

// The prefilter on one raw row: true when the JSON holds a \u escape or contains the anchor
// (A-Z compared as a-z). An empty anchor keeps every row.
bool mayContain(std::string_view json, std::string_view anchor);

// The exact match of one page.
bool pageMatches(const DayPage& page, const QString& needle, std::optional<CategoryType> categoryFilter);
// The text around the needle in the first field of the page that matches it, as the search
// scanner gives it in SearchHit::matchContext (empty when nothing matches).
QString matchContextOf(const DayPage& page, const QString& needle, std::optional<CategoryType> categoryFilter);

// The whole query on a connection, newest day first. With usePrefilter false every row in
// the range is decoded (the plain scan the prefilter must agree with).
QList<DayPage> search(SqliteConnection& db, const QString& query, std::optional<CategoryType> categoryFilter,
                      const std::optional<QString>& startKey, const std::optional<QString>& endKey,
                      bool usePrefilter = true);

// The same query as hits, newest day first, each cut from the stored text (PageScanner) with
// exactly the matches of search(). With a limit above 0 the days are read in key order and the
// search stops after that many hits (continueBefore set); beforeKey keeps only the days whose
// stored key sorts before it (and days without a key, which sort last).
SearchBatch searchHits(SqliteConnection& db, const QString& query, std::optional<CategoryType> categoryFilter,
                       const std::optional<QString>& startKey, const std::optional<QString>& endKey, int limit = 0,
                       const std::optional<QByteArray>& beforeKey = std::nullopt);

}  // namespace database_search
