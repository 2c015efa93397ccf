#include "services/store/database_queries.h"

#include "services/store/database_connection.h"
#include "services/store/page_history.h"

#include <QDebug>
#include <QVariantMap>
#include <sqlite3.h>

#include <stdexcept>

namespace database_queries {

namespace {

// Keeps the type SQLite stored, whatever the column declares; NULL becomes an invalid QVariant,
// which isNull() reports as null.
QVariant columnValue(const SqliteStatement& stmt, int column) {
    switch (stmt.columnType(column)) {
    case SQLITE_INTEGER: return QVariant(qlonglong(stmt.integer(column)));
    case SQLITE_FLOAT: return QVariant(stmt.real(column));
    case SQLITE_TEXT: return QVariant(stmt.text(column));
    case SQLITE_BLOB: return QVariant(stmt.utf8(column));
    default: return QVariant();
    }
}

bool isQueued(DatabaseConnection& db, const QString& dayKey) {
    SqliteStatement queued = db.cached("SELECT 1 FROM pending_changes WHERE entity_id = ?1");
    queued.bind(1, dayKey);
    return queued.step();
}

bool hasContent(const DayPage& page) {
    return !page.notes.isEmpty() || !page.todos.isEmpty() || !page.timelineEntries.isEmpty();
}

// "2026-03": the year in plain decimal, the month in two digits.
QString monthPrefix(int year, int month) {
    return QString::number(year) + u'-' + QString::number(month).rightJustified(2, u'0');
}

// The month's rows: "date LIKE 'YYYY-MM%'". The range in front selects the same keys through
// the date index (every text beginning with the prefix sorts between the prefix and the
// prefix with its last character raised), so that the other days are never read.
SqliteStatement monthQuery(DatabaseConnection& db, const char* sql, int year, int month) {
    const QString prefix = monthPrefix(year, month);
    QString upper = prefix;
    // "2026-03" gives the bound "2026-04". Raising the character also works where it is no longer
    // a date: "2026-09" gives "2026-0:", as ':' follows '9', and "2026-12" gives "2026-13".
    upper[upper.size() - 1] = QChar(upper.back().unicode() + 1);
    SqliteStatement stmt = db.cached(sql);
    stmt.bind(1, prefix).bind(2, upper).bind(3, prefix + u'%');
    return stmt;
}

}  // namespace

// Gives nothing only when the day has no row; a row that is not text or does not parse throws, so
// damage is not mistaken for an absent day.
std::optional<DayPage> getDay(DatabaseConnection& db, const QString& dateKey) {
    SqliteStatement stmt = db.cached("SELECT data_json FROM cached_days WHERE date = ?1 LIMIT 1");
    stmt.bind(1, dateKey);
    if (!stmt.step()) return std::nullopt;
    if (!stmt.isText(0)) throw std::runtime_error("type error: \"data_json\" is not a text");
    return DayPage::fromJsonText(stmt.utf8(0));
}

void saveDayCacheTo(DatabaseConnection& db, const DayPage& page) { saveDayCacheTo(db, page, page.toJsonText()); }

// pageJson must be the JSON of this same page, which is not checked. Passing it in lets a caller
// store one identical text in the cache and the queue without serializing twice.
void saveDayCacheTo(DatabaseConnection& db, const DayPage& page, const QByteArray& pageJson) {
    SqliteStatement stmt =
        db.cached("INSERT OR REPLACE INTO cached_days (date, data_json, updated_at) VALUES (?1, ?2, ?3)");
    stmt.bind(1, page.date).bind(2, pageJson).bind(3, page.updatedAt.toText());
    stmt.run();
}

namespace {

// Changes whenever another connection commits to the file.
std::int64_t dataVersion(DatabaseConnection& db) {
    // SQLite does not change this number for commits of the same connection, so the index must be
    // kept current with our own inserts separately.
    SqliteStatement version = db.cached("PRAGMA data_version");
    return version.step() ? version.integer(0) : -1;
}

void rebuildQueueIndex(DatabaseConnection& db) {
    auto& index = db.queueIndex();
    index.idByDay.clear();
    // Stays false until all rows are read: if reading throws halfway, the next lookup rebuilds
    // instead of using a partial index.
    index.built = false;
    // Taken before the rows are read, so a commit by another connection in between leaves an older
    // number here and causes another rebuild, not a stale index.
    index.dataVersion = dataVersion(db);
    SqliteStatement rows = db.cached("SELECT id, entity_id FROM pending_changes WHERE entity_type = 'day' ORDER BY id");
    while (rows.step()) {
        if (!rows.isText(1)) continue;  // "entity_id = ?" with a text never matches it either
        const QString day = rows.text(1);
        if (!index.idByDay.contains(day)) index.idByDay.insert(day, rows.integer(0));  // the first id of a day
    }
    index.built = true;
}

// The answer of "SELECT id FROM pending_changes WHERE entity_type = 'day' AND entity_id = ?
// LIMIT 1", from the connection's queue index.
std::optional<qint64> findQueuedDay(DatabaseConnection& db, const QString& dateKey) {
    auto& index = db.queueIndex();
    if (!index.built || index.dataVersion != dataVersion(db)) rebuildQueueIndex(db);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto it = index.idByDay.constFind(dateKey);
        // A miss is answered without a query, which is why every insert of a day row here has to
        // be entered in the index.
        if (it == index.idByDay.constEnd()) return std::nullopt;
        // The day is checked as well as the id: after a rolled-back insert SQLite can give the
        // same id to another day's row.
        SqliteStatement check = db.cached(
            "SELECT 1 FROM pending_changes WHERE id = ?1 AND entity_type = 'day' AND entity_id = ?2");
        check.bind(1, *it).bind(2, dateKey);
        if (check.step()) return *it;
        // Deleted, or its insert rolled back: learn the queue afresh.
        rebuildQueueIndex(db);
    }
    return std::nullopt;
}

}  // namespace

