// The sync actions at start-up, notebook change and resume, the once-per-run download of the
// whole notebook, and the holidays of the shown year.
#include "providers/day_sync.h"

#include "models/holiday_law.h"
#include "providers/settings_notifier.h"
#include "providers/sync_clients.h"
#include "services/holidays/japanese_holidays.h"
#include "services/store/database_service.h"
#include "services/sync/api_service.h"
#include "services/sync/encryption_service.h"
#include "services/tasks/off_thread.h"

#include <QDebug>
#include <QPointer>
#include <qcoro/qcorofuture.h>

namespace {
QSet<QString> queuedKeys(const QList<PendingChange>& queue) {
    QSet<QString> keys;
    for (const auto& c : queue) keys.insert(c.entityId);
    return keys;
}

QList<DayPage> decryptAll(const std::shared_ptr<const EncryptionService>& encryption, const QList<DayPage>& days,
                          const QString& keyText, const QString& dbName) {
    QList<DayPage> out;
    out.reserve(days.size());
    for (const DayPage& day : days) out.push_back(encryption->decryptDayPage(day, keyText, dbName));
    return out;
}
}  // namespace

QCoro::Task<void> DaySync::startUp(NotebookProfile notebook) {
    QPointer self(this);
    const SettingsState& settings = settings_.state();
    // A server notebook whose keys are still being read shows its cached page meanwhile
    // and catches up with its server once they are there.
    if (!notebook.isLocal && settings.keysLoading.contains(notebook.id)) {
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
    if (notebook && editor_.isSameSession(notebook->id, session)) tasks_.run(initialFullSync(), "initialFullSync");
}

QCoro::Task<void> DaySync::syncOnResume() {
    if (!syncableActiveProfileOrNull()) co_return;
    const DateTime now = clock_();
    if (lastResumeSyncAt_ &&
        now.microsecondsSinceEpoch() - lastResumeSyncAt_->microsecondsSinceEpoch() < kResumeThrottleMs * 1000LL) {
        co_return;
    }
    lastResumeSyncAt_ = now;
    co_await syncNow(true);
}

void DaySync::invalidateFullSyncState(const QString& profileId) { fullySyncedProfileIds_.remove(profileId); }

QCoro::Task<void> DaySync::initialFullSync() {
    QPointer self(this);
    const auto syncable = syncableActiveProfileOrNull();
    if (!syncable || fullySyncedProfileIds_.contains(syncable->id)) co_return;
    const NotebookProfile notebook = *syncable;
    const int counter = editor_.session();
    const DateTime startedAt = clock_();
    const auto holds = [&] { return self && editor_.isSameSession(notebook.id, counter); };
    DatabaseService& database = database_;
    // Shared with the job on another thread, which may still run when the controller has gone.
    const std::shared_ptr<const EncryptionService> encryption = encryption_;

    try {
        const int startRevision = editor_.editRevision();
        const QList<PendingChange> startQueue = co_await database.getPendingChanges();
        const QSet<QString> startPending = queuedKeys(startQueue);
        if (!holds()) co_return;

        const auto api = clients_.api();
        ServerExport server = co_await api->exportAll();
        if (!holds()) co_return;

        const QList<PendingChange> currentQueue = co_await database.getPendingChanges();
        QSet<QString> currentPending = queuedKeys(currentQueue);
        if (!holds()) co_return;
        int knownRevision = editor_.editRevision();

        // Decrypting thousands of pages is done off the UI thread.
        const QString keyText = notebook.effectiveEncryptionKey();
        const QString dbName = notebook.dbName;
        auto decrypting = runOffThread([encryption, days = server.data.days, keyText, dbName] {
            return decryptAll(encryption, days, keyText, dbName);
        });
        QList<DayPage> pages = co_await decrypting;
        if (!holds()) co_return;

        QSet<QString> serverKeys;
        const QString shownKey = state().currentDay.date;
        std::optional<DayPage> shownServerPage;
        for (const DayPage& page : pages) {
            serverKeys.insert(page.date);
            if (page.date == shownKey) shownServerPage = page;
        }
        // Pages of queued days are skipped inside the same transaction that writes the rest.
        if (database.currentDbName() != dbName) co_return;
        co_await database.saveDaysCacheUnlessQueued(pages);
        if (!holds()) co_return;

        if (shownServerPage && state().currentDay.date == shownKey) {
            // Re-read the queue while edits keep arriving.
            while (self && editor_.editRevision() != knownRevision) {
                knownRevision = editor_.editRevision();
                const QList<PendingChange> latest = co_await database.getPendingChanges();
                currentPending = queuedKeys(latest);
            }
            if (!holds()) co_return;
            if (!currentPending.contains(shownKey) && !editor_.notesDirty() &&
                !editor_.hasUnsavedEdit(dbName, shownKey)) {
                const DayPage shown = co_await withLocalHoliday(*shownServerPage);
                if (holds() && state().currentDay.date == shownKey && !editor_.notesDirty() &&
                    editor_.editRevision() == knownRevision) {
                    update({.currentDay = shown, .syncStatus = SyncStatus::synced});
                }
            }
        }
        if (!holds()) co_return;

        if (server.elementCount == server.data.days.size()) {
            // Re-read the queue while edits keep arriving.
            while (self && editor_.editRevision() != knownRevision) {
                knownRevision = editor_.editRevision();
                const QList<PendingChange> latest = co_await database.getPendingChanges();
                currentPending = queuedKeys(latest);
            }
            if (!holds()) co_return;
            if (editor_.editRevision() == startRevision && editor_.editRevision() == knownRevision &&
                !editor_.notesDirty() && database.currentDbName() == dbName) {
                const QSet<QString> keep = serverKeys | startPending | currentPending;
                co_await database.pruneCachedDaysExcept(keep);
                if (!holds()) co_return;
            }
        }
        fullySyncedProfileIds_.insert(notebook.id);
        update({.errorMessage = state().errorMessage,
                .notice = state().notice,
                .cacheRevision = state().cacheRevision + 1});
    } catch (const std::exception& e) {
        if (!holds()) co_return;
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
    tasks_.run(ensureHolidaysForYear(year, std::move(dayKey)), "ensureHolidaysForYear");
}

QCoro::Task<void> DaySync::ensureHolidaysForYear(int year, QString dateKey) {
    // Each notebook change (a new session of the editor) asks its own server again.
    const std::pair<int, int> wanted{editor_.session(), year};
    if (holidaysOf_ == wanted) co_return;
    QPointer self(this);
    DatabaseService& database = database_;
    const HolidaySet local = JapaneseHolidays::getHolidaysForYear(year);
    co_await database.saveHolidays(local);
    if (!self || !alive()) co_return;
    if (state().currentDay.date == dateKey && !state().currentDay.holidayName) {
        if (auto name = local.value(dateKey)) update({.currentDay = state().currentDay.copyWith({.holidayName = *name})});
    }
    holidaysOf_ = wanted;

    try {
        // The year's holidays as the law had them: a server notebook asks its own server and
        // falls back to the built-in law; a local notebook makes no request at all.
        const NotebookProfile notebook = settings_.state().activeProfile();
        QMap<QString, QString> answer;
        if (!notebook.isLocal && !notebook.serverUrl.isEmpty()) {
            const auto api = clients_.api();
            answer = co_await api->getHolidays(year);
            if (!self || !alive()) co_return;
        }
        if (answer.isEmpty()) {
            for (const auto& [key, name] : holidaysByLaw(year)) answer.insert(key, name);
        }
        if (answer.isEmpty()) co_return;
        // A year's answer is the whole truth for that year: dates only the uniform
        // calculation produced leave the table.
        HolidaySet set;
        for (auto it = answer.cbegin(); it != answer.cend(); ++it) set.insert(it.key(), it.value());
        co_await database.replaceHolidaysOfYear(year, set);
        if (!self || !alive()) co_return;
        const auto name = answer.constFind(dateKey);
        if (state().currentDay.date == dateKey && name != answer.constEnd() && state().currentDay.holidayName != *name) {
            update({.currentDay = state().currentDay.copyWith({.holidayName = *name})});
        }
    } catch (const std::exception&) {
        // Holiday lookups are silent; the local names stand.
    }
}

QCoro::Task<DayPage> DaySync::withLocalHoliday(DayPage page) {
    if (page.holidayName) co_return page;
    if (state().currentDay.date == page.date && state().currentDay.holidayName) {
        page.holidayName = state().currentDay.holidayName;
        co_return page;
    }
    std::optional<QString> name = co_await database_.getHolidayName(page.date);
    if (!name) {
        try {
            name = JapaneseHolidays::getHolidayName(dayKeyToDate(page.date));
        } catch (const std::exception&) {
            // A key that is no date has no holiday.
        }
    }
    if (name) page.holidayName = name;
    co_return page;
}
