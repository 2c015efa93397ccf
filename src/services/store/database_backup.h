#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <optional>

class DatabaseConnection;

// JSON backups of a notebook's cached days: {"schemaVersion", "days", "exportedAt",
// "exportedRange"}. Run on the store's worker thread.
namespace database_backup {

// The backup object as two-space indented JSON text. `from` and `to` bound the day keys when
// non-empty; "exportedRange" is written only when both are.
QByteArray exportAll(DatabaseConnection& db, const std::optional<QString>& from, const std::optional<QString>& to);
// The backup text of a store without a database: {"schemaVersion": 1, "days": []}.
QByteArray emptyExport();
// Writes each day of "days" in file order: its cache row and its queue row always in the
// same transaction. Elements that are not objects or do not read as pages are skipped; a
// missing "days" or one that is not a list, a list none of whose days can be read (nothing is
// written then), text that is not a JSON object, and SQLite failures throw. Stops before the
// next day once `generation` no longer equals `startGeneration`.
void importAll(DatabaseConnection& db, const QByteArray& jsonObjectText, const std::atomic<quint64>& generation,
               quint64 startGeneration);

}  // namespace database_backup