void addPendingChangeTo(DatabaseConnection& db, const QString& dateKey, const QString& payloadJson) {
    const std::optional<qint64> existing = findQueuedDay(db, dateKey);
    // The new stamp moves a day edited again to the end of the queue although its id stays. With A
    // as id 1 and B as id 2, editing A again makes the order B, A.
    const QString stamp = db.nextQueueStamp();
    if (existing) {
        // Reusing the row keeps one queue row per day with the latest payload; setting the action
        // also turns a queued delete back into a save.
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
        // The rowid must be read before any other insert on this connection. If the caller's
        // transaction is rolled back, the entry stays behind and findQueuedDay discards it when
        // its check fails.
        db.queueIndex().idByDay.insert(dateKey, sqlite3_last_insert_rowid(db.handle()));
    }
}

void persistEdit(DatabaseConnection& db, const DayPage& page) {
    const QByteArray json = page.toJsonText();
    // One commit covers both writes, so the cache cannot show an edit that was never queued for
    // upload.
    SqliteTransaction transaction(db);
    saveDayCacheTo(db, page, json);
    addPendingChangeTo(db, page.date, QString::fromUtf8(json));
    transaction.commit();
}

void persistEdits(DatabaseConnection& db, const QList<DayPage>& pages) {
    SqliteTransaction transaction(db);
    for (const DayPage& page : pages) {
        const QByteArray json = page.toJsonText();
        saveDayCacheTo(db, page, json);
        addPendingChangeTo(db, page.date, QString::fromUtf8(json));
    }
    transaction.commit();
}

QList<PendingChange> getPendingChanges(DatabaseConnection& db) {
    static const char* const kColumns[] = {"id", "entity_type", "entity_id", "action", "payload_json", "created_at"};
    // The id settles the order of equal stamps. The columns must stay in the order of kColumns,
    // since they are paired by position.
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
            // One damaged row must not stop the rest of the queue: it stays in place, is left
            // out of the answer and is reported once per open database.
            const QVariant id = row.value(QStringLiteral("id"));
            const QString which = id.isNull() ? QStringLiteral("without id") : id.toString();
            if (db.reportUnreadableQueueRow(which)) {
                qDebug().noquote() << "Skipping unreadable pending change" << which + ":" << e.what();
            }
        }
    }
    return out;
}

