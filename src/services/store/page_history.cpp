/*
 * Reads and writes the tables page_history and agreed_days on the caller's connection. Every
 * function checks keepsHistory(), directly or through insertVersion, and without it writes nothing
 * and gives an empty result. keepCachedPage reads the page still stored in cached_days, so it has
 * to run before the caller overwrites that row. Pages are stored as JSON text and parsed again on
 * reading, and a row that does not parse counts as missing instead of raising an error.
 */
#include "services/store/page_history.h"

#include "services/store/database_connection.h"

#include <sqlite3.h>

#include <stdexcept>

namespace page_history {

namespace {

void insertVersion(DatabaseConnection& db, const QString& dayKey, const QByteArray& pageJson, VersionReason reason,
                   const QString& clashesJson) {
    if (!db.keepsHistory()) return;
    SqliteStatement insert = db.cached(
        "INSERT INTO page_history (date, data_json, reason, saved_at, clashes_json) VALUES (?1, ?2, ?3, ?4, ?5)");
    insert.bind(1, dayKey).bind(2, pageJson).bind(3, VersionReasons::name(reason));
    // Microseconds since the epoch, the unit prune compares with its cutoff.
    insert.bind(4, std::int64_t(DateTime::nowUtc().microsecondsSinceEpoch()));
    // No clashes is stored as NULL, which readVersion tells apart from a text.
    if (clashesJson.isEmpty()) {
        insert.bindNull(5);
    } else {
        insert.bind(5, clashesJson);
    }
    insert.run();
}

}  // namespace

std::optional<AgreedPage> agreedPage(DatabaseConnection& db, const QString& dayKey) {
    if (!db.keepsHistory()) return std::nullopt;
    SqliteStatement stmt = db.cached("SELECT data_json, tag FROM agreed_days WHERE date = ?1");
    stmt.bind(1, dayKey);
    if (!stmt.step() || !stmt.isText(0)) return std::nullopt;
    AgreedPage agreed;
    try {
        agreed.page = DayPage::fromJsonText(stmt.utf8(0));
    } catch (const std::exception&) {
        // An agreed page that does not read is as good as none: the server's page is read first.
        return std::nullopt;
    }
    if (stmt.isText(1)) agreed.tag = stmt.text(1);
    return agreed;
}

// Replaces the day's row as a whole: without a tag, one stored earlier is lost even when the page
// is the same. agreeUnlessSame keeps it in that case.
void setAgreedPage(DatabaseConnection& db, const DayPage& page, const std::optional<QString>& tag) {
    if (!db.keepsHistory()) return;
    SqliteStatement stmt = db.cached("INSERT OR REPLACE INTO agreed_days (date, data_json, tag) VALUES (?1, ?2, ?3)");
    stmt.bind(1, page.date).bind(2, page.toJsonText());
    if (tag) {
        stmt.bind(3, *tag);
    } else {
        stmt.bindNull(3);
    }
    stmt.run();
}

void agreeUnlessSame(DatabaseConnection& db, const QString& dayKey, const QByteArray& pageJson) {
    if (!db.keepsHistory()) return;
    // The SELECT yields no row when the stored text equals the new one, so nothing is replaced.
    // With page A stored under tag t1, passing A leaves t1 in place, while passing B stores B with
    // a NULL tag. The texts are compared, not the parsed pages.
    SqliteStatement stmt = db.cached(
        "INSERT OR REPLACE INTO agreed_days (date, data_json, tag) SELECT ?1, ?2, NULL "
        "WHERE NOT EXISTS (SELECT 1 FROM agreed_days WHERE date = ?1 AND data_json = ?2)");
    stmt.bind(1, dayKey).bind(2, pageJson);
    stmt.run();
}

void keepCachedPage(DatabaseConnection& db, const QString& dayKey, const QByteArray& replacement, VersionReason reason,
                    const QString& clashesJson) {
    if (!db.keepsHistory()) return;
    QByteArray current;
    {
        // The block ends this statement before insertVersion runs its own.
        SqliteStatement stmt = db.cached("SELECT data_json FROM cached_days WHERE date = ?1");
        stmt.bind(1, dayKey);
        if (!stmt.step() || stmt.columnType(0) == SQLITE_NULL) return;
        current = stmt.utf8(0);
    }
    // An unchanged page is still kept when values lost a clash, since the version is where those
    // values are recorded.
    if (current == replacement && clashesJson.isEmpty()) return;
    // A page with nothing on it is not worth bringing back, unless values lost a clash.
    try {
        const DayPage page = DayPage::fromJsonText(current);
        if (page.notes.isEmpty() && page.todos.isEmpty() && page.timelineEntries.isEmpty() && clashesJson.isEmpty()) {
            return;
        }
    } catch (const std::exception&) {
        return;  // nor is one that does not read
    }
    insertVersion(db, dayKey, current, reason, clashesJson);
}

// Unlike keepCachedPage, this neither compares the page with the cached one nor leaves out an
// empty page.
void keepPage(DatabaseConnection& db, const DayPage& page, VersionReason reason, const QString& clashesJson) {
    insertVersion(db, page.date, page.toJsonText(), reason, clashesJson);
}

namespace {
// Columns id, date, data_json, reason, saved_at, clashes_json; none when the page does not read
// (a version that cannot be shown cannot be restored either).
std::optional<PageVersion> readVersion(const SqliteStatement& stmt) {
    if (!stmt.isText(1) || !stmt.isText(2)) return std::nullopt;
    PageVersion version;
    version.id = stmt.integer(0);
    version.dayKey = stmt.text(1);
    try {
        version.page = DayPage::fromJsonText(stmt.utf8(2));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    version.reason = stmt.isText(3) ? VersionReasons::fromString(stmt.text(3)) : VersionReason::server;
    version.savedAt = DateTime::fromMicroseconds(stmt.integer(4), true);
    if (stmt.isText(5)) version.clashesJson = stmt.text(5);
    return version;
}
}  // namespace

// The order follows id, not saved_at. Rows that do not read are left out, so the list can be
// shorter than the day's rows.
QList<PageVersion> versionsOf(DatabaseConnection& db, const QString& dayKey) {
    if (!db.keepsHistory()) return {};
    SqliteStatement stmt = db.cached(
        "SELECT id, date, data_json, reason, saved_at, clashes_json FROM page_history WHERE date = ?1 ORDER BY id DESC");
    stmt.bind(1, dayKey);
    QList<PageVersion> out;
    while (stmt.step()) {
        if (auto version = readVersion(stmt)) out.push_back(std::move(*version));
    }
    return out;
}

std::optional<PageVersion> version(DatabaseConnection& db, qint64 id) {
    if (!db.keepsHistory()) return std::nullopt;
    SqliteStatement stmt =
        db.cached("SELECT id, date, data_json, reason, saved_at, clashes_json FROM page_history WHERE id = ?1");
    stmt.bind(1, id);
    if (!stmt.step()) return std::nullopt;
    return readVersion(stmt);
}

int prune(DatabaseConnection& db, qint64 nowUs) {
    if (!db.keepsHistory()) return 0;
    // Rows are numbered per day from 1, the newest, and go only when both limits are passed. If a
    // day has 130 versions and the 50 oldest are past the age limit, numbers 101 to 130 are
    // deleted and the old ones from 81 to 100 stay.
    SqliteStatement stmt = db.cached(
        "DELETE FROM page_history WHERE id IN (SELECT id FROM (SELECT id, saved_at, "
        "ROW_NUMBER() OVER (PARTITION BY date ORDER BY id DESC) AS n FROM page_history) "
        "WHERE n > ?1 AND saved_at < ?2)");
    stmt.bind(1, std::int64_t(kKeepPerDay)).bind(2, std::int64_t(nowUs - kKeepMicroseconds));
    stmt.run();
    // Counts the rows of the connection's latest completed write, so no other statement may write
    // between run() and this call.
    return sqlite3_changes(db.handle());
}

}  // namespace page_history
