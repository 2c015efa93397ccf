// The sync operations of the day controller: upload passes, pulls of the shown day, the
// once-per-run download of the whole notebook, and the actions at start-up, notebook change
// and resume.
#include "providers/day_notifier.h"
#include "providers/provider_scope.h"
#include "providers/settings_notifier.h"
#include "providers/unsaved_edits.h"
#include "services/store/database_service.h"
#include "services/sync/api_service.h"
#include "services/sync/encryption_service.h"
#include "services/sync/sync_service.h"
#include "services/tasks/off_thread.h"

#include <QDebug>
#include <QPointer>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

namespace {
// Several queued changes of one day collapse into one key, so the set answers "is this day
// queued?" and not how many changes wait.
QSet<QString> queuedKeys(const QList<PendingChange>& queue) {
    QSet<QString> keys;
    for (const auto& c : queue) keys.insert(c.entityId);
    return keys;
}

// Works on its arguments alone and touches no controller state, which is what lets initialFullSync
// run it on another thread. An exception from one page abandons the whole batch.
QList<DayPage> decryptAll(const std::shared_ptr<const EncryptionService>& encryption, const QList<DayPage>& days,
                          const QString& keyText, const QString& dbName) {
    QList<DayPage> out;
    out.reserve(days.size());
    for (const DayPage& day : days) out.push_back(encryption->decryptDayPage(day, keyText, dbName));
    return out;
}
}  // namespace

// The gate for the full download, start-up and resume, where an unsuitable notebook is passed over
// in silence. syncNow makes its own checks because it waits for keys still being read and shows an
// error for unreadable ones.
std::optional<NotebookProfile> DayNotifier::_syncableActiveProfileOrNull() const {
    const NotebookProfile notebook = _ref.settings().state().activeProfile();
    if (notebook.isLocal || notebook.serverUrl.isEmpty()) return std::nullopt;
    // Keys that could not be read are never replaced by empty ones on the server, nor are
    // keys still being read.
    if (_ref.settings().state().unreadableKeys.contains(notebook.id)) return std::nullopt;
    if (_ref.settings().state().keysLoading.contains(notebook.id)) return std::nullopt;
    return notebook;
}

// Answers whether a fetched copy of the day must be dropped in favour of local work. An edit can
// sit in three places: the upload queue, the unsaved edits held in memory, or the editor itself.
// Callers take the revision before their request, so an edit made while it was under way is
// noticed.
QCoro::Task<bool> DayNotifier::_hasLocalEditsSince(QString dateKey, int revision) {
    QPointer self(this);
    const QList<PendingChange> queue = co_await _ref.database().getPendingChanges();
    // With the controller gone the answer is the cautious one: treat the day as edited and
    // overwrite nothing.
    if (!self) co_return true;
    if (std::any_of(queue.begin(), queue.end(), [&](const PendingChange& c) { return c.entityId == dateKey; })) {
        co_return true;
    }
    if (unsaved_->page(_ref.database().currentDbName(), dateKey)) co_return true;
    // The revision is not tied to a day, so a change of it counts whatever day was edited. Dirty
    // notes count only when the day asked about is the one shown.
    co_return _editRevision != revision || (_notesDirty && state_.currentDay.date == dateKey);
}

// Both flags are written every time, so a flag set by an earlier failure does not linger beside
// the message of a different one.
void DayNotifier::_setSyncError(const QString& message, bool isUpdateRequired, bool isUnauthorized) {
    if (!alive()) return;
    update({.syncStatus = SyncStatus::error,
            .errorMessage = message,
            .isUnauthorized = isUnauthorized,
            .isUpdateRequired = isUpdateRequired});
}

void DayNotifier::_setSyncErrorFromException(const std::exception& error) {
    if (const auto* api = dynamic_cast<const ApiException*>(&error)) {
        _setSyncError(api->message, api->isUpdateRequired, api->isUnauthorized);
    } else {
        _setSyncError(QString::fromUtf8(error.what()), false, false);
    }
}

