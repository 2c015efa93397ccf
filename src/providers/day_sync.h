#pragma once

#include "models/notebook_profile.h"
#include "providers/clock.h"
#include "providers/day_editor.h"
#include "providers/day_holidays.h"
#include "providers/detached_tasks.h"
#include "providers/notebook_download.h"
#include "providers/upload_passes.h"

#include <QObject>
#include <QSet>
#include <QTimer>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class DatabaseService;
class EncryptionService;
class SettingsNotifier;
class SyncClients;
struct SyncResult;

// The shown day's sync with the active notebook's server: the upload passes (UploadPasses:
// never two at once, held on request, a request during a pass answered by one follow-up
// pass), pulls of the shown day, the once-per-run download of the whole notebook
// (NotebookDownload), the actions at start-up, notebook change and resume, the holidays of
// the shown year (DayHolidays), and the sync errors in the page's state. It learns of edits
// through the editor's revision and notes flag, and never shows a server's page over a local
// change made meanwhile.
class DaySync : public QObject, public DayEditor::Sync {
    Q_OBJECT

public:
    static constexpr int kSyncDebounceMs = 800;
    static constexpr int kFetchRetryMs = 1500;
    static constexpr int kResumeThrottleMs = 3000;

    // Attaches itself to the editor, which must outlive it (and is left without a sync when it
    // goes).
    DaySync(DayEditor& editor, SettingsNotifier& settings, DatabaseService& database, SyncClients& clients,
            std::shared_ptr<const EncryptionService> encryption, Clock clock, QObject* parent = nullptr);
    ~DaySync() override;

    QCoro::Task<void> syncNow(bool pullLatest = true);
    QCoro::Task<void> initialFullSync();
    void invalidateFullSyncState(const QString& profileId);
    QCoro::Task<void> syncOnResume();
    // While held, no upload pass starts: a sync asked for meanwhile sends nothing and leaves
    // the queue as it is. Finishes once a pass that was running has ended. Each hold is
    // released once.
    QCoro::Task<void> holdUploads() { return passes_.hold(); }
    void releaseUploads() { passes_.release(); }

    // The first sync actions of a run, once the first page is shown: a server notebook sends
    // its queue and downloads the whole notebook; one whose keys are still being read does so
    // once they are there; one whose keys could not be read says so.
    QCoro::Task<void> startUp(NotebookProfile notebook);
    // The sync actions after the active notebook changed (session `session` of the editor).
    QCoro::Task<void> notebookChanged(int session);

    // DayEditor::Sync
    void scheduleSync() override;
    void cancelScheduledSync() override;
    QCoro::Task<void> pullShownDay(QString dayKey, bool retryOnNetworkError) override;
    void yearShown(int year, QString dayKey) override;

    // No sync is scheduled any more (the end of the run).
    void stopScheduling();
    // Stops the timer; work still running finds the sync gone.
    void dispose();

    bool isSyncScheduled() const { return syncTimer_.isActive(); }
    // Work started without waiting, and the upload pass.
    int pendingWork() const { return tasks_.running() + (passes_.isRunning() ? 1 : 0); }

Q_SIGNALS:
    // An upload pass finished (used by waiters of a follow-up pass).
    void uploadPassFinished();

private:
    bool alive() const { return !disposed_ && editor_.alive(); }
    const DayPageState& state() const { return editor_.state(); }
    void update(const DayPageState::Changes& changes) { editor_.update(changes); }

    std::optional<NotebookProfile> syncableActiveProfileOrNull() const;
    QCoro::Task<void> startUpOnceKeysRead(QString notebookId);
    QCoro::Task<void> startUpActions();
    QCoro::Task<void> fetchAndApplyDay(QString dateKey, NotebookProfile notebook, int counter);
    QCoro::Task<DayPage> fetchDecryptedDay(QString dateKey, QString dbName, QString keyText);
    // Queued changes that could not be read are reported once each: the debug log names them
    // and the state's notice gives the days for the view to word.
    void reportUnreadable(const SyncResult& result);
    // The shown day's page takes what the pass merged with another computer's page.
    void takeMergedPages(const SyncResult& result);
    void setSyncError(const QString& message, bool isUpdateRequired, bool isUnauthorized = false);
    void setSyncErrorFromException(const std::exception& error);
    void setDayFetchError(const std::exception& error, const NotebookProfile& notebook);

    DayEditor& editor_;
    SettingsNotifier& settings_;
    DatabaseService& database_;
    SyncClients& clients_;
    std::shared_ptr<const EncryptionService> encryption_;
    Clock clock_;
    QTimer syncTimer_;
    DetachedTasks tasks_;
    bool disposed_ = false;
    bool settling_ = false;  // no sync is scheduled any more
    UploadPasses passes_;
    DayHolidays holidays_;
    NotebookDownload download_;
    QSet<QString> fullySyncedProfileIds_;
    std::optional<DateTime> lastSyncSuccessAt_;
    std::optional<DateTime> lastResumeSyncAt_;
    QSet<QString> reportedUnreadable_;
};
