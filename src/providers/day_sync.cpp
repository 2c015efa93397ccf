/*
 * Keeps the shown day in step with its notebook's server: queued edits go up through the upload
 * passes, and the server's page comes down through a fetch, a decryption and a cache write before
 * the editor takes it. The timer, start-up, notebook changes and resume lead into syncNow, while
 * the editor asks for a single day through pullShownDay. The coroutines run interleaved on the
 * event loop, so they note the notebook, the editor's session and its edit revision before waiting
 * and compare them afterwards. A result that no longer fits is dropped or kept off the screen. The
 * outcome reaches the view only through the editor's state.
 */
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
#include <qcoro/qcorotimer.h>

namespace {
// The ids of queued changes are compared with day keys by the callers; several changes of one day
// collapse into one entry.
QSet<QString> queuedKeys(const QList<PendingChange>& queue) {
    QSet<QString> keys;
    for (const auto& c : queue) keys.insert(c.entityId);
    return keys;
}

// Waits the given time on the event loop.
QCoro::Task<void> sleepFor(int ms) {
    // The timer lives in the coroutine's frame, so it stays valid until its one timeout resumes
    // the wait.
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    timer.start(ms);
    co_await timer;
}
}  // namespace

// Members are built in the order the header declares them, which the last ones rely on: download_
// is given encryption_ and holidays_, so both must be declared before it.
DaySync::DaySync(DayEditor& editor, SettingsNotifier& settings, DatabaseService& database, SyncClients& clients,
                 std::shared_ptr<const EncryptionService> encryption, Clock clock, QObject* parent)
    : QObject(parent),
      editor_(editor),
      settings_(settings),
      database_(database),
      clients_(clients),
      encryption_(std::move(encryption)),
      clock_(std::move(clock)),
      passes_(clients,
              [this](const SyncResult& result) {
                  // Runs with the result of a pass, apart from the syncNow that asked for it, so
                  // notices and merged pages are handled even when that caller has given up.
                  reportUnreadable(result);
                  takeMergedPages(result);
              }),
      holidays_(editor, settings, database, clients),
      download_(editor, database, clients, encryption_, holidays_) {
    syncTimer_.setSingleShot(true);
    syncTimer_.setTimerType(Qt::PreciseTimer);
    syncTimer_.setInterval(kSyncDebounceMs);
    // Uses the default pullLatest, so a scheduled sync also fetches the shown day after sending.
    connect(&syncTimer_, &QTimer::timeout, this, [this] { tasks_.run(syncNow(), "syncNow"); });
    connect(&passes_, &UploadPasses::passFinished, this, &DaySync::uploadPassFinished);
    editor_.setSync(this);
}

// The editor holds a plain pointer to this object and outlives it, so the pointer is cleared here;
// otherwise the next edit would call into a destroyed object.
DaySync::~DaySync() {
    dispose();
    editor_.setSync(nullptr);
}

// With disposed_ set, alive() is false, which makes resumed coroutines leave before they touch the
// page's state.
void DaySync::dispose() {
    syncTimer_.stop();
    passes_.stop();
    holidays_.stop();
    disposed_ = true;
}

// Nothing turns settling_ off again. It blocks only the timer: a direct call of syncNow still
// runs.
void DaySync::stopScheduling() {
    settling_ = true;
    syncTimer_.stop();
}

void DaySync::scheduleSync() {
    // Starting a running timer again restarts its wait, so a burst of edits ends in one sync:
    // edits at 0 ms and 500 ms give a timeout at 1300 ms.
    if (!settling_ && !disposed_) syncTimer_.start(kSyncDebounceMs);
}

void DaySync::cancelScheduledSync() { syncTimer_.stop(); }

// Returns a copy, so a coroutine can keep it across waits while the settings change. Callers must
// ask again after a wait to learn whether the notebook can still be synced.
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

// Only an ApiException carries the two flags; for any other failure both are set to false, which
// also clears those of an earlier error.
void DaySync::setSyncErrorFromException(const std::exception& error) {
    if (const auto* api = dynamic_cast<const ApiException*>(&error)) {
        setSyncError(api->message, api->isUpdateRequired, api->isUnauthorized);
    } else {
        setSyncError(QString::fromUtf8(error.what()), false, false);
    }
}

