#include "services/sync/sync_service.h"

#include "services/store/database_service.h"
#include "services/sync/encryption_service.h"

#include <QCryptographicHash>

namespace {
// The error of a pass whose store went away while it waited.
SyncResult storeClosed() { return SyncResult{false, QStringLiteral("The local store was closed"), false, false, {}}; }

UnreadableChange unreadable(const QString& dbName, const PendingChange& change, const char* reason) {
    const QByteArray digest =
        QCryptographicHash::hash(change.payloadJson.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    const QString id = change.id ? QString::number(*change.id) : QStringLiteral("-");
    return {dbName + u'/' + id + u'/' + QString::fromLatin1(digest), change.entityId, QString::fromUtf8(reason)};
}
}  // namespace

SyncService::SyncService(std::shared_ptr<const ApiService> api, DatabaseService* database,
                         std::shared_ptr<const EncryptionService> encryption, QString keyText, QString dbName,
                         bool isLocal)
    : api_(std::move(api)),
      database_(database),
      encryption_(std::move(encryption)),
      keyText_(std::move(keyText)),
      dbName_(std::move(dbName)),
      isLocal_(isLocal) {}

QCoro::Task<SyncResult> SyncService::syncPendingChanges() {
    if (isLocal_) co_return SyncResult{};
    // Everything a pass needs is copied first: the service may be replaced while it runs.
    const auto api = api_;
    const QPointer<DatabaseService> database = database_;
    const auto encryption = encryption_;
    const QString keyText = keyText_;
    const QString dbName = dbName_;
    QList<UnreadableChange> passedOver;
    try {
        if (!database) co_return storeClosed();
        const quint64 generation = database->switchGeneration();
        // The store must hold this notebook's database; a queue is never sent to another
        // notebook's server. Every queue write of the pass goes to the database it read from.
        if (database->currentDbName() != dbName) co_return SyncResult{};
        const DatabaseBinding binding = database->bindCurrent();
        const QList<PendingChange> changes = co_await database->getPendingChanges(binding);
        for (const PendingChange& change : changes) {
            if (!database) co_return storeClosed();
            if (database->switchGeneration() != generation) break;
            if (change.action == PendingAction::delete_) {
                co_await api->deleteDay(change.entityId);
                if (!database) co_return storeClosed();
                // An edit made meanwhile turned the row into a save: it stays for the next pass.
                if (change.id) co_await database->completeDelete(binding, *change.id, change.payloadJson);
                continue;
            }
            DayPage plain;
            try {
                plain = DayPage::fromJsonText(change.payloadJson.toUtf8());
            } catch (const std::exception& e) {
                // Its page cannot be read: it stays queued, and the changes after it still go.
                passedOver.push_back(unreadable(dbName, change, e.what()));
                continue;
            }
            const DayPage sealed = encryption->encryptDayPage(plain, keyText, dbName);
            co_await api->saveDay(sealed);
            if (!database) co_return storeClosed();
            if (change.id) co_await database->completeUpload(binding, *change.id, change.payloadJson, plain);
        }
    } catch (const ApiException& e) {
        co_return SyncResult{false, e.message, e.isUnauthorized, e.isUpdateRequired, passedOver};
    } catch (const std::exception& e) {
        co_return SyncResult{false, QString::fromUtf8(e.what()), false, false, passedOver};
    }
    co_return SyncResult{true, std::nullopt, false, false, passedOver};
}