// Unlike _setSyncError this also ends the loading state. A local notebook has no server to be out
// of step with, so its status stays synced while the message is still shown.
void DayNotifier::_setDayFetchError(const std::exception& error, const NotebookProfile& notebook) {
    if (!alive()) return;
    const auto* api = dynamic_cast<const ApiException*>(&error);
    update({.isLoading = false,
            .syncStatus = notebook.isLocal ? SyncStatus::synced : SyncStatus::error,
            .errorMessage = api ? api->message : QString::fromUtf8(error.what()),
            .isUnauthorized = api && api->isUnauthorized,
            .isUpdateRequired = api && api->isUpdateRequired});
}

// What is needed after the request is held in locals and by-value parameters, so the controller is
// not touched once the wait begins. Failures, the missing address included, reach the caller as
// exceptions.
QCoro::Task<DayPage> DayNotifier::_fetchDecryptedDay(QString dateKey, QString dbName, QString keyText) {
    const auto api = _ref.api();
    const std::shared_ptr<const EncryptionService> encryption = _ref.sharedEncryption();
    if (api->baseUrl().isEmpty()) throw NetworkException(QStringLiteral("No server URL for this notebook"));
    const DayPage page = co_await api->getDay(dateKey);
    co_return encryption->decryptDayPage(page, keyText, dbName);
}

// Fetches a day, stores it in the cache and then shows it, checking after each wait that the
// session, the day and the edits still allow the next step. Nothing is caught here, so the caller
// has to handle a failed fetch.
QCoro::Task<void> DayNotifier::_fetchAndApplyDay(QString dateKey, NotebookProfile notebook, int counter) {
    QPointer self(this);
    const int revision = _editRevision;
    const QString keyText = notebook.effectiveEncryptionKey();
    const DayPage fetched = co_await _fetchDecryptedDay(dateKey, notebook.dbName, keyText);
    if (!self || !_isSameSession(notebook.id, counter)) co_return;
    // If the revision was 5 before the request and is 6 now, the fetched page is older than the
    // user's text: it is neither cached nor shown, and the status becomes hasPending.
    const bool edited = co_await _hasLocalEditsSince(dateKey, revision);
    if (!self || !_isSameSession(notebook.id, counter)) co_return;
    if (edited) {
        if (state_.currentDay.date == dateKey) update({.isLoading = false, .syncStatus = SyncStatus::hasPending});
        co_return;
    }
    // The cache write must land in this notebook's database.
    DatabaseService& database = _ref.database();
    if (database.currentDbName() != notebook.dbName) co_return;
    co_await database.saveDayCache(fetched);
    // Moving to another day does not waste the fetch, because the page is already in the cache by
    // now. Only showing it depends on the day still being open.
    if (!self || !alive() || state_.currentDay.date != dateKey) co_return;
    const DayPage shown = co_await _withLocalHoliday(fetched);
    if (!self || !_isSameSession(notebook.id, counter) || state_.currentDay.date != dateKey) co_return;
    // The holiday lookup was another wait in which the user could type, so the edit check is
    // repeated directly before the shown page is replaced.
    if (_editRevision == revision && !_notesDirty) {
        _lastSyncSuccessAt = DateTime::nowLocal();
        // Starting from a fresh state clears the loading flag, the message and both error flags in
        // one go. cacheRevision has to be carried over by hand, or it would fall back to 0.
        DayPageState next;
        next.currentDay = shown;
        next.cacheRevision = state_.cacheRevision;
        assign(next);
    } else {
        update({.isLoading = false, .syncStatus = SyncStatus::hasPending});
    }
}

