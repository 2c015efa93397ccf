#include "providers/provider_scope.h"

#include "providers/day_notifier.h"
#include "providers/notebook_rekey.h"
#include "providers/search_notifier.h"
#include "providers/settings_notifier.h"
#include "providers/sync_clients.h"
#include "services/store/database_service.h"
#include "services/sync/api_service.h"
#include "services/sync/encryption_service.h"
#include "services/sync/sync_service.h"
#include "services/tasks/task_wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

namespace {
// How often requests started meanwhile are cut short while running work settles.
constexpr int kSettlePollMs = 20;
}  // namespace

ProviderScope::ProviderScope(QObject* parent) : ProviderScope(Options{}, parent) {}

ProviderScope::ProviderScope(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {
    if (options_.documentsDir.isEmpty()) {
        options_.documentsDir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
    if (auto* app = QCoreApplication::instance()) {
        // The application's loop has ended; a local one runs here, once, outside any
        // destructor, until what the user typed is on disk.
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { waitForTask(settle()); });
    }
}

ProviderScope::~ProviderScope() {
    if (day_) {
        if (const int running = day_->pendingWork(); running > 0) {
            qDebug().noquote() << "The scope ends with" << running << "operations still running";
        }
        day_->dispose();
    }
    rekey_.reset();
    search_.reset();
    day_.reset();
    clients_.reset();
}

QCoro::Task<void> ProviderScope::settle() {
    QPointer self(this);
    if (phase_ == Phase::settling) {
        using namespace std::chrono_literals;
        while (self && phase_ != Phase::settled) {
            auto done = qCoro(this, &ProviderScope::settled, 1s);
            co_await std::move(done);
        }
        co_return;
    }
    if (phase_ == Phase::settled) co_return;
    phase_ = Phase::settling;
    if (day_) {
        auto ending = day_->settle();
        co_await ending;
        if (!self) co_return;
        // The controller is disposed now: work still running ends at its next step.
        QElapsedTimer clock;
        clock.start();
        QTimer tick;
        tick.setSingleShot(true);
        while (day_->pendingWork() > 0 && clock.elapsed() < kShutdownGraceMs) {
            cutRequestsShort();
            tick.start(kSettlePollMs);
            co_await tick;
            if (!self) co_return;
        }
        if (day_->pendingWork() > 0) {
            qDebug().noquote() << "Work still running after" << kShutdownGraceMs << "ms:" << day_->pendingWork();
        }
    }
    phase_ = Phase::settled;
    Q_EMIT settled();
}

void ProviderScope::cutRequestsShort() {
    if (!network_) return;
    for (auto* reply : network_->findChildren<QNetworkReply*>()) {
        if (!reply->isFinished()) reply->abort();
    }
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

const EncryptionService& ProviderScope::encryption() { return *sharedEncryption(); }

std::shared_ptr<const EncryptionService> ProviderScope::sharedEncryption() {
    if (!encryption_) encryption_ = std::make_shared<const EncryptionService>();
    return encryption_;
}

QNetworkAccessManager& ProviderScope::network() {
    if (!network_) network_ = std::make_unique<QNetworkAccessManager>();
    return *network_;
}

SyncClients& ProviderScope::syncClients() {
    if (!clients_) {
        clients_ = std::make_unique<SyncClients>(settings(), database(), sharedEncryption(), [this] { return &network(); });
    }
    return *clients_;
}

std::shared_ptr<const ApiService> ProviderScope::api() { return syncClients().api(); }

std::shared_ptr<SyncService> ProviderScope::sync() { return syncClients().sync(); }

DayNotifier& ProviderScope::day() {
    if (!day_) {
        day_ = std::make_unique<DayNotifier>(settings(), database(), syncClients(), sharedEncryption(), systemClock());
    }
    return *day_;
}

NotebookRekey& ProviderScope::rekey() {
    if (!rekey_) rekey_ = std::make_unique<NotebookRekey>(settings(), database(), syncClients(), day());
    return *rekey_;
}

SearchNotifier& ProviderScope::search() {
    if (!search_) search_ = std::make_unique<SearchNotifier>(database());
    return *search_;
}
