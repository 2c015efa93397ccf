#include "sync_service.h"

#include "database_service.h"
#include "encryption_service.h"

SyncService::SyncService(std::shared_ptr<const ApiService> api, DatabaseService* database,
                         const EncryptionService* encryption, QString keyText, QString dbName, bool isLocal)
    : api_(std::move(api)),
      database_(database),
      encryption_(encryption),
      keyText_(std::move(keyText)),
      dbName_(std::move(dbName)),
      isLocal_(isLocal) {}

QCoro::Task<SyncResult> SyncService::syncPendingChanges() {
    if (isLocal_) co_return SyncResult{};
    // Everything a pass needs is copied first: the service may be replaced while it runs.
    const auto api = api_;
    DatabaseService* database = database_;
    const EncryptionService* encryption = encryption_;
    const QString keyText = keyText_;
    const QString dbName = dbName_;
    try {
        const quint64 generation = database->switchGeneration();
        // The store must hold this notebook's database; a queue is never sent to another
        // notebook's server. Every queue write of the pass goes to the database it read from.
        if (database->currentDbName() != dbName) co_return SyncResult{};
        const DatabaseBinding binding = database->bindCurrent();
        const QList<PendingChange> changes = co_await database->getPendingChanges(binding);
        for (const PendingChange& change : changes) {
            if (database->switchGeneration() != generation) break;
            if (change.action == PendingAction::delete_) {
                co_await api->deleteDay(change.entityId);
                // An edit made meanwhile turned the row into a save: it stays for the next pass.
                if (change.id) co_await database->completeDelete(binding, *change.id, change.payloadJson);
                continue;
            }
            const DayPage plain = DayPage::fromJsonText(change.payloadJson.toUtf8());
            const DayPage sealed = encryption->encryptDayPage(plain, keyText, dbName);
            co_await api->saveDay(sealed);
            if (change.id) co_await database->completeUpload(binding, *change.id, change.payloadJson, plain);
        }
    } catch (const ApiException& e) {
        co_return SyncResult{false, e.message, e.isUnauthorized, e.isUpdateRequired};
    } catch (const std::exception& e) {
        co_return SyncResult{false, QString::fromUtf8(e.what()), false, false};
    }
    co_return SyncResult{};
}