void deletePendingChange(DatabaseConnection& db, qint64 id) {
    SqliteStatement stmt = db.cached("DELETE FROM pending_changes WHERE id = ?1");
    stmt.bind(1, id);
    stmt.run();
}

// Counts every row, including damaged ones that getPendingChanges leaves out, so this can be true
// while that list is empty.
bool hasPendingChanges(DatabaseConnection& db) {
    SqliteStatement stmt = db.cached("SELECT COUNT(*) FROM pending_changes");
    return stmt.step() && stmt.integer(0) > 0;
}

void clearCacheOnly(DatabaseConnection& db) {
    SqliteTransaction transaction(db);
    // Every page with something on it is kept as a version before it goes.
    QList<QPair<QString, QByteArray>> pages;
    {
        SqliteStatement rows = db.cached("SELECT date, data_json FROM cached_days");
        while (rows.step()) {
            if (rows.isText(0) && rows.isText(1)) pages.push_back({rows.text(0), rows.utf8(1)});
        }
    }
    for (const auto& [date, json] : pages) {
        try {
            const DayPage page = DayPage::fromJsonText(json);
            if (page.date == date && hasContent(page)) page_history::keepPage(db, page, VersionReason::reset);
        } catch (const std::exception&) {
            // A page that does not read cannot be shown again either.
        }
    }
    db.cached("DELETE FROM cached_days").run();
    transaction.commit();
}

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
        // The server has no page of the day any more: what was cached is kept as a version.
        if (!isQueued(db, key)) page_history::keepCachedPage(db, key, QByteArray(), VersionReason::server);
        SqliteStatement remove = db.cached(
            "DELETE FROM cached_days WHERE date = ?1 AND date NOT IN (SELECT entity_id FROM pending_changes)");
        remove.bind(1, key);
        remove.run();
    }
    transaction.commit();
}

void saveHolidays(DatabaseConnection& db, const HolidaySet& namesByDayKey) {
    // Names are only added or overwritten here, so an empty set means no change; in
    // replaceHolidaysOfYear it clears the year.
    if (namesByDayKey.isEmpty()) return;
    SqliteTransaction transaction(db);
    for (const auto& [key, name] : namesByDayKey.entries()) {
        SqliteStatement insert = db.cached("INSERT OR REPLACE INTO holidays (date, name) VALUES (?1, ?2)");
        insert.bind(1, key).bind(2, name);
        insert.run();
    }
    transaction.commit();
}

void replaceHolidaysOfYear(DatabaseConnection& db, int year, const HolidaySet& namesByDayKey) {
    // Keys of the year begin with "<year>-"; the range reaches them through the key's index.
    const QString prefix = QString::number(year) + u'-';
    SqliteTransaction transaction(db);
    SqliteStatement remove = db.cached("DELETE FROM holidays WHERE date >= ?1 AND date < ?2 AND substr(date, 1, ?3) = ?1");
    // '.' is the character right after '-', so for 2026 the range runs from "2026-" up to "2026."
    // and substr compares the first 5 characters.
    remove.bind(1, prefix).bind(2, QString::number(year) + u'.').bind(3, std::int64_t(prefix.size()));
    remove.run();
    // Keys are not checked against the year: a name for another year is written too, over that
    // day's old name.
    for (const auto& [key, name] : namesByDayKey.entries()) {
        SqliteStatement insert = db.cached("INSERT OR REPLACE INTO holidays (date, name) VALUES (?1, ?2)");
        insert.bind(1, key).bind(2, name);
        insert.run();
    }
    transaction.commit();
}

std::optional<QString> getHolidayName(DatabaseConnection& db, const QString& dateKey) {
    SqliteStatement stmt = db.cached("SELECT name FROM holidays WHERE date = ?1 LIMIT 1");
    stmt.bind(1, dateKey);
    if (!stmt.step()) return std::nullopt;
    // A NULL name counts as no holiday, while a number or blob throws.
    if (stmt.columnType(0) == SQLITE_NULL) return std::nullopt;
    if (!stmt.isText(0)) throw std::runtime_error("type error: holiday \"name\" is not a text");
    return stmt.text(0);
}

