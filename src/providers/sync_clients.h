#pragma once

#include "models/date_time.h"

#include <QString>
#include <functional>
#include <memory>

class ApiService;
class DatabaseService;
class EncryptionService;
class HttpTransport;
class SettingsNotifier;
class SyncService;

// The server client and the sync service of the active notebook, remade whenever the active
// notebook's record changes. Holders of an old one may finish their work with it. The
// HTTP transport is asked for when the first client is made.
class SyncClients {
public:
    using Network = std::function<HttpTransport*()>;
    // The line between both computers' texts where both changed the same lines of the notes.
    using NotesSeparator = std::function<QString(const DateTime& otherPageTime)>;

    SyncClients(SettingsNotifier& settings, DatabaseService& database,
                std::shared_ptr<const EncryptionService> encryption, Network network,
                NotesSeparator notesSeparator = {});
    ~SyncClients();

    std::shared_ptr<const ApiService> api();
    std::shared_ptr<SyncService> sync();

private:
    SettingsNotifier& settings_;
    DatabaseService& database_;
    std::shared_ptr<const EncryptionService> encryption_;
    Network network_;
    NotesSeparator notesSeparator_;
    std::shared_ptr<const ApiService> api_;
    std::shared_ptr<SyncService> sync_;
};
