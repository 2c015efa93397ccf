#pragma once

#include <functional>
#include <memory>

class ApiService;
class DatabaseService;
class EncryptionService;
class QNetworkAccessManager;
class SettingsNotifier;
class SyncService;

// The server client and the sync service of the active notebook, remade whenever the active
// notebook's record changes. Holders of an old one may finish their work with it. The
// network access manager is asked for when the first client is made.
class SyncClients {
public:
    using Network = std::function<QNetworkAccessManager*()>;

    SyncClients(SettingsNotifier& settings, DatabaseService& database,
                std::shared_ptr<const EncryptionService> encryption, Network network);
    ~SyncClients();

    std::shared_ptr<const ApiService> api();
    std::shared_ptr<SyncService> sync();

private:
    SettingsNotifier& settings_;
    DatabaseService& database_;
    std::shared_ptr<const EncryptionService> encryption_;
    Network network_;
    std::shared_ptr<const ApiService> api_;
    std::shared_ptr<SyncService> sync_;
};