// Unlike setSyncError this also ends the loading state, since the failed fetch was what the page
// waited for.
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
    // Checks self first, because alive() and state() read members that are gone once the object is
    // destroyed.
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
    // The failure is carried out of the catch blocks because C++ allows no co_await inside a
    // handler, and the retry below has to wait.
    std::exception_ptr failure;
    bool isApiError = false;
    try {
        co_await fetchAndApplyDay(key, notebook, counter);
        co_return;
    } catch (const ApiException&) {
        // An ApiException is final here: only other failures, such as a NetworkException, get the
        // second try.
        isApiError = true;
        failure = std::current_exception();
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    if (!self) co_return;

    // Without a server URL the fetch throws at once, so a second try would only delay the message
    // by 1.5 seconds.
    if (retryOnNetworkError && !isApiError && !notebook.serverUrl.isEmpty()) {
        co_await sleepFor(kFetchRetryMs);
        // During the pause the user may have turned to another day or notebook, and then neither
        // the retry nor its error concerns the page on screen.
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
        // Throwing it again is the way to reach the text and flags inside an exception_ptr.
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        setDayFetchError(e, notebook);
    }
}

QCoro::Task<DayPage> DaySync::fetchDecryptedDay(QString dateKey, QString dbName, QString keyText) {
    const auto api = clients_.api();
    // A local shared pointer keeps the encryption service alive during the request. After the wait
    // no member is used, so the decryption can finish even if this object is gone by then.
    const std::shared_ptr<const EncryptionService> encryption = encryption_;
    if (api->baseUrl().isEmpty()) throw NetworkException(QStringLiteral("No server URL for this notebook"));
    const DayPage page = co_await api->getDay(dateKey);
    co_return encryption->decryptDayPage(page, keyText, dbName);
}

QCoro::Task<void> DaySync::fetchAndApplyDay(QString dateKey, NotebookProfile notebook, int counter) {
    QPointer self(this);
    // Must be read before the request is sent: an edit made while the answer travels then counts
    // as newer than the fetched page.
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
    // The page is cached before withLocalName is applied, so the stored copy is the one the server
    // sent and the added name is for display only.
    co_await database_.saveDayCache(fetched);
    // The user may have moved on; the fetched day stays in the cache but is not put on screen.
    if (!self || !alive() || state().currentDay.date != dateKey) co_return;
    const DayPage shown = co_await holidays_.withLocalName(fetched);
    if (!self || !editor_.isSameSession(notebook.id, counter) || state().currentDay.date != dateKey) co_return;
    // Checked a second time because the cache write and the name lookup also waited, and typing in
    // between must not be overwritten.
    if (editor_.editRevision() == revision && !editor_.notesDirty()) {
        lastSyncSuccessAt_ = clock_();
        // Starting from a fresh state clears the loading flag, the message, the notice and both
        // error flags in one go; only the cache revision has to be carried over.
        DayPageState next;
        next.currentDay = shown;
        next.cacheRevision = state().cacheRevision;
        editor_.assign(next);
    } else {
        update({.isLoading = false, .syncStatus = SyncStatus::hasPending});
    }
}

// ---- Uploads -----------------------------------------------------------------------------

