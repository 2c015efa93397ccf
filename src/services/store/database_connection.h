#pragma once

#include "services/store/sqlite_connection.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <cstdint>
#include <limits>
#include <memory>

// The open database of one notebook: the file "tarvik_cache_<name>.db" in the documents folder
// with schema version 4. Lives on the store's worker thread.
class DatabaseConnection : public SqliteConnection {
public:
    static constexpr int kSchemaVersion = 4;

    // The file name for a notebook's dbName. Names that cannot leave the folder are used
    // unchanged; any other name is written as ".." followed by its UTF-8 bytes with every
    // byte outside [A-Za-z0-9_-] percent-encoded. No name kept unchanged contains "..", so
    // two different names never share a file.
    static QString fileName(const QString& dbName);
    // True when dbName is used unchanged: no "/", "\", ":", "..", or control character.
    static bool isPlainName(const QString& dbName);
    // The absolute path of the file inside documentsDir (empty when documentsDir is empty).
    static QString path(const QString& documentsDir, const QString& dbName);

    // Creates the documents folder when missing, opens or creates the file, sets WAL and the
    // pragmas, and creates or upgrades the schema in one transaction. Throws std::runtime_error.
    static std::unique_ptr<DatabaseConnection> open(const QString& documentsDir, const QString& dbName);

    // The created_at text for a queue write: the local now, but always later than the previous
    // stamp of this connection, so that the order of writes survives equal clock readings and
    // clock steps backwards.
    QString nextQueueStamp();
    // The stamp after `previous` for a clock reading of `now` (microseconds): now, or one
    // microsecond after previous when the clock has not moved past it.
    static std::int64_t laterStamp(std::int64_t previous, std::int64_t now);

    // The id of each day's queue row ("day" rows, the lowest id of a day), kept so that queueing a
    // day need not read the whole queue (the table has no index on the day). Only a hint:
    // its users confirm every hit against the table and rebuild it when another connection
    // has written to the file (PRAGMA data_version).
    struct QueueIndex {
        QHash<QString, std::int64_t> idByDay;
        std::int64_t dataVersion = -1;
        bool built = false;
    };
    QueueIndex& queueIndex() { return queueIndex_; }

    // True the first time a queue row is reported unreadable on this connection.
    bool reportUnreadableQueueRow(const QString& id) {
        if (reportedUnreadable_.contains(id)) return false;
        reportedUnreadable_.insert(id);
        return true;
    }

    // Whether the file has the agreed pages and the page history (a file of a newer version
    // written without them is used without them).
    bool keepsHistory() const { return keepsHistory_; }
    // Whether the file has the tables of repeated cards (the same holds for them).
    bool keepsRepeats() const { return keepsRepeats_; }

private:
    explicit DatabaseConnection(const QString& path) : SqliteConnection(path) {}
    void migrate();

    bool keepsHistory_ = false;
    bool keepsRepeats_ = false;

    std::int64_t lastQueueStampUs_ = std::numeric_limits<std::int64_t>::min();
    QueueIndex queueIndex_;
    QSet<QString> reportedUnreadable_;
};
