#include "services/store/database_connection.h"

#include "models/date_time.h"
#include "services/store/database_search.h"
#include "services/store/owner_only_file.h"
#include "services/store/page_history.h"

#include <QDir>
#include <QFileInfo>
#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>

bool DatabaseConnection::isPlainName(const QString& dbName) {
    if (dbName.contains(QLatin1String(".."))) return false;
    for (const QChar c : dbName) {
        const char16_t u = c.unicode();
        if (u == u'/' || u == u'\\' || u == u':' || u < 0x20 || u == 0x7f) return false;
        // C1 controls, line and paragraph separators: control characters too.
        if ((u >= 0x80 && u <= 0x9f) || u == 0x2028 || u == 0x2029) return false;
    }
    return true;
}

QString DatabaseConnection::fileName(const QString& dbName) {
    QString name;
    if (isPlainName(dbName)) {
        name = dbName;
    } else {
        // The encoded part holds only [A-Za-z0-9_%-]; the ".." in front sets it apart from
        // every name that is used unchanged.
        const QByteArray escaped = dbName.toUtf8().toPercentEncoding(QByteArray(), QByteArray("~."), '%');
        name = QStringLiteral("..") + QString::fromLatin1(escaped);
    }
    return QStringLiteral("tarvik_cache_") + name + QStringLiteral(".db");
}

QString DatabaseConnection::path(const QString& documentsDir, const QString& dbName) {
    if (documentsDir.isEmpty()) return {};
    return QFileInfo(QDir(documentsDir).filePath(fileName(dbName))).absoluteFilePath();
}

std::unique_ptr<DatabaseConnection> DatabaseConnection::open(const QString& documentsDir, const QString& dbName) {
    if (documentsDir.isEmpty()) throw std::runtime_error("the documents folder is not known");
    if (!QDir().mkpath(documentsDir)) {
        throw std::runtime_error(("cannot create the documents folder " + documentsDir).toStdString());
    }
    const QString file = path(documentsDir, dbName);
    // The notebook's pages are the user's own: the file and its journal files are the
    // owner's alone (SQLite gives the journal files the mode of the database file).
    makeOwnerOnly(file);
    for (const char* suffix : {"-wal", "-shm"}) makeOwnerOnly(file + QLatin1String(suffix), false);
    std::unique_ptr<DatabaseConnection> db(new DatabaseConnection(file));
    if (sqlite3_db_readonly(db->handle(), "main") == 1) throw std::runtime_error("attempt to write a readonly database");
    db->exec("PRAGMA busy_timeout = 5000");
    // Reads the header first: a file that is not a database fails here, before anything is written.
    db->exec("PRAGMA journal_mode = WAL");
    db->exec("PRAGMA synchronous = NORMAL");
    // Ten years of pages fit in memory; searches and exports read them all.
    db->exec("PRAGMA cache_size = -32768");
    db->exec("PRAGMA mmap_size = 268435456");
    database_search::registerFunctions(db->handle());
    db->migrate();
    page_history::prune(*db, DateTime::nowUtc().microsecondsSinceEpoch());
    return db;
}

void DatabaseConnection::migrate() {
    SqliteTransaction transaction(*this);
    const std::int64_t version = queryInt("PRAGMA user_version");
    auto createHolidaysTable = [this] {
        exec("CREATE TABLE IF NOT EXISTS holidays (date TEXT PRIMARY KEY, name TEXT NOT NULL)");
    };
    if (version == 0) {
        exec("CREATE TABLE cached_days (date TEXT PRIMARY KEY, data_json TEXT NOT NULL, updated_at TEXT NOT NULL)");
        exec("CREATE TABLE pending_changes (id INTEGER PRIMARY KEY AUTOINCREMENT, entity_type TEXT NOT NULL, "
             "entity_id TEXT NOT NULL, action TEXT NOT NULL, payload_json TEXT NOT NULL, created_at TEXT NOT NULL)");
        createHolidaysTable();
    } else if (version == 1) {
        createHolidaysTable();
    }
    // Version 3: the page each day last agreed on with the server, and the versions of pages
    // that something other than an edit here replaced. The tables above stay as they are.
    if (version >= 0 && version <= 2) {
        exec("CREATE TABLE IF NOT EXISTS agreed_days (date TEXT PRIMARY KEY, data_json TEXT NOT NULL, tag TEXT)");
        exec("CREATE TABLE IF NOT EXISTS page_history (id INTEGER PRIMARY KEY AUTOINCREMENT, date TEXT NOT NULL, "
             "data_json TEXT NOT NULL, reason TEXT NOT NULL, saved_at INTEGER NOT NULL, clashes_json TEXT)");
        exec("CREATE INDEX IF NOT EXISTS page_history_by_date ON page_history (date, id)");
        // A day that is not queued holds what was last downloaded or sent: what both agree on.
        if (version > 0) {
            exec("INSERT OR IGNORE INTO agreed_days (date, data_json, tag) SELECT date, data_json, NULL FROM cached_days "
                 "WHERE date NOT IN (SELECT entity_id FROM pending_changes)");
        }
    }
    // Version 4: the cards repeated to later days, as this computer remembers them. Never sent.
    if (version >= 0 && version <= 3) {
        exec("CREATE TABLE IF NOT EXISTS repeat_series (id TEXT PRIMARY KEY, rule_json TEXT NOT NULL, "
             "created_at INTEGER NOT NULL)");
        exec("CREATE TABLE IF NOT EXISTS repeat_copies (series_id TEXT NOT NULL, date TEXT NOT NULL, "
             "card_id TEXT NOT NULL, card_json TEXT NOT NULL, PRIMARY KEY (series_id, card_id))");
        exec("CREATE INDEX IF NOT EXISTS repeat_copies_by_card ON repeat_copies (card_id)");
        // A file of a newer (or unknown) version is left exactly as it is, version number included.
        exec("PRAGMA user_version = 4");
    }
    keepsHistory_ = queryInt("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND "
                             "name IN ('agreed_days', 'page_history')") == 2;
    keepsRepeats_ = queryInt("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND "
                             "name IN ('repeat_series', 'repeat_copies')") == 2;
    transaction.commit();
}

std::int64_t DatabaseConnection::laterStamp(std::int64_t previous, std::int64_t now) {
    return previous == std::numeric_limits<std::int64_t>::min() ? now : std::max(now, previous + 1);
}

QString DatabaseConnection::nextQueueStamp() {
    lastQueueStampUs_ = laterStamp(lastQueueStampUs_, DateTime::nowLocal().microsecondsSinceEpoch());
    return DateTime::fromMicroseconds(lastQueueStampUs_, false).toText();
}