// Runs one pass at a time. A call that arrives during a pass does not start its own but asks for a
// follow-up and shares its result, so a burst of callers costs one extra pass.
QCoro::Task<SyncResult> DayNotifier::runUploadPass() {
    QPointer self(this);
    if (passRunning_) {
        // Wait for the follow-up pass, which starts after the running one and sees every
        // change queued up to now.
        followUpRequested_ = true;
        // With pass 3 running, passesStarted_ is 3 and the target is 4. The end of pass 3 wakes
        // the waiter but leaves passesFinished_ at 3, so it waits on; callers that join during
        // pass 3 all wait for pass 4.
        const quint64 target = passesStarted_ + 1;
        // A disposed controller starts no follow-up pass: the wait ends with the running one.
        while (self && alive() && passesFinished_ < target) {
            auto finished = qCoro(this, &DayNotifier::uploadPassFinished);
            co_await finished;
        }
        // The default result is the answer when the controller has gone or no pass has finished
        // yet.
        co_return self && lastPassResult_ ? *lastPassResult_ : SyncResult{};
    }
    // Held uploads: nothing is sent and the queue stays as it is.
    if (uploadHolds_ > 0) co_return SyncResult{};
    passRunning_ = true;
    SyncResult result;
    do {
        // Cleared before the pass begins, so a request made while it runs survives to the loop
        // condition and brings another round.
        followUpRequested_ = false;
        ++passesStarted_;
        if (uploadHolds_ > 0) {
            result = SyncResult{};  // held meanwhile: a follow-up sends nothing
        } else {
            const auto sync = _ref.sync();
            result = co_await sync->syncPendingChanges();
            if (!self) co_return result;
        }
        // The counter and the result are set before the signal because woken waiters read both:
        // the counter to leave their loop, the result to return it.
        passesFinished_ = passesStarted_;
        lastPassResult_ = std::make_shared<SyncResult>(result);
        reportUnreadable(result);
        Q_EMIT uploadPassFinished();
    } while (followUpRequested_ && alive());
    passRunning_ = false;
    co_return result;
}

// A change is announced once in the life of the controller. It stays in the queue and is met again
// by later passes, which would otherwise repeat the message each time. The text lists the newly
// found days but gives only the first reason.
void DayNotifier::reportUnreadable(const SyncResult& result) {
    QStringList days;
    QString reason;
    for (const UnreadableChange& change : result.unreadable) {
        if (reportedUnreadable_.contains(change.identity)) continue;
        reportedUnreadable_.insert(change.identity);
        qDebug().noquote() << "Queued change of" << change.dayKey << "could not be read and was not sent:"
                           << change.reason;
        days << change.dayKey;
        if (reason.isEmpty()) reason = change.reason;
    }
    if (days.isEmpty()) return;
    update({.errorMessage = days.join(QStringLiteral(", ")) +
                            QStringLiteral(" (a queued change, kept but not sent): ") + reason});
}

