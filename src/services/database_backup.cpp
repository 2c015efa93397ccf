#include "database_backup.h"

#include "database_connection.h"
#include "database_queries.h"
#include "json_io.h"

#include <stdexcept>

namespace database_backup {

QByteArray emptyExport() {
    Json root = Json::object();
    root["schemaVersion"] = 1;
    root["days"] = Json::array();
    return json_io::dump(root, 2);
}

QByteArray exportAll(DatabaseConnection& db, const std::optional<QString>& from, const std::optional<QString>& to) {
    const bool hasFrom = from && !from->isEmpty();
    const bool hasTo = to && !to->isEmpty();
    const char* sql = nullptr;
    if (hasFrom && hasTo) {
        sql = "SELECT date, data_json FROM cached_days WHERE date >= ?1 AND date <= ?2 ORDER BY date ASC";
    } else if (hasFrom) {
        sql = "SELECT date, data_json FROM cached_days WHERE date >= ?1 ORDER BY date ASC";
    } else if (hasTo) {
        sql = "SELECT date, data_json FROM cached_days WHERE date <= ?2 ORDER BY date ASC";
    } else {
        sql = "SELECT date, data_json FROM cached_days ORDER BY date ASC";
    }
    SqliteStatement stmt = db.cached(sql);
    if (hasFrom) stmt.bind(1, *from);
    if (hasTo) stmt.bind(2, *to);

    Json days = Json::array();
    while (stmt.step()) {
        if (!stmt.isText(1)) continue;
        const QByteArray text = stmt.utf8(1);
        if (text.isEmpty()) continue;
        try {
            days.push_back(json_io::toJson(json_io::dayPageFromJson(json_io::parse(text))));
        } catch (const std::exception&) {
            // A row that does not read as a page is left out of the backup.
        }
    }

    Json root = Json::object();
    root["schemaVersion"] = 1;
    root["days"] = std::move(days);
    root["exportedAt"] = json_io::utf8(DateTime::nowLocal().toText());
    if (hasFrom && hasTo) {
        Json range = Json::object();
        range["from"] = json_io::utf8(*from);
        range["to"] = json_io::utf8(*to);
        root["exportedRange"] = std::move(range);
    }
    return json_io::dump(root, 2);
}

void importAll(DatabaseConnection& db, const QByteArray& jsonObjectText, const std::atomic<quint64>& generation,
               quint64 startGeneration) {
    const Json root = json_io::parse(jsonObjectText);
    if (!root.is_object()) throw std::runtime_error("the backup is not a JSON object");
    const auto days = root.find("days");
    if (days == root.end() || days->is_null()) return;
    if (!days->is_array()) throw std::runtime_error("type error: \"days\" is not a list");

    for (const Json& element : *days) {
        // Days must never land in another notebook's file.
        if (generation.load() != startGeneration) return;
        if (!element.is_object()) continue;
        DayPage page;
        QString payload;
        try {
            page = json_io::dayPageFromJson(element);
            payload = QString::fromUtf8(page.toJsonText());
        } catch (const std::exception&) {
            continue;  // a broken day is skipped; the others still count
        }
        // Cache row and queue row together, so that a crash leaves whole days only. A failing
        // write is not skipped: it ends the import and reaches the caller.
        SqliteTransaction transaction(db);
        database_queries::saveDayCacheTo(db, page);
        database_queries::addPendingChangeTo(db, page.date, payload);
        transaction.commit();
    }
}

}  // namespace database_backup