QSet<QString> getDatesWithContentForMonth(DatabaseConnection& db, int year, int month) {
    SqliteStatement stmt = monthQuery(
        db, "SELECT date, data_json FROM cached_days WHERE date >= ?1 AND date < ?2 AND date LIKE ?3", year, month);
    QSet<QString> out;
    while (stmt.step()) {
        if (!stmt.isText(1)) continue;
        try {
            const DayPage page = DayPage::fromJsonText(stmt.utf8(1));
            // Notes of nothing but white space give no mark, the same test as
            // RangeSheets::hasContent.
            if (!page.notes.trimmed().isEmpty() || !page.timelineEntries.isEmpty() || !page.todos.isEmpty()) {
                out.insert(stmt.text(0));
            }
        } catch (const std::exception&) {
            // An unreadable page has no mark.
        }
    }
    return out;
}

QMap<QString, QString> getHolidaysForMonth(DatabaseConnection& db, int year, int month) {
    SqliteStatement stmt =
        monthQuery(db, "SELECT date, name FROM holidays WHERE date >= ?1 AND date < ?2 AND date LIKE ?3", year, month);
    QMap<QString, QString> out;
    while (stmt.step()) {
        if (!stmt.isText(0) || !stmt.isText(1)) continue;  // not a usable holiday row
        out.insert(stmt.text(0), stmt.text(1));
    }
    return out;
}

bool completeUpload(DatabaseConnection& db, qint64 id, const QString& sentPayload, const DayPage& plainPage) {
    return completeUpload(db, id, sentPayload, plainPage, std::nullopt, std::nullopt);
}

bool completeUpload(DatabaseConnection& db, qint64 id, const QString& queuedPayload, const DayPage& sentPage,
                    const std::optional<QString>& tag, const std::optional<QString>& mergeClashes) {
    SqliteTransaction transaction(db);
    bool unchanged = false;
    {
        SqliteStatement find = db.cached("SELECT payload_json FROM pending_changes WHERE id = ?1");
        find.bind(1, id);
        unchanged = find.step() && find.isText(0) && find.text(0) == queuedPayload;
    }
    if (unchanged) {
        const QByteArray sentJson = sentPage.toJsonText();
        // A merge replaces this computer's page: it is kept, with the values that lost.
        if (mergeClashes) page_history::keepCachedPage(db, sentPage.date, sentJson, VersionReason::merge, *mergeClashes);
        deletePendingChange(db, id);
        saveDayCacheTo(db, sentPage, sentJson);
        page_history::setAgreedPage(db, sentPage, tag);
    } else {
        // Edited while it was sent: the newer edit builds on the page that was queued, so that
        // page is what this computer last agreed on. What the server holds beyond it (a merge)
        // differs from it, and the next pass merges again instead of overwriting it.
        std::optional<DayPage> queued;
        try {
            queued = DayPage::fromJsonText(queuedPayload.toUtf8());
        } catch (const std::exception&) {
            return false;
        }
        page_history::setAgreedPage(db, *queued, std::nullopt);
        // The values that lost are kept even though the merge did not reach the cache.
        if (mergeClashes && !mergeClashes->isEmpty()) page_history::keepPage(db, *queued, VersionReason::merge, *mergeClashes);
    }
    transaction.commit();
    return unchanged;
}

namespace {

// Inside the caller's transaction. A queued day's page is built on the page agreed before, which
// therefore stays the agreed one.
void cacheServerPage(DatabaseConnection& db, const DayPage& page, const QByteArray& json,
                     const std::optional<QString>& tag) {
    page_history::keepCachedPage(db, page.date, json, VersionReason::server);
    saveDayCacheTo(db, page, json);
    if (isQueued(db, page.date)) return;
    if (tag) {
        page_history::setAgreedPage(db, page, tag);
    } else {
        page_history::agreeUnlessSame(db, page.date, json);
    }
}
}  // namespace

