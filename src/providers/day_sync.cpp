// Upload passes, pulls of the shown day and the sync errors.
#include "providers/day_sync.h"

#include "providers/settings_notifier.h"
#include "providers/sync_clients.h"
#include "services/store/database_service.h"
#include "services/sync/api_service.h"
#include "services/sync/encryption_service.h"
#include "services/sync/sync_service.h"

#include <QDebug>
#include <QPointer>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

namespace {
QSet<QString> queuedKeys(const QList<PendingChange>& queue) {
    QSet<QString> keys;
    for (const auto& c : queue) keys.insert(c.entityId);
    return keys;
}

// Waits the given time on the event loop.
QCoro::Task<void> sleepFor(int ms) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    timer.start(ms);
    co_await timer;
}
}  // namespace

DaySync::DaySync(DayEditor& editor, SettingsNotifier& settings, DatabaseService& database, SyncClients& clients,
                 std::shared_ptr<const EncryptionService> encryption, Clock clock, QObject* parent)
    : QObject(parent),
      editor_(editor),
      settings_(settings),
      database_(database),
      clients_(clients),
      encryption_(std::move(encryption)),
      clock_(std::move(clock)) {
    syncTimer_.setSingleShot(true);
    syncTimer_.setTimerType(Qt::PreciseTimer);
    syncTimer_.setInterval(kSyncDebounceMs);
    connect(&syncTimer_, &QTimer::timeout, this, [this] { tasks_.run(syncNow(), "syncNow"); });
    editor_.setSync(this);
}

DaySync::~DaySync() {
    dispose();
    editor_.setSync(nullptr);
}

void DaySync::dispose() {
    syncTimer_.stop();
    disposed_ = true;
}

void DaySync::stopScheduling() {
    settling_ = true;
    syncTimer_.stop();
}

void DaySync::scheduleSync() {
    if (!settling_ && !disposed_) syncTimer_.start(kSyncDebounceMs);
}

void DaySync::cancelScheduledSync() { syncTimer_.stop(); }

std::optional<NotebookProfile> DaySync::syncableActiveProfileOrNull() const {
    const NotebookProfile notebook = settings_.state().activeProfile();
    if (notebook.isLocal || notebook.serverUrl.isEmpty()) return std::nullopt;
    // Keys that could not be read are never replaced by empty ones on the server, nor are
    // keys still being read.
    if (settings_.state().unreadableKeys.contains(notebook.id)) return std::nullopt;
    if (settings_.state().keysLoading.contains(notebook.id)) return std::nullopt;
    return notebook;
}

void DaySync::setSyncError(const QString& message, bool isUpdateRequired, bool isUnauthorized) {
    if (!alive()) return;
    update({.syncStatus = SyncStatus::error,
            .errorMessage = message,
            .isUnauthorized = isUnauthorized,
            .isUpdateRequired = isUpdateRequired});
}

void DaySync::setSyncErrorFromException(const std::exception& error) {
    if (const auto* api = dynamic_cast<const ApiException*>(&error)) {
        setSyncError(api->message, api->isUpdateRequired, api->isUnauthorized);
    } else {
        setSyncError(QString::fromUtf8(error.what()), false, false);
    }
}

void DaySync::setDayFetchError(const std::exception& error, const NotebookProfile& notebook) {
    if (!alive()) return;
    const auto* api = dynamic_cast<const ApiException*>(&error);
    update({.isLoading = false,
            .syncStatus = notebook.isLocal ? SyncStatus::synced : SyncStatus::error,
            .errorMessage = api ? api->message : QString::fromUtf8(error.what()),
            .isUnauthorized = api && api->isUnauthorized,
            .isUpdateRequired = api && api->isUpdateRequired});
}

// ---- Pulls of the shown day --------------------------------------------------------------

