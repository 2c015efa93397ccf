#pragma once

#include "models/notebook_profile.h"
#include "providers/day_page_state.h"

#include <QObject>
#include <QSet>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class DatabaseBinding;
class ProviderScope;
class UnsavedEdits;
struct SyncResult;

// Controller of the shown day page: editing, the write path of an edit (state, local cache,
// queue, then a delayed sync), date and notebook changes, and the sync with the notebook's
// server. Every edit assigns its new state before its first wait, so edits made one after
// the other always build on each other.
class DayNotifier : public QObject {
    Q_OBJECT

public:
    static constexpr int kSyncDebounceMs = 800;
    static constexpr int kNotesDebounceMs = 4000;
    static constexpr int kFetchRetryMs = 1500;
    static constexpr int kResumeThrottleMs = 3000;

    explicit DayNotifier(ProviderScope& ref, QObject* parent = nullptr);
    ~DayNotifier() override;

    const DayPageState& state() const { return state_; }

    // Editing. Each returns when its writes are done; views do not wait for them.
    QCoro::Task<void> addTodo(QString text, CategoryType category);
    QCoro::Task<void> toggleTodo(QString id);
    QCoro::Task<void> updateTodoText(QString id, QString text);
    QCoro::Task<void> updateTodoCategory(QString id, CategoryType category);
    QCoro::Task<void> deleteTodo(QString id);
    QCoro::Task<void> addTimelineEntry(TimelineEntry entry);
    QCoro::Task<void> updateTimelineEntry(TimelineEntry entry);
    QCoro::Task<void> deleteTimelineEntry(QString id);
    QCoro::Task<void> bringCardToFront(QString id);
    QCoro::Task<void> updateCardPosition(QString id, int gridX, int gridY);
    QCoro::Task<void> updateCardSize(QString id, int gridWidth, int gridHeight);
    // Typed notes go to the state at once and to the store 4 s after the last keystroke.
    void updateNotes(const QString& text);
    QCoro::Task<void> flushPendingNotes();
    // Writes again every edit whose write failed (the state's saveError says why); each one
    // that is written leaves memory. Also done by every sync, after the next successful edit
    // and when the controller settles.
    QCoro::Task<void> retrySaving();

    QCoro::Task<void> switchNotebook(QString profileId);
    // Shows the page of the local calendar date of `date`.
    QCoro::Task<void> changeDate(DateTime date, bool retryOnNetworkError = false);
    // Shows the page of a day key. Steps between days and days picked from a calendar come
    // here as keys: a day that the local zone skipped has no local time, but has its page.
    QCoro::Task<void> changeDay(QString dayKey, bool retryOnNetworkError = false);

    // Sync with the active notebook's server.
    QCoro::Task<void> syncNow(bool pullLatest = true);
    QCoro::Task<void> initialFullSync();
    void invalidateFullSyncState(const QString& profileId);
    QCoro::Task<void> syncOnResume();
    // While held, no upload pass starts: a sync asked for meanwhile sends nothing and leaves
    // the queue as it is. Finishes once a pass that was running has ended. Each hold is
    // released once.
    QCoro::Task<void> holdUploads();
    void releaseUploads();

    // The end of the controller's work, run once when its scope settles: views hand over what
    // is still being composed (aboutToSettle), typed notes are written, no sync is scheduled
    // any more, and the controller is disposed once the notes are on disk. Never throws.
    QCoro::Task<void> settle();
    // Stops the timers and listeners; work still running finds the controller gone. Takes no
    // new edits of notes afterwards.
    void dispose();

