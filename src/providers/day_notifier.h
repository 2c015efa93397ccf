#pragma once

#include "providers/clock.h"
#include "providers/day_editor.h"
#include "providers/day_sync.h"
#include "providers/detached_tasks.h"

#include <QObject>
#include <memory>
#include <qcoro/qcorotask.h>

class DatabaseService;
class EncryptionService;
class SettingsNotifier;
class SyncClients;

// The day controller the views talk to: the shown page's editor (DayEditor) and its sync with
// the notebook's server (DaySync), started together, told of notebook changes and of the
// application leaving and coming back to the foreground, and ended together. It forwards the
// views' calls to the one of the two that does the work.
class DayNotifier : public QObject {
    Q_OBJECT

public:
    static constexpr int kSyncDebounceMs = DaySync::kSyncDebounceMs;
    static constexpr int kNotesDebounceMs = DayEditor::kNotesDebounceMs;
    static constexpr int kFetchRetryMs = DaySync::kFetchRetryMs;
    static constexpr int kResumeThrottleMs = DaySync::kResumeThrottleMs;

    DayNotifier(SettingsNotifier& settings, DatabaseService& database, SyncClients& clients,
                std::shared_ptr<const EncryptionService> encryption, Clock clock, QObject* parent = nullptr);
    ~DayNotifier() override;

    DayEditor& editor() { return *editor_; }
    DaySync& sync() { return *sync_; }

    const DayPageState& state() const { return editor_->state(); }

    // Editing (DayEditor). Each returns when its writes are done; views do not wait for them.
    QCoro::Task<void> addTodo(QString text, CategoryType category) { return editor_->addTodo(text, category); }
    QCoro::Task<void> toggleTodo(QString id) { return editor_->toggleTodo(id); }
    QCoro::Task<void> updateTodoText(QString id, QString text) { return editor_->updateTodoText(id, text); }
    QCoro::Task<void> updateTodoCategory(QString id, CategoryType category) {
        return editor_->updateTodoCategory(id, category);
    }
    QCoro::Task<void> deleteTodo(QString id) { return editor_->deleteTodo(id); }
    QCoro::Task<void> moveTodo(QString id, int index) { return editor_->moveTodo(id, index); }
    QCoro::Task<int> moveTodosToDay(QStringList ids, QString dayKey) {
        return editor_->moveTodosToDay(std::move(ids), std::move(dayKey));
    }
    QString todayKey() const { return editor_->todayKey(); }
    // The shown day's page replaced by one the store has written and queued (a version
    // brought back from the history).
    void showWrittenPage(DayPage page) { editor_->showWrittenPage(std::move(page)); }
    QCoro::Task<bool> writeOtherDay(DayPage page, std::optional<DayPage> before = std::nullopt) {
        return editor_->writeOtherDay(std::move(page), std::move(before));
    }
    QCoro::Task<void> addTimelineEntry(TimelineEntry entry) { return editor_->addTimelineEntry(std::move(entry)); }
    QCoro::Task<void> updateTimelineEntry(TimelineEntry entry) { return editor_->updateTimelineEntry(std::move(entry)); }
    QCoro::Task<void> deleteTimelineEntry(QString id) { return editor_->deleteTimelineEntry(id); }
    QCoro::Task<void> bringCardToFront(QString id) { return editor_->bringCardToFront(id); }
    QCoro::Task<void> updateCardPosition(QString id, int gridX, int gridY) {
        return editor_->updateCardPosition(id, gridX, gridY);
    }
    QCoro::Task<void> updateCardSize(QString id, int gridWidth, int gridHeight) {
        return editor_->updateCardSize(id, gridWidth, gridHeight);
    }
    // Typed notes go to the state at once and to the store 4 s after the last keystroke.
    void updateNotes(const QString& text) { editor_->updateNotes(text); }
    QCoro::Task<void> flushPendingNotes() { return editor_->flushPendingNotes(); }
    // Writes again every edit whose write failed (the state's saveError says why). Also done
    // by every sync, after the next successful edit and when the controller settles.
    QCoro::Task<void> retrySaving() { return editor_->retrySaving(); }

    QCoro::Task<void> switchNotebook(QString profileId) { return editor_->switchNotebook(profileId); }
    QCoro::Task<void> changeDate(DateTime date, bool retryOnNetworkError = false) {
        return editor_->changeDate(date, retryOnNetworkError);
    }
    QCoro::Task<void> changeDay(QString dayKey, bool retryOnNetworkError = false) {
        return editor_->changeDay(dayKey, retryOnNetworkError);
    }

    // Sync with the active notebook's server (DaySync).
    QCoro::Task<void> syncNow(bool pullLatest = true) { return sync_->syncNow(pullLatest); }
    QCoro::Task<void> initialFullSync() { return sync_->initialFullSync(); }
    void invalidateFullSyncState(const QString& profileId) { sync_->invalidateFullSyncState(profileId); }
    QCoro::Task<void> syncOnResume() { return sync_->syncOnResume(); }
    QCoro::Task<void> holdUploads() { return sync_->holdUploads(); }
    void releaseUploads() { sync_->releaseUploads(); }

    // The end of the controller's work, run once when its scope settles: views hand over what
    // is still being composed (aboutToSettle), typed notes are written, no sync is scheduled
    // any more, and the controller is disposed once the notes are on disk. Never throws.
    QCoro::Task<void> settle();
    // Stops the timers and listeners; work still running finds the controller gone. Takes no
    // new edits of notes afterwards.
    void dispose();

    // Introspection for tests and views.
    int editRevision() const { return editor_->editRevision(); }
    bool notesDirty() const { return editor_->notesDirty(); }
    bool isBootstrapped() const { return bootstrapped_; }
    bool isSyncScheduled() const { return sync_->isSyncScheduled(); }
    bool isNotesWriteScheduled() const { return editor_->isNotesWriteScheduled(); }
    // Work that has not finished yet: operations started without waiting, edits whose writes
    // are running, and the upload pass.
    int pendingWork() const { return tasks_.running() + editor_->pendingWork() + sync_->pendingWork(); }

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
    QCoro::Task<void> bootstrap();
    QCoro::Task<void> handleProfileChanged();

    SettingsNotifier& settings_;
    DatabaseService& database_;
    Clock clock_;
    std::unique_ptr<DayEditor> editor_;
    std::unique_ptr<DaySync> sync_;  // goes before the editor it is attached to
    DetachedTasks tasks_;
    bool disposed_ = false;
    bool settling_ = false;
    bool bootstrapped_ = false;
};