void DaySync::reportUnreadable(const SyncResult& result) {
    DayNotice notice{.kind = DayNotice::Kind::queuedChangesUnreadable};
    for (const UnreadableChange& change : result.unreadable) {
        // An unreadable change stays queued and turns up again in later passes, so its identity is
        // remembered for the life of this object.
        if (reportedUnreadable_.contains(change.identity)) continue;
        reportedUnreadable_.insert(change.identity);
        qDebug().noquote() << "Queued change of" << change.dayKey << "could not be read and was not sent:"
                           << change.reason;
        notice.days << change.dayKey;
        if (notice.reason.isEmpty()) notice.reason = change.reason;
    }
    // With nothing new to tell, an update would carry no notice and so wipe the one still shown.
    if (notice.days.isEmpty()) return;
    update({.notice = notice});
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
    // Read only after the waits above, as the active notebook may have changed during them; from
    // here on the sync belongs to this notebook and session.
    const NotebookProfile notebook = settings_.state().activeProfile();
    const int counter = editor_.session();
    if (notebook.isLocal || !alive()) co_return;
    const QString unreadable = settings_.state().unreadableKeys.value(notebook.id);
    if (!unreadable.isEmpty()) {
        setSyncError(QStringLiteral("Keys could not be read from the credential store: ") + unreadable, false);
        co_return;
    }
    update({.syncStatus = SyncStatus::syncing});

    auto passing = passes_.run();
    const SyncResult result = co_await passing;
    if (!self || !alive()) co_return;
    // After a switch of notebook the result, good or bad, says nothing about the page now shown.
    if (!editor_.isSameSession(notebook.id, counter)) co_return;
    if (!result.success) {
        setSyncError(result.error.value_or(QString()), result.isUpdateRequired, result.isUnauthorized);
        co_return;
    }
    // Read after the pass, so it holds what the pass left behind as well as edits queued while it
    // ran.
    const QList<PendingChange> queue = co_await database_.getPendingChanges();
    if (!self || !editor_.isSameSession(notebook.id, counter)) co_return;
    const QString shownKey = state().currentDay.date;
    const bool shownQueued = queuedKeys(queue).contains(shownKey);

    // The closing step: up to date, unless the shown day is still queued.
    const auto finish = [&] {
        // Looks at the day shown when it is called, not at shownKey: if the user went from day A
        // to day B during the fetch and B is queued, the status becomes hasPending.
        lastSyncSuccessAt_ = clock_();
        update({.syncStatus = queuedKeys(queue).contains(state().currentDay.date) ? SyncStatus::hasPending
                                                                                   : SyncStatus::synced});
    };
    // A queued day is not fetched, since the server's page lacks the change still waiting here.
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
        // Only a strictly older page is held back: with the shown page updated at 10:05, one from
        // 10:04 is not displayed, while one from 10:05 is.
        if (state().currentDay.date != shownKey || fetched.updatedAt.isBefore(state().currentDay.updatedAt)) {
            finish();
            co_return;
        }
        const DayPage shown = co_await holidays_.withLocalName(fetched);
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

// ---- Start-up, notebook change, resume and the whole notebook ----------------------------

QCoro::Task<void> DaySync::startUp(NotebookProfile notebook) {
    QPointer self(this);
    const SettingsState& settings = settings_.state();
    // A server notebook whose keys are still being read shows its cached page meanwhile
    // and catches up with its server once they are there.
    if (!notebook.isLocal && settings.keysLoading.contains(notebook.id)) {
        // Started without waiting, so startUp does not hold up its caller while the keys are read.
        tasks_.run(startUpOnceKeysRead(notebook.id), "startUpOnceKeysRead");
    } else if (editor_.isActiveNotebook(notebook.id) && syncableActiveProfileOrNull()) {
        co_await startUpActions();
    }
    // A server notebook whose keys could not be read says so at once.
    if (self && !notebook.isLocal && settings_.state().unreadableKeys.contains(notebook.id)) co_await syncNow(false);
}

QCoro::Task<void> DaySync::startUpOnceKeysRead(QString notebookId) {
    QPointer self(this);
    co_await settings_.waitUntilKeysRead();
    if (!self || !editor_.isActiveNotebook(notebookId) || !syncableActiveProfileOrNull()) co_return;
    co_await syncNow(true);  // the shown day from the server
    if (!self || !editor_.isActiveNotebook(notebookId)) co_return;
    co_await startUpActions();
}

QCoro::Task<void> DaySync::startUpActions() {
    QPointer self(this);
    const auto notebook = syncableActiveProfileOrNull();
    if (!notebook) co_return;
    const QList<PendingChange> queue = co_await database_.getPendingChanges();
    if (!self || !editor_.isActiveNotebook(notebook->id)) co_return;
    // Queued changes go up before the whole notebook comes down. No pull is needed in that step
    // because the download follows, and it follows even when the sending failed, as syncNow
    // reports errors in the state instead of throwing them.
    if (!queue.isEmpty()) {
        co_await syncNow(false);
        if (!self || !editor_.isActiveNotebook(notebook->id)) co_return;
    }
    tasks_.run(initialFullSync(), "initialFullSync");
}

QCoro::Task<void> DaySync::notebookChanged(int session) {
    QPointer self(this);
    co_await syncNow(true);
    if (!self) co_return;
    const auto notebook = syncableActiveProfileOrNull();
    // If the notebook changed again during the sync, the session differs and the download is left
    // to the call made for the newer one.
    if (notebook && editor_.isSameSession(notebook->id, session)) tasks_.run(initialFullSync(), "initialFullSync");
}

QCoro::Task<void> DaySync::syncOnResume() {
    if (!syncableActiveProfileOrNull()) co_return;
    const DateTime now = clock_();
    // The limit is 3000 ms, or 3,000,000 microseconds: a resume 2.9 seconds after the last
    // accepted one is skipped, one after exactly 3 seconds runs.
    if (lastResumeSyncAt_ &&
        now.microsecondsSinceEpoch() - lastResumeSyncAt_->microsecondsSinceEpoch() < kResumeThrottleMs * 1000LL) {
        co_return;
    }
    // Set before the sync starts, so a resume during a slow sync is throttled too. Skipped resumes
    // do not move it and cannot extend the wait.
    lastResumeSyncAt_ = now;
    co_await syncNow(true);
}

// Starts nothing by itself; it lets the next initialFullSync download this notebook again.
void DaySync::invalidateFullSyncState(const QString& profileId) { fullySyncedProfileIds_.remove(profileId); }

QCoro::Task<void> DaySync::initialFullSync() {
    QPointer self(this);
    const auto syncable = syncableActiveProfileOrNull();
    if (!syncable || fullySyncedProfileIds_.contains(syncable->id)) co_return;
    const NotebookProfile notebook = *syncable;
    const int counter = editor_.session();
    const DateTime startedAt = clock_();
    try {
        auto downloading = download_.run(notebook, counter);
        const bool whole = co_await downloading;
        // An incomplete download leaves the notebook unmarked, so a later call tries again.
        if (!self || !whole) co_return;
        fullySyncedProfileIds_.insert(notebook.id);
        // The message and notice are handed back because a change that names none clears them, and
        // a background download must not hide an error on screen. The raised revision marks that
        // the cached days have changed.
        update({.errorMessage = state().errorMessage,
                .notice = state().notice,
                .cacheRevision = state().cacheRevision + 1});
    } catch (const std::exception& e) {
        if (!self || !editor_.isSameSession(notebook.id, counter)) co_return;
        // A download begun at 10:00:00 that fails at 10:00:09 is only logged if a sync succeeded
        // at 10:00:05, as its error would replace a newer good status.
        if (lastSyncSuccessAt_ && lastSyncSuccessAt_->isAfter(startedAt)) {
            qDebug().noquote() << "initialFullSync error ignored due to subsequent sync success: " +
                                      QString::fromUtf8(e.what());
            co_return;
        }
        setSyncErrorFromException(e);
    }
}

// ---- Holidays ----------------------------------------------------------------------------

void DaySync::yearShown(int year, QString dayKey) {
    tasks_.run(holidays_.ensureYear(year, std::move(dayKey)), "ensureHolidaysForYear");
}

void DaySync::takeMergedPages(const SyncResult& result) {
    if (result.merged.isEmpty() || !alive()) return;
    const std::shared_ptr<SyncService> sync = clients_.sync();
    // There may be no sync service; the separator is then empty, which is why it is tested before
    // it is called.
    const SyncService::NotesSeparator separator = sync ? sync->notesSeparator() : SyncService::NotesSeparator{};
    for (const MergedDay& day : result.merged) {
        // Merged days that are not on screen need no change to the editor's page.
        if (day.dayKey != state().currentDay.date) continue;
        const QString line = separator ? separator(day.merged.updatedAt) : QString();
        // Run detached because this is called from the pass's plain callback, which cannot wait.
        tasks_.run(editor_.takeMergedPage(day.dayKey, day.queued, day.merged, line), "takeMergedPage");
    }
}