QCoro::Task<void> DaySync::pullShownDay(QString key, bool retryOnNetworkError) {
    QPointer self(this);
    const auto isShown = [&] { return self && alive() && state().currentDay.date == key; };
    const NotebookProfile notebook = settings_.state().activeProfile();
    const int counter = editor_.session();
    if (notebook.isLocal) {
        update({.isLoading = false, .syncStatus = SyncStatus::synced});
        co_return;
    }
    // Keys that could not be read: the server is not asked (the sync reports why); keys still
    // being read: the start-up asks once they are there.
    if (settings_.state().unreadableKeys.contains(notebook.id) || settings_.state().keysLoading.contains(notebook.id)) {
        update({.isLoading = false});
        co_return;
    }
    std::exception_ptr failure;
    bool isApiError = false;
    try {
        co_await fetchAndApplyDay(key, notebook, counter);
        co_return;
    } catch (const ApiException&) {
        isApiError = true;
        failure = std::current_exception();
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    if (!self) co_return;

    if (retryOnNetworkError && !isApiError && !notebook.serverUrl.isEmpty()) {
        co_await sleepFor(kFetchRetryMs);
        if (!self || !editor_.isSameSession(notebook.id, counter) || !isShown()) co_return;
        try {
            co_await fetchAndApplyDay(key, notebook, counter);
            co_return;
        } catch (const std::exception&) {
            failure = std::current_exception();
        }
    }
    if (!self || !editor_.isSameSession(notebook.id, counter) || !isShown()) co_return;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        setDayFetchError(e, notebook);
    }
}

QCoro::Task<DayPage> DaySync::fetchDecryptedDay(QString dateKey, QString dbName, QString keyText) {
    const auto api = clients_.api();
    const std::shared_ptr<const EncryptionService> encryption = encryption_;
    if (api->baseUrl().isEmpty()) throw NetworkException(QStringLiteral("No server URL for this notebook"));
    const DayPage page = co_await api->getDay(dateKey);
    co_return encryption->decryptDayPage(page, keyText, dbName);
}

QCoro::Task<void> DaySync::fetchAndApplyDay(QString dateKey, NotebookProfile notebook, int counter) {
    QPointer self(this);
    const int revision = editor_.editRevision();
    const QString keyText = notebook.effectiveEncryptionKey();
    const DayPage fetched = co_await fetchDecryptedDay(dateKey, notebook.dbName, keyText);
    if (!self || !editor_.isSameSession(notebook.id, counter)) co_return;
    const bool edited = co_await editor_.hasLocalEditsSince(dateKey, revision);
    if (!self || !editor_.isSameSession(notebook.id, counter)) co_return;
    if (edited) {
        if (state().currentDay.date == dateKey) update({.isLoading = false, .syncStatus = SyncStatus::hasPending});
        co_return;
    }
    // The cache write must land in this notebook's database.
    if (database_.currentDbName() != notebook.dbName) co_return;
    co_await database_.saveDayCache(fetched);
    if (!self || !alive() || state().currentDay.date != dateKey) co_return;
    const DayPage shown = co_await withLocalHoliday(fetched);
    if (!self || !editor_.isSameSession(notebook.id, counter) || state().currentDay.date != dateKey) co_return;
    if (editor_.editRevision() == revision && !editor_.notesDirty()) {
        lastSyncSuccessAt_ = clock_();
        DayPageState next;
        next.currentDay = shown;
        next.cacheRevision = state().cacheRevision;
        editor_.assign(next);
    } else {
        update({.isLoading = false, .syncStatus = SyncStatus::hasPending});
    }
}

// ---- Upload passes -----------------------------------------------------------------------

QCoro::Task<SyncResult> DaySync::runUploadPass() {
    QPointer self(this);
    if (passRunning_) {
        // Wait for the follow-up pass, which starts after the running one and sees every
        // change queued up to now.
        followUpRequested_ = true;
        const quint64 target = passesStarted_ + 1;
        // A disposed controller starts no follow-up pass: the wait ends with the running one.
        while (self && alive() && passesFinished_ < target) {
            auto finished = qCoro(this, &DaySync::uploadPassFinished);
            co_await finished;
        }
        co_return self && lastPassResult_ ? *lastPassResult_ : SyncResult{};
    }
    // Held uploads: nothing is sent and the queue stays as it is.
    if (uploadHolds_ > 0) co_return SyncResult{};
    passRunning_ = true;
    SyncResult result;
    do {
        followUpRequested_ = false;
        ++passesStarted_;
        if (uploadHolds_ > 0) {
            result = SyncResult{};  // held meanwhile: a follow-up sends nothing
        } else {
            const auto sync = clients_.sync();
            result = co_await sync->syncPendingChanges();
            if (!self) co_return result;
        }
        passesFinished_ = passesStarted_;
        lastPassResult_ = std::make_shared<SyncResult>(result);
        reportUnreadable(result);
        Q_EMIT uploadPassFinished();
    } while (followUpRequested_ && alive());
    passRunning_ = false;
    co_return result;
}