// Local work goes first: unsaved edits are written, then the queue is sent, and only then may the
// shown day be pulled. A failed upload ends the run before the pull. If the notebook changes on
// the way, the run stops without touching the state of the new one.
QCoro::Task<void> DayNotifier::syncNow(bool pullLatest) {
    QPointer self(this);
    // Edits that could not be written are tried again first, local notebooks included.
    if (!unsaved_->isEmpty() && alive()) {
        auto retrying = retrySaving();
        co_await retrying;
        if (!self) co_return;
    }
    SettingsNotifier& settings = _ref.settings();
    if (settings.state().keysLoading.contains(settings.state().activeProfile().id) &&
        !settings.state().activeProfile().isLocal) {
        // The server is asked with the notebook's own keys only.
        co_await settings.waitUntilKeysRead();
        if (!self) co_return;
    }
    // Read only after the waits above, since another notebook may have been opened during them.
    // Profile and session number are taken together, so later checks compare against a matching
    // pair.
    const NotebookProfile notebook = _ref.settings().state().activeProfile();
    const int counter = _session;
    if (notebook.isLocal || !alive()) co_return;
    const QString unreadable = _ref.settings().state().unreadableKeys.value(notebook.id);
    if (!unreadable.isEmpty()) {
        _setSyncError(QStringLiteral("Keys could not be read from the credential store: ") + unreadable, false);
        co_return;
    }
    update({.syncStatus = SyncStatus::syncing});

    const SyncResult result = co_await runUploadPass();
    if (!self || !alive()) co_return;
    if (!_isSameSession(notebook.id, counter)) co_return;
    if (!result.success) {
        _setSyncError(result.error.value_or(QString()), result.isUpdateRequired, result.isUnauthorized);
        co_return;
    }
    DatabaseService& database = _ref.database();
    // A successful pass need not leave the queue empty: edits made while it ran and changes that
    // could not be read are still there, so the queue is read afresh.
    const QList<PendingChange> queue = co_await database.getPendingChanges();
    if (!self || !_isSameSession(notebook.id, counter)) co_return;
    const QString shownKey = state_.currentDay.date;
    const bool shownQueued = queuedKeys(queue).contains(shownKey);

    // The closing step: up to date, unless the shown day is still queued.
    const auto finish = [&] {
        // The status is worked out for the day shown when this runs, not the day that was asked
        // for. If the user has moved from A to B and B is queued, the result is hasPending.
        _lastSyncSuccessAt = DateTime::nowLocal();
        update({.syncStatus = queuedKeys(queue).contains(state_.currentDay.date) ? SyncStatus::hasPending
                                                                                  : SyncStatus::synced});
    };
    // A day still queued is newer here than on the server, so pulling it would put the old text
    // over the new one.
    if (!pullLatest || shownQueued || notebook.serverUrl.isEmpty()) {
        finish();
        co_return;
    }

    try {
        const int revision = _editRevision;
        const QString keyText = notebook.effectiveEncryptionKey();
        const DayPage fetched = co_await _fetchDecryptedDay(shownKey, notebook.dbName, keyText);
        if (!self || !_isSameSession(notebook.id, counter)) co_return;
        const bool edited = co_await _hasLocalEditsSince(shownKey, revision);
        if (!self || !_isSameSession(notebook.id, counter)) co_return;
        if (edited) {
            update({.syncStatus = SyncStatus::hasPending});
            co_return;
        }
        if (database.currentDbName() != notebook.dbName) co_return;
        co_await database.saveDayCache(fetched);
        if (!self || !alive()) co_return;
        // An older server copy does not replace the shown page: fetched at 10:00 against shown at
        // 10:05 keeps the shown one. Equal times let the fetched page through.
        if (state_.currentDay.date != shownKey || fetched.updatedAt.isBefore(state_.currentDay.updatedAt)) {
            finish();
            co_return;
        }
        const DayPage shown = co_await _withLocalHoliday(fetched);
        if (!self || !_isSameSession(notebook.id, counter) || state_.currentDay.date != shownKey) co_return;
        if (_editRevision != revision || _notesDirty) {
            update({.syncStatus = SyncStatus::hasPending});
        } else {
            _lastSyncSuccessAt = DateTime::nowLocal();
            update({.currentDay = shown, .syncStatus = SyncStatus::synced});
        }
    } catch (const std::exception& e) {
        // An error that arrives after a notebook change belongs to the notebook left behind and is
        // dropped.
        if (self && _isSameSession(notebook.id, counter)) _setSyncErrorFromException(e);
    }
}

