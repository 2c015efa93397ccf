/*
 * Fetches a server notebook's whole export, decrypts it on another thread and merges it into the
 * local cache while the user may go on editing. After each wait, run checks that the object and
 * the editor's session still stand, and gives up with false if not. The editor's revision number
 * and the upload queue together show whether local edits came in, which decides if the shown page
 * may be replaced and if cached days may be pruned.
 */
#include "providers/notebook_download.h"

#include "providers/day_editor.h"
#include "providers/day_holidays.h"
#include "providers/sync_clients.h"
#include "services/store/database_service.h"
#include "services/sync/api_service.h"
#include "services/sync/encryption_service.h"
#include "services/tasks/off_thread.h"

#include <QPointer>
#include <qcoro/qcorofuture.h>

namespace {
// Several queued changes of one day collapse into one key, which is later compared with page
// dates.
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

NotebookDownload::NotebookDownload(DayEditor& editor, DatabaseService& database, SyncClients& clients,
                                   std::shared_ptr<const EncryptionService> encryption, DayHolidays& holidays,
                                   QObject* parent)
    : QObject(parent),
      editor_(editor),
      database_(database),
      clients_(clients),
      encryption_(std::move(encryption)),
      holidays_(holidays) {}

QCoro::Task<bool> NotebookDownload::run(NotebookProfile notebook, int counter) {
    QPointer self(this);
    // To be asked again after every wait, since the object may have ended or another session
    // begun; self is tested first so that editor_ is not read through a dead object.
    const auto holds = [&] { return self && editor_.isSameSession(notebook.id, counter); };
    // Shared with the job on another thread, which may still run when the controller has gone.
    const std::shared_ptr<const EncryptionService> encryption = encryption_;

    // The revision and queue from before the request are what the pruning below measures against,
    // so both have to be read ahead of the export.
    const int startRevision = editor_.editRevision();
    const QList<PendingChange> startQueue = co_await database_.getPendingChanges();
    const QSet<QString> startPending = queuedKeys(startQueue);
    if (!holds()) co_return false;

    const auto api = clients_.api();
    ServerExport server = co_await api->exportAll();
    if (!holds()) co_return false;

    const QList<PendingChange> currentQueue = co_await database_.getPendingChanges();
    QSet<QString> currentPending = queuedKeys(currentQueue);
    if (!holds()) co_return false;
    int knownRevision = editor_.editRevision();

    // Decrypting thousands of pages is done off the UI thread.
    const QString keyText = notebook.effectiveEncryptionKey();
    const QString dbName = notebook.dbName;
    // The days are copied into the job, not moved, because their number is still compared with
    // elementCount further down.
    auto decrypting = runOffThread([encryption, days = server.data.days, keyText, dbName] {
        return decryptAll(encryption, days, keyText, dbName);
    });
    QList<DayPage> pages = co_await decrypting;
    if (!holds()) co_return false;

    QSet<QString> serverKeys;
    const QString shownKey = editor_.state().currentDay.date;
    std::optional<DayPage> shownServerPage;
    for (const DayPage& page : pages) {
        serverKeys.insert(page.date);
        if (page.date == shownKey) shownServerPage = page;
    }
    // Pages of queued days are skipped inside the same transaction that writes the rest.
    if (database_.currentDbName() != dbName) co_return false;
    co_await database_.saveDaysCacheUnlessQueued(pages);
    if (!holds()) co_return false;

    if (shownServerPage && editor_.state().currentDay.date == shownKey) {
        // Re-read the queue while edits keep arriving.
        while (self && editor_.editRevision() != knownRevision) {
            // Noted before the queue is read: if revision 7 becomes 8 during the read, the loop
            // goes round again, and it ends only with a queue no older than the last edit.
            knownRevision = editor_.editRevision();
            const QList<PendingChange> latest = co_await database_.getPendingChanges();
            currentPending = queuedKeys(latest);
        }
        if (!holds()) co_return false;
        if (!currentPending.contains(shownKey) && !editor_.notesDirty() &&
            !editor_.hasUnsavedEdit(dbName, shownKey)) {
            const DayPage shown = co_await holidays_.withLocalName(*shownServerPage);
            // Looking up the holiday name was another wait, so the day, the unsaved notes and the
            // revision are tested once more before the page is replaced.
            if (holds() && editor_.state().currentDay.date == shownKey && !editor_.notesDirty() &&
                editor_.editRevision() == knownRevision) {
                editor_.update({.currentDay = shown, .syncStatus = SyncStatus::synced});
            }
        }
    }
    if (!holds()) co_return false;

    if (server.elementCount == server.data.days.size()) {
        // Re-read the queue while edits keep arriving.
        while (self && editor_.editRevision() != knownRevision) {
            knownRevision = editor_.editRevision();
            const QList<PendingChange> latest = co_await database_.getPendingChanges();
            currentPending = queuedKeys(latest);
        }
        if (!holds()) co_return false;
        // Stricter than for the shown page: a single edit since the start of the run rules out
        // pruning, even if the queue has been read again since.
        if (editor_.editRevision() == startRevision && editor_.editRevision() == knownRevision &&
            !editor_.notesDirty() && database_.currentDbName() == dbName) {
            // startPending matters for a day queued at the start and uploaded during the export:
            // it may be missing from both the server's answer and the current queue, and would
            // otherwise be deleted.
            const QSet<QString> keep = serverKeys | startPending | currentPending;
            co_await database_.pruneCachedDaysExcept(keep);
            if (!holds()) co_return false;
        }
    }
    co_return true;
}
