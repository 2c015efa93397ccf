/*
 * Checks a backup text before an import, passes backups to and from the store, and clears a
 * notebook's data. The check is a chain of early returns in which the first failed condition
 * decides the result; checkImportText() runs it on a pool thread over its own UTF-8 copy. Clearing
 * runs in steps, the cache first and then the queue, and looks between waits whether the store
 * still exists.
 */
#include "providers/data_management.h"

#include "models/json_io.h"
#include "services/store/database_service.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <nlohmann/json.hpp>
#include <qcoro/qcorofuture.h>

namespace DataManagement {

ImportCheck checkImportTextNow(const QByteArray& utf8) {
    if (utf8.trimmed().isEmpty()) return ImportCheck::empty;
    // With exceptions turned off, a syntax error yields a discarded value, which the next line
    // tests.
    const auto json = Json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) return ImportCheck::invalid;
    const auto days = json.find("days");
    if (days == json.end() || days->is_null()) return ImportCheck::noDays;
    if (!days->is_array()) return ImportCheck::daysNotList;
    if (days->empty()) return ImportCheck::ok;
    // Stops at the first day that reads as a page: a list of a number, a broken day and a good day
    // gives ok, while a list with just the number gives noReadableDay.
    for (const auto& element : *days) {
        if (!element.is_object()) continue;
        try {
            json_io::dayPageFromJson(element);
            return ImportCheck::ok;  // one readable day is enough
        } catch (const std::exception&) {
        }
    }
    return ImportCheck::noReadableDay;
}

QCoro::Task<ImportCheck> checkImportText(QString text) {
    // A backup of many years is megabytes of text: parsed off the UI thread.
    auto checking = QtConcurrent::run([bytes = text.toUtf8()] { return checkImportTextNow(bytes); });
    co_return co_await checking;
}

QCoro::Task<QByteArray> exportBackup(DatabaseService& database, std::optional<QString> from,
                                     std::optional<QString> to) {
    auto exporting = database.exportAll(std::move(from), std::move(to));
    co_return co_await std::move(exporting);
}

QCoro::Task<void> importBackup(DatabaseService& database, QByteArray text) {
    auto importing = database.importAll(std::move(text));
    co_await std::move(importing);
}

QCoro::Task<void> clearNotebookData(DatabaseService& database, bool discardQueue) {
    QPointer<DatabaseService> alive(&database);
    auto clearing = database.clearCacheOnly();
    co_await std::move(clearing);
    if (!discardQueue || !alive) co_return;
    auto reading = database.getPendingChanges();
    // A snapshot: a change queued while the loop runs is not in it and stays queued.
    const QList<PendingChange> queue = co_await std::move(reading);
    for (const PendingChange& change : queue) {
        if (!alive) co_return;
        // Deleting goes by id, so an entry without one is passed over.
        if (!change.id) continue;
        auto deleting = database.deletePendingChange(*change.id);
        co_await std::move(deleting);
    }
}

}  // namespace DataManagement
