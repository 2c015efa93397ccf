#include "provider_scope.h"

#include "api_service.h"
#include "database_service.h"
#include "day_notifier.h"
#include "encryption_service.h"
#include "search_notifier.h"
#include "settings_notifier.h"
#include "sync_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <QStandardPaths>

ProviderScope::ProviderScope(QObject* parent) : ProviderScope(Options{}, parent) {}

ProviderScope::ProviderScope(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {
    if (options_.documentsDir.isEmpty()) {
        options_.documentsDir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
}

ProviderScope::~ProviderScope() {
    // The controller stops first and its running work is let to settle (network requests are
    // cut short) before the services it uses go away.
    if (day_) {
        day_->dispose();
        QElapsedTimer clock;
        clock.start();
        while (day_->pendingWork() > 0 && clock.elapsed() < kShutdownGraceMs) {
            if (network_) {
                for (auto* reply : network_->findChildren<QNetworkReply*>()) reply->abort();
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }
    search_.reset();
    day_.reset();
    sync_.reset();
    api_.reset();
}

SettingsNotifier& ProviderScope::settings() {
    if (!settings_) {
        settings_ = std::make_unique<SettingsNotifier>(options_.settingsFile, options_.systemLocale,
                                                       options_.credentials);
    }
    return *settings_;
}

DatabaseService& ProviderScope::database() {
    if (!database_) database_ = std::make_unique<DatabaseService>(options_.documentsDir);
    return *database_;
}

const EncryptionService& ProviderScope::encryption() {
    if (!encryption_) encryption_ = std::make_unique<EncryptionService>();
    return *encryption_;
}

QNetworkAccessManager& ProviderScope::network() {
    if (!network_) network_ = std::make_unique<QNetworkAccessManager>();
    return *network_;
}

std::shared_ptr<const ApiService> ProviderScope::api() {
    const NotebookProfile notebook = settings().state().activeProfile();
    if (!api_ || api_->baseUrl() != notebook.serverUrl || api_->apiKey() != notebook.apiKey ||
        api_->dbName() != notebook.dbName) {
        api_ = std::make_shared<const ApiService>(notebook.serverUrl, notebook.apiKey, notebook.dbName, &network());
    }
    return api_;
}

std::shared_ptr<SyncService> ProviderScope::sync() {
    const NotebookProfile notebook = settings().state().activeProfile();
    auto currentApi = api();
    if (!sync_ || &sync_->api() != currentApi.get() || sync_->keyText() != notebook.effectiveEncryptionKey() ||
        sync_->isLocal() != notebook.isLocal) {
        sync_ = std::make_shared<SyncService>(currentApi, &database(), &encryption(),
                                              notebook.effectiveEncryptionKey(), notebook.dbName, notebook.isLocal);
    }
    return sync_;
}

DayNotifier& ProviderScope::day() {
    if (!day_) day_ = std::make_unique<DayNotifier>(*this);
    return *day_;
}

SearchNotifier& ProviderScope::search() {
    if (!search_) search_ = std::make_unique<SearchNotifier>(*this);
    return *search_;
}
