/*
 * Keeps series of repeated cards in two SQLite tables: repeat_series has a row with the rule as
 * JSON, and repeat_copies has a row per copy with its day, card id and card JSON. save and
 * replaceCopies both write through writeCopy, and seriesOf turns the rows back into a
 * RepeatSeries. The functions callers use first ask keepsRepeats() and do nothing, or return an
 * empty result, when it says no. Writes run inside a transaction, so a throw before commit()
 * leaves the tables as they were.
 */
#include "services/store/repeat_store.h"

#include "models/date_time.h"
#include "models/json_io.h"
#include "services/store/database_connection.h"

#include <QDebug>

namespace repeat_store {

namespace {

QByteArray cardText(const TimelineEntry& card) { return json_io::dump(json_io::toJson(card)); }

// The card id gets its own column beside the JSON, so that seriesOf and removeCopies can match on
// it without parsing a card.
void writeCopy(DatabaseConnection& db, const QString& seriesId, const RepeatCopy& copy) {
    SqliteStatement stmt = db.cached(
        "INSERT OR REPLACE INTO repeat_copies (series_id, date, card_id, card_json) VALUES (?1, ?2, ?3, ?4)");
    stmt.bind(1, seriesId).bind(2, copy.dayKey).bind(3, copy.card.id).bind(4, cardText(copy.card));
    stmt.run();
}

}  // namespace

void save(DatabaseConnection& db, const RepeatSeries& series) {
    if (!db.keepsRepeats()) return;
    SqliteTransaction transaction(db);
    SqliteStatement stmt =
        db.cached("INSERT OR REPLACE INTO repeat_series (id, rule_json, created_at) VALUES (?1, ?2, ?3)");
    stmt.bind(1, series.id).bind(2, series.rule.toJsonText());
    // seriesOf sorts by this stamp to choose the latest series; being in UTC, it does not shift
    // with the computer's time zone.
    stmt.bind(3, std::int64_t(DateTime::nowUtc().microsecondsSinceEpoch()));
    stmt.run();
    for (const RepeatCopy& copy : series.copies) writeCopy(db, series.id, copy);
    transaction.commit();
}

// Two series with the same created_at are told apart by rowid, the higher one winning. Only that
// one series is tried: if its rule does not parse, the result is empty and no older series is
// looked up.
std::optional<RepeatSeries> seriesOf(DatabaseConnection& db, const QString& cardId) {
    if (!db.keepsRepeats()) return std::nullopt;
    SqliteStatement find = db.cached(
        "SELECT s.id, s.rule_json FROM repeat_copies c JOIN repeat_series s ON s.id = c.series_id "
        "WHERE c.card_id = ?1 ORDER BY s.created_at DESC, s.rowid DESC LIMIT 1");
    find.bind(1, cardId);
    if (!find.step() || !find.isText(0) || !find.isText(1)) return std::nullopt;
    RepeatSeries series;
    series.id = find.text(0);
    try {
        series.rule = RepeatRule::fromJsonText(find.utf8(1));
    } catch (const std::exception& e) {
        qDebug().noquote() << "A repeat series does not read:" << e.what();
        return std::nullopt;
    }
    SqliteStatement copies =
        db.cached("SELECT date, card_json FROM repeat_copies WHERE series_id = ?1 ORDER BY date, card_id");
    copies.bind(1, series.id);
    while (copies.step()) {
        if (!copies.isText(0) || !copies.isText(1)) continue;
        try {
            series.copies.push_back({copies.text(0), json_io::entryFromJson(json_io::parse(copies.utf8(1)))});
        } catch (const std::exception&) {
            // A copy that does not read can be compared with nothing: it is left out.
        }
    }
    return series;
}

QSet<QString> cardIds(DatabaseConnection& db) {
    QSet<QString> out;
    if (!db.keepsRepeats()) return out;
    SqliteStatement stmt = db.cached("SELECT DISTINCT card_id FROM repeat_copies");
    while (stmt.step()) out.insert(stmt.text(0));
    return out;
}

// Only the listed copies are written; others of the series stay, and the repeat_series row keeps
// its rule and created_at.
void replaceCopies(DatabaseConnection& db, const QString& seriesId, const QList<RepeatCopy>& copies) {
    if (!db.keepsRepeats()) return;
    SqliteTransaction transaction(db);
    for (const RepeatCopy& copy : copies) writeCopy(db, seriesId, copy);
    transaction.commit();
}

void removeCopies(DatabaseConnection& db, const QString& seriesId, const QStringList& cardIds) {
    if (!db.keepsRepeats()) return;
    SqliteTransaction transaction(db);
    for (const QString& id : cardIds) {
        SqliteStatement stmt = db.cached("DELETE FROM repeat_copies WHERE series_id = ?1 AND card_id = ?2");
        stmt.bind(1, seriesId).bind(2, id);
        stmt.run();
    }
    // Must run after the deletes above. With copies a and b, removing a keeps the series row;
    // removing both deletes it.
    SqliteStatement empty = db.cached(
        "DELETE FROM repeat_series WHERE id = ?1 AND NOT EXISTS (SELECT 1 FROM repeat_copies WHERE series_id = ?1)");
    empty.bind(1, seriesId);
    empty.run();
    transaction.commit();
}

}  // namespace repeat_store