void saveServerPage(DatabaseConnection& db, const DayPage& page, const std::optional<QString>& tag) {
    const QByteArray json = page.toJsonText();
    SqliteTransaction transaction(db);
    cacheServerPage(db, page, json, tag);
    transaction.commit();
}

std::optional<DayPage> restoreVersion(DatabaseConnection& db, qint64 id, const DateTime& now) {
    SqliteTransaction transaction(db);
    const std::optional<PageVersion> version = page_history::version(db, id);
    if (!version) return std::nullopt;
    const DayPage page = version->page.copyWith({.updatedAt = now});
    const QByteArray json = page.toJsonText();
    page_history::keepCachedPage(db, page.date, json, VersionReason::restore);
    saveDayCacheTo(db, page, json);
    addPendingChangeTo(db, page.date, QString::fromUtf8(json));
    transaction.commit();
    return page;
}

bool completeDelete(DatabaseConnection& db, qint64 id, const QString& sentPayload) {
    // Comparison and removal are one statement, so no edit can slip in between. A delete that was
    // meanwhile turned into a save no longer matches and stays queued.
    SqliteStatement remove =
        db.cached("DELETE FROM pending_changes WHERE id = ?1 AND action = 'delete' AND payload_json = ?2");
    remove.bind(1, id).bind(2, sentPayload);
    remove.run();
    // Counts the rows of the latest write on this connection, so it must directly follow the run.
    return sqlite3_changes(db.handle()) > 0;
}

namespace {

// Inside the caller's transaction.
// The server's pages become the cached and the agreed ones, except on queued days. A cached page
// that differs is kept as a version; an agreed page that is unchanged keeps its tag.
void cacheUnlessQueued(DatabaseConnection& db, const QList<DayPage>& pages) {
    for (const DayPage& page : pages) {
        if (isQueued(db, page.date)) continue;
        cacheServerPage(db, page, page.toJsonText(), std::nullopt);
    }
}

}  // namespace

void saveDaysCacheUnlessQueued(DatabaseConnection& db, const QList<DayPage>& pages) {
    if (pages.isEmpty()) return;
    SqliteTransaction transaction(db);
    cacheUnlessQueued(db, pages);
    transaction.commit();
}

// Caches the given pages, then queues each cached day that has content and no queue row yet. It
// works on the whole cache, not just on pages, so an empty list still queues older days.
int queueEveryDay(DatabaseConnection& db, const QList<DayPage>& pages) {
    SqliteTransaction transaction(db);
    cacheUnlessQueued(db, pages);
    // Gathered before anything is queued, because addPendingChangeTo writes to the very table this
    // query tests against.
    QList<QPair<QString, QString>> unqueued;
    {
        SqliteStatement rows = db.cached(
            "SELECT date, data_json FROM cached_days WHERE date NOT IN (SELECT entity_id FROM pending_changes) "
            "ORDER BY date ASC");
        while (rows.step()) {
            if (!rows.isText(0) || !rows.isText(1)) continue;
            unqueued.push_back({rows.text(0), rows.text(1)});
        }
    }
    for (const auto& [date, json] : unqueued) {
        // A row that does not read would stop every upload pass at itself: it is left alone.
        // A page with nothing on it has nothing to encrypt.
        try {
            const DayPage page = DayPage::fromJsonText(json.toUtf8());
            // The queue row is filed under the key while the payload carries its own date; a row
            // where the two disagree is not queued.
            if (page.date != date) continue;
            // Notes are not trimmed here, so a page holding only spaces is queued although it gets
            // no mark in the month.
            if (page.notes.isEmpty() && page.todos.isEmpty() && page.timelineEntries.isEmpty()) continue;
        } catch (const std::exception&) {
            continue;
        }
        // The cached text is queued unchanged; parsing served only to check it.
        addPendingChangeTo(db, date, json);
    }
    // The result is the length of the whole queue, not the number added: 3 rows from before and 5
    // new ones give 8. Counting before the commit includes the rows just added.
    SqliteStatement count = db.cached("SELECT COUNT(*) FROM pending_changes");
    const int queued = count.step() ? int(count.integer(0)) : 0;
    transaction.commit();
    return queued;
}

}  // namespace database_queries
