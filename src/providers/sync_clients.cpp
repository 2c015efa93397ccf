/*
 * Builds the server client and the sync service on demand and caches both. Each call compares the
 * cached object with the active profile and replaces it when a value differs, so callers should
 * ask again instead of keeping a result. sync() always passes through api() first, so both follow
 * the same profile.
 */
#include "providers/sync_clients.h"

#include "providers/settings_notifier.h"
#include "services/store/database_service.h"
#include "services/sync/api_service.h"
#include "services/sync/encryption_service.h"
#include "services/sync/sync_service.h"

SyncClients::SyncClients(SettingsNotifier& settings, DatabaseService& database,
                         std::shared_ptr<const EncryptionService> encryption, Network network,
                         NotesSeparator notesSeparator)
    : settings_(settings),
      database_(database),
      encryption_(std::move(encryption)),
      network_(std::move(network)),
      notesSeparator_(std::move(notesSeparator)) {}

SyncClients::~SyncClients() = default;

std::shared_ptr<const ApiService> SyncClients::api() {
    const NotebookProfile notebook = settings_.state().activeProfile();
    if (!api_ || api_->baseUrl() != notebook.serverUrl || api_->apiKey() != notebook.apiKey ||
        api_->dbName() != notebook.dbName) {
        api_ = std::make_shared<const ApiService>(notebook.serverUrl, notebook.apiKey, notebook.dbName, network_());
    }
    return api_;
}

std::shared_ptr<SyncService> SyncClients::sync() {
    const NotebookProfile notebook = settings_.state().activeProfile();
    auto currentApi = api();
    // Comparing addresses is enough for the client: api() returns the same object until the URL,
    // key or database name changes, so a new address covers all three.
    if (!sync_ || &sync_->api() != currentApi.get() || sync_->keyText() != notebook.effectiveEncryptionKey() ||
        sync_->isLocal() != notebook.isLocal) {
        sync_ = std::make_shared<SyncService>(currentApi, &database_, encryption_, notebook.effectiveEncryptionKey(),
                                              notebook.dbName, notebook.isLocal, notesSeparator_);
    }
    return sync_;
}
