/*
 * Builds the page editor and its sync, starts them, and ends them in a fixed order. After
 * construction, work enters through a change of the active notebook or of the application's state,
 * and runs detached in tasks_. The coroutines hold a QPointer to the controller and test it after
 * a wait, because the controller may be destroyed meanwhile.
 */
#include "providers/day_notifier.h"

#include "providers/selection_watcher.h"
#include "providers/settings_notifier.h"
#include "services/store/database_service.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QPointer>
#include <qcoro/qcorofuture.h>

// Members are built in declaration order: clock_ takes over the parameter, so both halves copy
// clock_, and the sync needs an editor that already exists.
DayNotifier::DayNotifier(SettingsNotifier& settings, DatabaseService& database, SyncClients& clients,
                         std::shared_ptr<const EncryptionService> encryption, Clock clock, QObject* parent)
    : QObject(parent),
      settings_(settings),
      database_(database),
      clock_(std::move(clock)),
      editor_(std::make_unique<DayEditor>(settings, database, clock_)),
      sync_(std::make_unique<DaySync>(*editor_, settings, database, clients, std::move(encryption), clock_)) {
    connect(editor_.get(), &DayEditor::stateChanged, this, &DayNotifier::stateChanged);
    connect(sync_.get(), &DaySync::uploadPassFinished, this, &DayNotifier::uploadPassFinished);

    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, &DayNotifier::onApplicationStateChanged);
    }
    using Pair = std::pair<QString, QString>;
    auto previous =
        std::make_shared<Pair>(settings_.state().activeProfileId, settings_.state().activeProfile().dbName);
    watchSelection(
        &settings_, this,
        [](const SettingsState& s) { return Pair{s.activeProfileId, s.activeProfile().dbName}; },
        [this, previous](const Pair& next) {
            // The new pair is stored before any return, so the next change is compared with the
            // latest selection. From an empty id nothing is started here: bootstrap() reads the
            // active notebook itself.
            const Pair before = std::exchange(*previous, next);
            if (!alive() || before.first.isEmpty()) return;
            // ("a", "x") to ("a", "y") keeps the id but changes the database, so the full-sync
            // state kept under "a" is dropped; ("a", "x") to ("b", "y") leaves it.
            if (before.first == next.first) sync_->invalidateFullSyncState(next.first);
            tasks_.run(handleProfileChanged(), "handleProfileChanged");
        });

    tasks_.run(bootstrap(), "bootstrap");
}

DayNotifier::~DayNotifier() { dispose(); }

QCoro::Task<void> DayNotifier::settle() {
    if (!alive() || settling_) co_return;
    QPointer self(this);
    // Emitted before the edits are settled, so text handed over by a slot is still written. A slot
    // may also delete the controller.
    Q_EMIT aboutToSettle();
    if (!self) co_return;
    settling_ = true;
    sync_->stopScheduling();
    co_await editor_->settleEdits();
    if (!self) co_return;
    dispose();
}

void DayNotifier::dispose() {
    // Makes a second call harmless, as when the destructor follows settle().
    if (disposed_) return;
    sync_->dispose();
    editor_->dispose();
    disposed_ = true;
    if (auto* app = QCoreApplication::instance()) disconnect(app, nullptr, this, nullptr);
}

void DayNotifier::onApplicationStateChanged(Qt::ApplicationState appState) {
    if (!alive()) return;
    if (appState == Qt::ApplicationActive) {
        tasks_.run(sync_->syncOnResume(), "syncOnResume");
    } else {
        tasks_.run(editor_->flushPendingNotes(), "flushPendingNotes");
    }
}

QCoro::Task<void> DayNotifier::bootstrap() {
    QPointer self(this);
    if (!settings_.state().isLoaded) co_await settings_.waitUntilLoaded();
    if (!self || !alive()) co_return;
    const NotebookProfile notebook = settings_.state().activeProfile();
    auto opening = database_.init(notebook.dbName);
    co_await opening;
    if (!self || !alive()) co_return;
    try {
        co_await editor_->changeDate(clock_(), true);
        if (self) co_await sync_->startUp(notebook);
    } catch (const std::exception& e) {
        qDebug().noquote() << "Start-up failed:" << e.what();
    }
    if (!self) co_return;
    // Reached after a caught failure too, so waiters are released either way.
    bootstrapped_ = true;
    Q_EMIT bootstrapped();
}

QCoro::Task<void> DayNotifier::handleProfileChanged() {
    QPointer self(this);
    const bool shown = co_await editor_->showActiveNotebook();
    // False when a later notebook change has taken over; only the newest one goes on to the sync.
    if (!self || !shown) co_return;
    co_await sync_->notebookChanged(editor_->session());
}