    // Introspection for tests and views.
    int editRevision() const { return _editRevision; }
    bool notesDirty() const { return _notesDirty; }
    bool isBootstrapped() const { return bootstrapped_; }
    bool isSyncScheduled() const { return _syncTimer.isActive(); }
    bool isNotesWriteScheduled() const { return _notesTimer.isActive(); }
    // Work that has not finished yet: operations started without waiting, edits whose writes
    // are running, and the upload pass.
    int pendingWork() const { return inFlight_ + writing_ + (passRunning_ ? 1 : 0); }

public Q_SLOTS:
    // Leaving the foreground writes typed notes; coming back starts a (throttled) sync.
    void onApplicationStateChanged(Qt::ApplicationState state);

Q_SIGNALS:
    void stateChanged();
    // Start-up has shown today (and, for a server notebook, run its first sync actions).
    void bootstrapped();
    // An upload pass finished (used by waiters of a follow-up pass).
    void uploadPassFinished();
    // The controller's work is about to end: a view hands over what the user has typed but not
    // yet given to the controller (a composition in progress).
    void aboutToSettle();

private:
    bool alive() const { return !disposed_; }
    void assign(DayPageState next);
    void update(const DayPageState::Changes& changes) { assign(state_.copyWith(changes)); }

    QCoro::Task<void> _persistAndQueueSync(DayPage page);
    // Writes an edit's page into the bound notebook; a failure keeps the page in memory and
    // shows why (saveError), instead of ending the caller. Returns whether it was written.
    QCoro::Task<bool> writeEdit(DatabaseBinding binding, DayPage page);
    void _scheduleSync();
    DayPage editedPage(DayPage::Changes changes) const;
    // Every to-do with that id changed; the page is written even when none matched.
    QCoro::Task<void> changeTodos(const QString& id, const std::function<TodoItem(const TodoItem&)>& change);
    // The card with that id, changed, moved to the top of the stack.
    QCoro::Task<void> moveCardToTop(const QString& id, const TimelineEntry::Changes& changes, bool skipWhenOnTop);

    QCoro::Task<void> _bootstrap();
    // The start-up sync of a server notebook whose keys were still being read at start.
    QCoro::Task<void> _startUpOnceKeysRead(QString notebookId);
    QCoro::Task<void> _handleProfileChanged();
    QCoro::Task<void> _ensureHolidaysForYear(int year, QString dateKey);
    QCoro::Task<DayPage> _withLocalHoliday(DayPage page);

    // Guards.
    bool _isActiveProfile(const QString& id) const;
    bool _isSameSession(const QString& id, int counter) const;
    std::optional<NotebookProfile> _syncableActiveProfileOrNull() const;
    QCoro::Task<bool> _hasLocalEditsSince(QString dateKey, int revision);

    // Sync helpers.
    QCoro::Task<void> _fetchAndApplyDay(QString dateKey, NotebookProfile notebook, int counter);
    QCoro::Task<DayPage> _fetchDecryptedDay(QString dateKey, QString dbName, QString keyText);
    QCoro::Task<SyncResult> runUploadPass();
    // Queued changes that could not be read are reported once each: the debug log and the
    // state's errorMessage name them.
    void reportUnreadable(const SyncResult& result);
    QCoro::Task<void> startUpActions();
    QCoro::Task<void> notebookChangeActions(int counter);
    void _setSyncError(const QString& message, bool isUpdateRequired, bool isUnauthorized = false);
    void _setSyncErrorFromException(const std::exception& error);
    void _setDayFetchError(const std::exception& error, const NotebookProfile& notebook);
    // Runs a task nobody waits for; its failures end up in the debug log.
    void detach(QCoro::Task<void> task, const char* what);

    ProviderScope& _ref;
    DayPageState state_;
    QTimer _syncTimer;
    QTimer _notesTimer;
    bool _notesDirty = false;
    int _editRevision = 0;
    int _session = 0;
    std::optional<int> _holidaysYear;
    QSet<QString> _fullySyncedProfileIds;
    std::optional<DateTime> _lastSyncSuccessAt;
    std::optional<DateTime> _lastResumeSyncAt;
    bool disposed_ = false;
    bool settling_ = false;  // no sync is scheduled any more
    int inFlight_ = 0;
    int writing_ = 0;  // edits whose store write is running
    bool bootstrapped_ = false;

    // Upload passes never overlap; a request during a pass asks for one follow-up pass.
    bool passRunning_ = false;
    int uploadHolds_ = 0;
    bool followUpRequested_ = false;
    quint64 passesStarted_ = 0;
    quint64 passesFinished_ = 0;
    std::shared_ptr<SyncResult> lastPassResult_;
    QSet<QString> reportedUnreadable_;

    std::unique_ptr<UnsavedEdits> unsaved_;
};