// Downloads the whole notebook, caches the days that are not queued, refreshes the shown day and
// removes cached days the server no longer has. The profile is marked as done only near the end,
// so a run that fails or is cut short is repeated by the next call.
QCoro::Task<void> DayNotifier::initialFullSync() {
    QPointer self(this);
    const auto syncable = _syncableActiveProfileOrNull();
    if (!syncable || _fullySyncedProfileIds.contains(syncable->id)) co_return;
    const NotebookProfile notebook = *syncable;
    const int counter = _session;
    const DateTime startedAt = DateTime::nowLocal();
    const auto holds = [&] { return self && _isSameSession(notebook.id, counter); };
    DatabaseService& database = _ref.database();
    // Shared with the job on another thread, which may still run when the scope has gone.
    const std::shared_ptr<const EncryptionService> encryption = _ref.sharedEncryption();

    try {
        const int startRevision = _editRevision;
        // Taken before the download starts. A change sent while the export is under way leaves the
        // queue, yet the export may not contain it; this first snapshot still remembers its day.
        const QList<PendingChange> startQueue = co_await database.getPendingChanges();
        const QSet<QString> startPending = queuedKeys(startQueue);
        if (!holds()) co_return;

        const auto api = _ref.api();
        ServerExport server = co_await api->exportAll();
        if (!holds()) co_return;

        const QList<PendingChange> currentQueue = co_await database.getPendingChanges();
        QSet<QString> currentPending = queuedKeys(currentQueue);
        if (!holds()) co_return;
        // Notes up to which edit currentPending is taken as current. The loops below read the
        // queue again when _editRevision has moved past it.
        int knownRevision = _editRevision;

        // Decrypting thousands of pages is done off the UI thread.
        const QString keyText = notebook.effectiveEncryptionKey();
        const QString dbName = notebook.dbName;
        auto decrypting = runOffThread([encryption, days = server.data.days, keyText, dbName] {
            return decryptAll(encryption, days, keyText, dbName);
        });
        QList<DayPage> pages = co_await decrypting;
        if (!holds()) co_return;

        QSet<QString> serverKeys;
        const QString shownKey = state_.currentDay.date;
        std::optional<DayPage> shownServerPage;
        for (const DayPage& page : pages) {
            serverKeys.insert(page.date);
            if (page.date == shownKey) shownServerPage = page;
        }
        // Pages of queued days are skipped inside the same transaction that writes the rest.
        if (database.currentDbName() != dbName) co_return;
        co_await database.saveDaysCacheUnlessQueued(pages);
        if (!holds()) co_return;

        if (shownServerPage && state_.currentDay.date == shownKey) {
            // Re-read the queue while edits keep arriving.
            while (self && _editRevision != knownRevision) {
                // The revision is noted before the queue is read. An edit that lands during the
                // read moves it on, say from 7 to 8, and the loop goes round again.
                knownRevision = _editRevision;
                const QList<PendingChange> latest = co_await database.getPendingChanges();
                currentPending = queuedKeys(latest);
            }
            if (!holds()) co_return;
            if (!currentPending.contains(shownKey) && !_notesDirty && !unsaved_->page(dbName, shownKey)) {
                const DayPage shown = co_await _withLocalHoliday(*shownServerPage);
                // The holiday lookup gave the user time to type or change day, so both are checked
                // again before the page is replaced.
                if (holds() && state_.currentDay.date == shownKey && !_notesDirty && _editRevision == knownRevision) {
                    update({.currentDay = shown, .syncStatus = SyncStatus::synced});
                }
            }
        }
        if (!holds()) co_return;

        // Pruning trusts serverKeys to be the full list. With an elementCount of 120 and only 119
        // pages, the odd day would be in no keep set and its cached page would be lost, so nothing
        // is pruned.
        if (server.elementCount == server.data.days.size()) {
            // Re-read the queue while edits keep arriving.
            while (self && _editRevision != knownRevision) {
                knownRevision = _editRevision;
                const QList<PendingChange> latest = co_await database.getPendingChanges();
                currentPending = queuedKeys(latest);
            }
            if (!holds()) co_return;
            // A single edit since the start is enough to skip pruning. The download still counts
            // as complete, because leftover cached days do less harm than a removed edit.
            if (_editRevision == startRevision && _editRevision == knownRevision && !_notesDirty &&
                database.currentDbName() == dbName) {
                // A day queued at the start and uploaded during the download may be absent from
                // both serverKeys and currentPending. startPending is what keeps it.
                const QSet<QString> keep = serverKeys | startPending | currentPending;
                co_await database.pruneCachedDaysExcept(keep);
                if (!holds()) co_return;
            }
        }
        _fullySyncedProfileIds.insert(notebook.id);
        // The message is passed along because a change that names none clears it. The raised
        // cacheRevision makes the state differ even when the shown page did not change.
        update({.errorMessage = state_.errorMessage, .cacheRevision = state_.cacheRevision + 1});
    } catch (const std::exception& e) {
        if (!holds()) co_return;
        // If another sync succeeded after this download began, the server is plainly reachable and
        // an error status would contradict the newer result.
        if (_lastSyncSuccessAt && _lastSyncSuccessAt->isAfter(startedAt)) {
            qDebug().noquote() << "initialFullSync error ignored due to subsequent sync success: " +
                                      QString::fromUtf8(e.what());
            co_return;
        }
        _setSyncErrorFromException(e);
    }
}

