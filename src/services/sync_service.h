#pragma once

#include "api_service.h"

#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class DatabaseService;
class EncryptionService;

// Outcome of one upload pass.
struct SyncResult {
    bool success = true;
    std::optional<QString> error;
    bool isUnauthorized = false;
    bool isUpdateRequired = false;
};

// Sends the active notebook's queue of pending changes to its server, oldest first.
class SyncService {
public:
    SyncService(std::shared_ptr<const ApiService> api, DatabaseService* database, const EncryptionService* encryption,
                QString keyText, QString dbName, bool isLocal);

    // One upload pass; never throws. The first failure ends the pass and leaves the failed
    // change and every later one queued. A change is removed from the queue (and its plain
    // page cached) only while the queue still holds exactly what was sent, so an edit made
    // during the upload stays queued for the next pass.
    QCoro::Task<SyncResult> syncPendingChanges();

    const ApiService& api() const { return *api_; }
    const QString& dbName() const { return dbName_; }
    const QString& keyText() const { return keyText_; }
    bool isLocal() const { return isLocal_; }

private:
    std::shared_ptr<const ApiService> api_;
    DatabaseService* database_;
    const EncryptionService* encryption_;
    QString keyText_;
    QString dbName_;
    bool isLocal_;
};