void DaySync::reportUnreadable(const SyncResult& result) {
    DayNotice notice{.kind = DayNotice::Kind::queuedChangesUnreadable};
    for (const UnreadableChange& change : result.unreadable) {
        if (reportedUnreadable_.contains(change.identity)) continue;
        reportedUnreadable_.insert(change.identity);
        qDebug().noquote() << "Queued change of" << change.dayKey << "could not be read and was not sent:"
                           << change.reason;
        notice.days << change.dayKey;
        if (notice.reason.isEmpty()) notice.reason = change.reason;
    }
    if (notice.days.isEmpty()) return;
    update({.notice = notice});
}

QCoro::Task<void> DaySync::holdUploads() {
    QPointer self(this);
    ++uploadHolds_;
    // Woken by the end of the pass, or by the time-out to see whether the controller ended.
    while (self && alive() && passRunning_) {
        auto finished = qCoro(this, &DaySync::uploadPassFinished, std::chrono::milliseconds(250));
        co_await std::move(finished);
    }
}

void DaySync::releaseUploads() {
    if (uploadHolds_ > 0) --uploadHolds_;
}

QCoro::Task<void> DaySync::syncNow(bool pullLatest) {
    QPointer self(this);
    // Edits that could not be written are tried again first, local notebooks included.
    if (editor_.hasUnsavedEdits() && alive()) {
        auto retrying = editor_.retrySaving();
        co_await retrying;
        if (!self) co_return;
    }
    if (settings_.state().keysLoading.contains(settings_.state().activeProfile().id) &&
        !settings_.state().activeProfile().isLocal) {
        // The server is asked with the notebook's own keys only.
        co_await settings_.waitUntilKeysRead();
        if (!self) co_return;
    }
    const NotebookProfile notebook = settings_.state().activeProfile();
    const int counter = editor_.session();
    if (notebook.isLocal || !alive()) co_return;
    const QString unreadable = settings_.state().unreadableKeys.value(notebook.id);
    if (!unreadable.isEmpty()) {
        setSyncError(QStringLiteral("Keys could not be read from the credential store: ") + unreadable, false);
        co_return;
    }
    update({.syncStatus = SyncStatus::syncing});

    const SyncResult result = co_await runUploadPass();
    if (!self || !alive()) co_return;
    if (!editor_.isSameSession(notebook.id, counter)) co_return;
    if (!result.success) {
        setSyncError(result.error.value_or(QString()), result.isUpdateRequired, result.isUnauthorized);
        co_return;
    }
    const QList<PendingChange> queue = co_await database_.getPendingChanges();
    if (!self || !editor_.isSameSession(notebook.id, counter)) co_return;
    const QString shownKey = state().currentDay.date;
    const bool shownQueued = queuedKeys(queue).contains(shownKey);

    // The closing step: up to date, unless the shown day is still queued.
    const auto finish = [&] {
        lastSyncSuccessAt_ = clock_();
        update({.syncStatus = queuedKeys(queue).contains(state().currentDay.date) ? SyncStatus::hasPending
                                                                                   : SyncStatus::synced});
    };
    if (!pullLatest || shownQueued || notebook.serverUrl.isEmpty()) {
        finish();
        co_return;
    }

    try {
        const int revision = editor_.editRevision();
        const QString keyText = notebook.effectiveEncryptionKey();
        const DayPage fetched = co_await fetchDecryptedDay(shownKey, notebook.dbName, keyText);
        if (!self || !editor_.isSameSession(notebook.id, counter)) co_return;
        const bool edited = co_await editor_.hasLocalEditsSince(shownKey, revision);
        if (!self || !editor_.isSameSession(notebook.id, counter)) co_return;
        if (edited) {
            update({.syncStatus = SyncStatus::hasPending});
            co_return;
        }
        if (database_.currentDbName() != notebook.dbName) co_return;
        co_await database_.saveDayCache(fetched);
        if (!self || !alive()) co_return;
        if (state().currentDay.date != shownKey || fetched.updatedAt.isBefore(state().currentDay.updatedAt)) {
            finish();
            co_return;
        }
        const DayPage shown = co_await withLocalHoliday(fetched);
        if (!self || !editor_.isSameSession(notebook.id, counter) || state().currentDay.date != shownKey) co_return;
        if (editor_.editRevision() != revision || editor_.notesDirty()) {
            update({.syncStatus = SyncStatus::hasPending});
        } else {
            lastSyncSuccessAt_ = clock_();
            update({.currentDay = shown, .syncStatus = SyncStatus::synced});
        }
    } catch (const std::exception& e) {
        if (self && editor_.isSameSession(notebook.id, counter)) setSyncErrorFromException(e);
    }
}