// The count goes up before the wait, so a follow-up round of the running pass already sends
// nothing. On return no pass is running, and every call has to be matched by one releaseUploads.
// Holds may overlap: uploads resume when the last is released.
QCoro::Task<void> DayNotifier::holdUploads() {
    QPointer self(this);
    ++uploadHolds_;
    // Woken by the end of the pass, or by the time-out to see whether the controller ended.
    while (self && alive() && passRunning_) {
        // passRunning_ is cleared only after the last signal. A waiter that wakes in between finds
        // it still set and waits again, for 250 ms at most.
        auto finished = qCoro(this, &DayNotifier::uploadPassFinished, std::chrono::milliseconds(250));
        co_await std::move(finished);
    }
}

void DayNotifier::releaseUploads() {
    // Releasing does not start a pass; what was queued during the hold waits for the next call of
    // runUploadPass. The test keeps a surplus release from driving the count below zero.
    if (uploadHolds_ > 0) --uploadHolds_;
}

void DayNotifier::invalidateFullSyncState(const QString& profileId) { _fullySyncedProfileIds.remove(profileId); }

QCoro::Task<void> DayNotifier::syncOnResume() {
    if (!_syncableActiveProfileOrNull()) co_return;
    const DateTime now = DateTime::nowLocal();
    // The clock gives microseconds and the limit is in milliseconds, hence the factor 1000; the LL
    // suffix keeps the product in 64 bits.
    if (_lastResumeSyncAt &&
        now.microsecondsSinceEpoch() - _lastResumeSyncAt->microsecondsSinceEpoch() < kResumeThrottleMs * 1000LL) {
        co_return;
    }
    // Noted before the sync starts, so a second resume during it is dropped as well. A failed
    // attempt uses up the interval just like a successful one.
    _lastResumeSyncAt = now;
    co_await syncNow(true);
}

// Queued changes are sent before the download so that the export can already contain them. A
// failed upload does not prevent the download, since queued days are left alone there anyway.
QCoro::Task<void> DayNotifier::startUpActions() {
    QPointer self(this);
    const auto notebook = _syncableActiveProfileOrNull();
    if (!notebook) co_return;
    const QList<PendingChange> queue = co_await _ref.database().getPendingChanges();
    if (!self || !_isActiveProfile(notebook->id)) co_return;
    if (!queue.isEmpty()) {
        co_await syncNow(false);
        if (!self || !_isActiveProfile(notebook->id)) co_return;
    }
    // Detached so that start-up does not wait for a whole notebook; initialFullSync deals with its
    // own errors.
    detach(initialFullSync(), "initialFullSync");
}

// The shown day is brought up to date first and the rest of the notebook follows in the
// background. The session number comes from the caller, so if yet another notebook is opened
// during the sync, this call starts no download.
QCoro::Task<void> DayNotifier::notebookChangeActions(int counter) {
    QPointer self(this);
    co_await syncNow(true);
    if (!self) co_return;
    const auto notebook = _syncableActiveProfileOrNull();
    if (notebook && _isSameSession(notebook->id, counter)) detach(initialFullSync(), "initialFullSync");
}
