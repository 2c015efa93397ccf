/*
 * Stores day pages, the queue of changes still to upload, and holiday names in three SQLite
 * tables: cached_days, pending_changes and holidays. A day is cached by saveDayCacheTo and queued
 * by addPendingChangeTo; neither opens a transaction, so a caller can wrap both in one.
 * getPendingChanges then lists the queue, and completeUpload takes a sent row out while storing
 * the page in the cache. A queued change outranks the cache: pruning and the bulk save both leave
 * a day alone while its key is in pending_changes.
 */
#include "database_queries.h"

#include "database_connection.h"

#include <QVariantMap>
#include <sqlite3.h>

#include <stdexcept>

namespace database_queries {

namespace {

// Keeps SQLite's own storage class, so PendingChange::fromMap sees the type that is really in the
// row. A blob becomes a QByteArray and NULL an invalid QVariant.
QVariant columnValue(const SqliteStatement& stmt, int column) {
    switch (stmt.columnType(column)) {
    case SQLITE_INTEGER: return QVariant(qlonglong(stmt.integer(column)));
    case SQLITE_FLOAT: return QVariant(stmt.real(column));
    case SQLITE_TEXT: return QVariant(stmt.text(column));
    case SQLITE_BLOB: return QVariant(stmt.utf8(column));
    default: return QVariant();
    }
}

// "2026-03%": the year in plain decimal, the month in two digits.
QString monthPattern(int year, int month) {
    return QString::number(year) + u'-' + QString::number(month).rightJustified(2, u'0') + u'%';
}

}  // namespace

// No row gives nullopt, but a row that is not text throws, and so does a parse error from
// fromJsonText, which is not caught here. Callers can thus tell a missing day from a damaged one.
std::optional<DayPage> getDay(DatabaseConnection& db, const QString& dateKey) {
    SqliteStatement stmt = db.cached("SELECT data_json FROM cached_days WHERE date = ?1 LIMIT 1");
    stmt.bind(1, dateKey);
    if (!stmt.step()) return std::nullopt;
    if (!stmt.isText(0)) throw std::runtime_error("type error: \"data_json\" is not a text");
    return DayPage::fromJsonText(stmt.utf8(0));
}

void saveDayCacheTo(DatabaseConnection& db, const DayPage& page) {
    SqliteStatement stmt =
        db.cached("INSERT OR REPLACE INTO cached_days (date, data_json, updated_at) VALUES (?1, ?2, ?3)");
    stmt.bind(1, page.date).bind(2, page.toJsonText()).bind(3, page.updatedAt.toText());
    stmt.run();
}

// Keeps one queue row per day: a second save overwrites the payload of the first and reuses its
// id. Two saves of 2026-03-05 leave a single row holding the later text. completeUpload relies on
// this when it compares payloads, because the id alone does not show that the day was edited
// again.
void addPendingChangeTo(DatabaseConnection& db, const QString& dateKey, const QString& payloadJson) {
    std::optional<qint64> existing;
    {
        SqliteStatement find =
            db.cached("SELECT id FROM pending_changes WHERE entity_type = 'day' AND entity_id = ?1 LIMIT 1");
        find.bind(1, dateKey);
        if (find.step()) existing = find.integer(0);
    }
    // The stamp is renewed on updates too, and getPendingChanges sorts by it, so an edited day
    // takes its place by its latest save and not its first.
    const QString stamp = db.nextQueueStamp();
    if (existing) {
        SqliteStatement update = db.cached(
            "UPDATE pending_changes SET action = 'save', payload_json = ?1, created_at = ?2 WHERE id = ?3");
        update.bind(1, payloadJson).bind(2, stamp).bind(3, *existing);
        update.run();
    } else {
        SqliteStatement insert =
            db.cached("INSERT INTO pending_changes (entity_type, entity_id, action, payload_json, created_at) "
                      "VALUES ('day', ?1, 'save', ?2, ?3)");
        insert.bind(1, dateKey).bind(2, payloadJson).bind(3, stamp);
        insert.run();
    }
}

QList<PendingChange> getPendingChanges(DatabaseConnection& db) {
    // The order must match the SELECT below, since values are paired with names by index; a new
    // column also needs the loop bound of 6 raised.
    static const char* const kColumns[] = {"id", "entity_type", "entity_id", "action", "payload_json", "created_at"};
    SqliteStatement stmt =
        db.cached("SELECT id, entity_type, entity_id, action, payload_json, created_at FROM pending_changes "
                  "ORDER BY created_at ASC, id ASC");
    QList<PendingChange> out;
    while (stmt.step()) {
        QVariantMap row;
        for (int i = 0; i < 6; ++i) row.insert(QLatin1String(kColumns[i]), columnValue(stmt, i));
        try {
            out.push_back(PendingChange::fromMap(row));
        } catch (const std::exception& e) {
            // One unreadable row fails the whole listing instead of being skipped, so a queued
            // change is not silently passed over.
            throw std::runtime_error(std::string("unreadable pending change: ") + e.what());
        }
    }
    return out;
}

// An id that is not in the table deletes nothing and raises no error.
void deletePendingChange(DatabaseConnection& db, qint64 id) {
    SqliteStatement stmt = db.cached("DELETE FROM pending_changes WHERE id = ?1");
    stmt.bind(1, id);
    stmt.run();
}

// COUNT(*) yields a row even for an empty table, so the number decides, not step() alone.
bool hasPendingChanges(DatabaseConnection& db) {
    SqliteStatement stmt = db.cached("SELECT COUNT(*) FROM pending_changes");
    return stmt.step() && stmt.integer(0) > 0;
}

// Removes the cached rows of queued days as well; their payloads stay in pending_changes.
void clearCacheOnly(DatabaseConnection& db) { db.cached("DELETE FROM cached_days").run(); }

// Collects the keys first and deletes afterwards, so the table is not changed while it is being
// read. An empty keepKeys dooms each dated row, yet the DELETE still spares days that have a
// queued change.
void pruneCachedDaysExcept(DatabaseConnection& db, const QSet<QString>& keepKeys) {
    QList<QString> doomed;
    {
        SqliteStatement dates = db.cached("SELECT date FROM cached_days");
        while (dates.step()) {
            // A NULL date cannot be matched by "date = ?" anyway.
            if (dates.columnType(0) == SQLITE_NULL) continue;
            const QString key = dates.text(0);
            if (!keepKeys.contains(key)) doomed.push_back(key);
        }
    }
    if (doomed.isEmpty()) return;
    SqliteTransaction transaction(db);
    for (const QString& key : doomed) {
        SqliteStatement remove = db.cached(
            "DELETE FROM cached_days WHERE date = ?1 AND date NOT IN (SELECT entity_id FROM pending_changes)");
        remove.bind(1, key);
        remove.run();
    }
    transaction.commit();
}

// Merges into the table: a date already present gets the new name, and dates not in the set keep
// theirs. One transaction covers the whole set.
void saveHolidays(DatabaseConnection& db, const HolidaySet& namesByDayKey) {
    if (namesByDayKey.isEmpty()) return;
    SqliteTransaction transaction(db);
    for (const auto& [key, name] : namesByDayKey.entries()) {
        SqliteStatement insert = db.cached("INSERT OR REPLACE INTO holidays (date, name) VALUES (?1, ?2)");
        insert.bind(1, key).bind(2, name);
        insert.run();
    }
    transaction.commit();
}

// A NULL name counts as no holiday, the same as a missing row.
std::optional<QString> getHolidayName(DatabaseConnection& db, const QString& dateKey) {
    SqliteStatement stmt = db.cached("SELECT name FROM holidays WHERE date = ?1 LIMIT 1");
    stmt.bind(1, dateKey);
    if (!stmt.step()) return std::nullopt;
    if (stmt.columnType(0) == SQLITE_NULL) return std::nullopt;
    if (!stmt.isText(0)) throw std::runtime_error("type error: holiday \"name\" is not a text");
    return stmt.text(0);
}

QSet<QString> getDatesWithContentForMonth(DatabaseConnection& db, int year, int month) {
    SqliteStatement stmt = db.cached("SELECT date, data_json FROM cached_days WHERE date LIKE ?1");
    stmt.bind(1, monthPattern(year, month));
    QSet<QString> out;
    while (stmt.step()) {
        if (!stmt.isText(1)) continue;
        try {
            const DayPage page = DayPage::fromJsonText(stmt.utf8(1));
            if (!page.notes.trimmed().isEmpty() || !page.timelineEntries.isEmpty() || !page.todos.isEmpty()) {
                out.insert(stmt.text(0));
            }
        } catch (const std::exception&) {
            // An unreadable page has no mark.
        }
    }
    return out;
}

// Skips rows that are not text, where getHolidayName throws for a name of the wrong type.
QMap<QString, QString> getHolidaysForMonth(DatabaseConnection& db, int year, int month) {
    SqliteStatement stmt = db.cached("SELECT date, name FROM holidays WHERE date LIKE ?1");
    stmt.bind(1, monthPattern(year, month));
    QMap<QString, QString> out;
    while (stmt.step()) {
        if (!stmt.isText(0) || !stmt.isText(1)) continue;  // not a usable holiday row
        out.insert(stmt.text(0), stmt.text(1));
    }
    return out;
}

// Finishes an upload only if the queue row still holds the text that was sent. If the day was
// edited meanwhile, addPendingChangeTo has put a new payload under the same id; the comparison
// then fails, false is returned before anything is written, and the newer edit stays queued.
// Otherwise the queue row goes and the page is cached in one transaction, so neither happens
// without the other.
bool completeUpload(DatabaseConnection& db, qint64 id, const QString& sentPayload, const DayPage& plainPage) {
    SqliteTransaction transaction(db);
    {
        SqliteStatement find = db.cached("SELECT payload_json FROM pending_changes WHERE id = ?1");
        find.bind(1, id);
        if (!find.step() || !find.isText(0) || find.text(0) != sentPayload) return false;
    }
    deletePendingChange(db, id);
    saveDayCacheTo(db, plainPage);
    transaction.commit();
    return true;
}

// The queue check sits inside the INSERT, so each page is tested and written by one statement. A
// day with a queued change keeps its cached row, and the remaining pages are still saved.
void saveDaysCacheUnlessQueued(DatabaseConnection& db, const QList<DayPage>& pages) {
    if (pages.isEmpty()) return;
    SqliteTransaction transaction(db);
    for (const DayPage& page : pages) {
        SqliteStatement stmt = db.cached(
            "INSERT OR REPLACE INTO cached_days (date, data_json, updated_at) SELECT ?1, ?2, ?3 "
            "WHERE NOT EXISTS (SELECT 1 FROM pending_changes WHERE entity_id = ?1)");
        stmt.bind(1, page.date).bind(2, page.toJsonText()).bind(3, page.updatedAt.toText());
        stmt.run();
    }
    transaction.commit();
}

}  // namespace database_queries
