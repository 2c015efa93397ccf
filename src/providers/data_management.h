#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class DatabaseService;

// The data tools of the active notebook that the settings screen and the command line offer:
// backups out and in, and clearing the notebook's data on this device. The heavy parts run
// on the store's worker or a pool thread, never on the UI thread.
namespace DataManagement {

enum class ImportCheck { empty, invalid, noDays, daysNotList, noReadableDay, ok };

// Empty or white space only: empty; not JSON, or JSON that is not an object: invalid; an
// object without "days" (or with null): noDays; with "days" that is not a list: daysNotList;
// with days none of which reads as a page: noReadableDay. Each of these imports nothing. An
// empty list is a backup of no days: ok.
QCoro::Task<ImportCheck> checkImportText(QString text);
ImportCheck checkImportTextNow(const QByteArray& utf8);

// The backup text (two-space indentation) of the store's notebook, all days or a range.
QCoro::Task<QByteArray> exportBackup(DatabaseService& database, std::optional<QString> from,
                                     std::optional<QString> to);
// Writes every day of the backup into the store's notebook and queues it for upload.
QCoro::Task<void> importBackup(DatabaseService& database, QByteArray text);

// Deletes every cached day of the store's notebook, and with discardQueue its queued changes
// (one by one); the holiday table stays.
QCoro::Task<void> clearNotebookData(DatabaseService& database, bool discardQueue);

}  // namespace DataManagement
