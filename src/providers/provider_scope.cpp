#include "providers/provider_scope.h"

#include "providers/day_notifier.h"
#include "providers/day_undo.h"
#include "providers/desktop_notifier.h"
#include "providers/notebook_data.h"
#include "providers/notebook_rekey.h"
#include "providers/reminder_scheduler.h"
#include "providers/repeat_cards.h"
#include "providers/search_notifier.h"
#include "providers/server_contact.h"
#include "providers/settings_notifier.h"
#include "providers/sync_clients.h"
#include "providers/week_notifier.h"
#include "services/store/database_service.h"
#include "services/sync/api_service.h"
#include "services/sync/encryption_service.h"
#include "services/sync/sync_service.h"
#include "services/tasks/task_wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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
    reminders_.reset();
    if (day_) {
        if (const int running = day_->pendingWork(); running > 0) {
            qDebug().noquote() << "The scope ends with" << running << "operations still running";
        }
        day_->dispose();
    }
    rekey_.reset();
    repeatCards_.reset();
    week_.reset();
    search_.reset();
    dayUndo_.reset();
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
        // The controller is disposed now: work still running ends at its next step. Requests
        // are cut short also when none of them is counted as the controller's work (a year's
        // holidays being fetched), so that none outlives the network manager.
        cutRequestsShort();
        QElapsedTimer clock;
        clock.start();
        QTimer tick;
        tick.setSingleShot(true);
        // Edits of the week view are writes of the day controller too.
        const auto pending = [this] { return day_->pendingWork() + dayUndo_->pendingWork(); };
        while (pending() > 0 && clock.elapsed() < kShutdownGraceMs) {
            cutRequestsShort();
            tick.start(kSettlePollMs);
            co_await tick;
            if (!self) co_return;
        }
        if (pending() > 0) {
            qDebug().noquote() << "Work still running after" << kShutdownGraceMs << "ms:" << pending();
        }
    }
    phase_ = Phase::settled;
    Q_EMIT settled();
}

void ProviderScope::cutRequestsShort() {
    if (network_) network_->cutShort();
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

HttpTransport& ProviderScope::network() {
    if (!network_) network_ = HttpTransport::open();
    return *network_;
}

SyncClients& ProviderScope::syncClients() {
    if (!clients_) {
        clients_ = std::make_unique<SyncClients>(settings(), database(), sharedEncryption(), [this] { return &network(); },
                                                  options_.notesSeparator);
    }
    return *clients_;
}

std::shared_ptr<const ApiService> ProviderScope::api() { return syncClients().api(); }

std::shared_ptr<SyncService> ProviderScope::sync() { return syncClients().sync(); }

DayNotifier& ProviderScope::day() {
    if (!day_) {
        day_ = std::make_unique<DayNotifier>(settings(), database(), syncClients(), sharedEncryption(), systemClock());
        // Every edit from the first one on is a step that can be taken back.
        auto separator = [this](const DateTime& otherPageTime) {
            const std::shared_ptr<SyncService> service = sync();
            return service ? service->notesSeparator()(otherPageTime) : QString();
        };
        dayUndo_ = std::make_unique<DayUndo>(day_->editor(), settings(), separator);
    }
    return *day_;
}

DayUndo& ProviderScope::dayUndo() {
    day();
    return *dayUndo_;
}

NotebookRekey& ProviderScope::rekey() {
    if (!rekey_) rekey_ = std::make_unique<NotebookRekey>(settings(), database(), syncClients(), day());
    return *rekey_;
}

WeekNotifier& ProviderScope::week() {
    if (!week_) week_ = std::make_unique<WeekNotifier>(settings(), database(), day());
    return *week_;
}

SearchNotifier& ProviderScope::search() {
    if (!search_) search_ = std::make_unique<SearchNotifier>(database());
    return *search_;
}

RepeatCards& ProviderScope::repeatCards() {
    if (!repeatCards_) repeatCards_ = std::make_unique<RepeatCards>(database(), day().editor());
    return *repeatCards_;
}

NotebookData& ProviderScope::notebookData() {
    if (!notebookData_) notebookData_ = std::make_unique<NotebookData>(database());
    return *notebookData_;
}

ServerContact& ProviderScope::serverContact() {
    if (!serverContact_) serverContact_ = std::make_unique<ServerContact>(syncClients(), [this] { return &network(); });
    return *serverContact_;
}

ReminderScheduler& ProviderScope::startReminders(std::unique_ptr<DesktopNotifier> notifier,
                                                 std::unique_ptr<ReminderClock> clock) {
    if (reminders_) return *reminders_;
    if (!clock) clock = std::make_unique<SystemReminderClock>();
    DatabaseService* store = &database();
    auto readPage = [store](QString dbName, QString dayKey) { return store->getDayOf(dbName, dayKey); };
    reminders_ = std::make_unique<ReminderScheduler>(settings(), readPage, std::move(clock), std::move(notifier));
    DayNotifier& shown = day();
    // Edits, moves and deletions reach the scheduler with the page before it is written. The
    // store names the shown page's notebook: it switches only once the controller has
    // cleared the page of the notebook before.
    auto follow = [this, &shown] {
        if (shown.state().isLoading || shown.state().currentDay.date.isEmpty()) return;
        reminders_->showPage(database().currentDbName(), shown.state().currentDay);
    };
    connect(&shown, &DayNotifier::stateChanged, reminders_.get(), follow);
    follow();
    return *reminders_;
}
