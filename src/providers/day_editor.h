#pragma once

#include "models/page_edit.h"
#include "providers/clock.h"
#include "providers/day_page_state.h"
#include "providers/detached_tasks.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class DatabaseBinding;
class DatabaseService;
class SettingsNotifier;
class UnsavedEdits;

// The shown day page and its state: the edits and their write path (state, local cache and
// queue in one write, then a sync asked for), edits whose write failed, the typed notes and
// their delayed write, the steps between days and the change of the shown page's notebook.
// Every edit assigns its new state before its first wait, so edits made one after the other
// always build on each other.
//
// The editor knows nothing of servers: what it needs of the sync (DaySync) it asks through
// Sync, and without one it keeps every page on this device.
class DayEditor : public QObject {
    Q_OBJECT

public:
    static constexpr int kNotesDebounceMs = 4000;

    // What the editor asks of the sync.
    class Sync {
    public:
        virtual ~Sync() = default;
        // An edit is on disk: a sync follows a little later.
        virtual void scheduleSync() = 0;
        virtual void cancelScheduledSync() = 0;
        // The shown day, with nothing of it waiting to be sent, from the notebook's server
        // (or as it is, for a local notebook): ends the page's loading.
        virtual QCoro::Task<void> pullShownDay(QString dayKey, bool retryOnNetworkError) = 0;
        // A day of that year is shown: its holidays are made sure of, without waiting.
        virtual void yearShown(int year, QString dayKey) = 0;
    };

    DayEditor(SettingsNotifier& settings, DatabaseService& database, Clock clock, QObject* parent = nullptr);
    ~DayEditor() override;

    // The sync the editor asks; none keeps every page on this device.
    void setSync(Sync* sync) { sync_ = sync; }

    const DayPageState& state() const { return state_; }
    // A new state of the shown page (a page from the server, a sync's status). saveError is
    // kept by the editor itself, whatever `next` holds.
    void assign(DayPageState next);
    void update(const DayPageState::Changes& changes) { assign(state_.copyWith(changes)); }

    // Editing. Each returns when its writes are done; views do not wait for them.
    QCoro::Task<void> addTodo(QString text, CategoryType category);
    QCoro::Task<void> toggleTodo(QString id);
    QCoro::Task<void> updateTodoText(QString id, QString text);
    QCoro::Task<void> updateTodoCategory(QString id, CategoryType category);
    QCoro::Task<void> deleteTodo(QString id);
    // The to-do with that id goes to `index` of the list (kept within it); the others keep
    // their order.
    QCoro::Task<void> moveTodo(QString id, int index);
    // The to-dos of the shown page with those ids (those locked by another key excepted) leave
    // it and are appended, in their order, to the page of `dayKey`, as one edit of both pages:
    // each written and queued through the same path as any edit. A to-do whose id the other
    // day already holds gets a fresh one there. Returns how many moved once both pages are on
    // disk; 0 when nothing moved, when the shown day changed while the other page was read,
    // when a write failed (the page is then kept in memory like any failed edit), or while
    // another move is still running.
    QCoro::Task<int> moveTodosToDay(QStringList ids, QString dayKey);
    // The local date of the editor's clock.
    QString todayKey() const;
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
    // that is written leaves memory.
    QCoro::Task<void> retrySaving();
    bool hasUnsavedEdits() const;
    // An edit of that day in that notebook that is held only in memory.
    bool hasUnsavedEdit(const QString& dbName, const QString& dayKey) const;

    // The upload pass merged the page of `dayKey` with another computer's: the shown page, when
    // it is that day's and still as it was queued, takes the merge (already stored); one edited
    // meanwhile keeps those edits on top of the merge, written and queued like any edit.
    QCoro::Task<void> takeMergedPage(QString dayKey, DayPage queued, DayPage merged, QString separatorLine);
    // An edit of a day other than the shown one (the week view's): written and queued through
    // the same path as the shown page's edits (a failed write is kept in memory, shown as the
    // save error and written again), then a sync is scheduled. Returns whether it was written.
    // Given the page it replaces, it is reported as an edit (pagesEdited).
    QCoro::Task<bool> writeOtherDay(DayPage page, std::optional<DayPage> before = std::nullopt);
    // The pages of those days as they stand: the shown page, an edit held in memory, the stored
    // page, or an empty one; by day key.
    QCoro::Task<QMap<QString, DayPage>> pagesOf(QStringList dayKeys);
    // An edit of many days at once (cards repeated to them): each day's page as pagesOf gives it,
    // changed by `change`; the shown day's goes through the shown page's write path, the others
    // are written and queued in one transaction like writeOtherDay's (a failed write keeps them
    // in memory). A page that `change` leaves as it was is not written. The pages' changes are
    // one undo step. Returns whether every changed page was written.
    QCoro::Task<bool> editDays(QStringList dayKeys, std::function<DayPage(const DayPage&)> change);
    // A page already written and queued by the store (a version brought back from the page
    // history): shown when it is the shown day's, and sent with the next sync in any case.
    void showWrittenPage(DayPage page);

    // ---- Undo and redo ----
    // Edits made while a Step is held are reported as one, when the last Step held ends
    // (a card moved to another day: an edit of each page).
    class Step {
    public:
        explicit Step(DayEditor& editor);
        ~Step();
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

    private:
        QPointer<DayEditor> editor_;
    };
    // A page an undo or redo brings back: written and queued like an edit (the shown day's is
    // shown at once, another day's announced by otherDayWritten), but not reported as one.
    QCoro::Task<bool> writeUndoneStep(DayPage page);
    // The page of a day as it stands now: the shown one, one held in memory, or the stored one
    // (empty when there is none).
    QCoro::Task<DayPage> pageNow(QString dayKey);

    // Shows the page of the local calendar date of `date`.
    QCoro::Task<void> changeDate(DateTime date, bool retryOnNetworkError = false);
    // Shows the page of a day key. Steps between days and days picked from a calendar come
    // here as keys: a day that the local zone skipped has no local time, but has its page.
    QCoro::Task<void> changeDay(QString dayKey, bool retryOnNetworkError = false);
    // Typed notes are written, then the settings make the notebook the active one.
    QCoro::Task<void> switchNotebook(QString profileId);
    // The active notebook (or its record) changed: a new session begins, and the shown day's
    // page is shown from that notebook's store. Returns whether the session is still the
    // current one at the end.
    QCoro::Task<bool> showActiveNotebook();

    // Whether the day has changed locally since the edit revision `revision`: a queued
    // change, an edit held in memory, a later edit, or notes typed on it not yet written.
    QCoro::Task<bool> hasLocalEditsSince(QString dayKey, int revision);
    // The notebook with that id is the active one (and the editor is not disposed).
    bool isActiveNotebook(const QString& id) const;
    // ... and no other notebook change has begun since the session `session`.
    bool isSameSession(const QString& id, int session) const;
    int session() const { return session_; }

    // Typed notes are written and the edits held in memory tried once more; those that are
    // still not on disk are named in the debug log. Never throws.
    QCoro::Task<void> settleEdits();
    // Stops the notes timer; work still running finds the editor gone.
    void dispose();
    bool alive() const { return !disposed_; }

    int editRevision() const { return editRevision_; }
    bool notesDirty() const { return notesDirty_; }
    bool isNotesWriteScheduled() const { return notesTimer_.isActive(); }
    // Edits whose writes are running, and the notes writes started by the timer.
    int pendingWork() const { return writing_ + tasks_.running(); }

Q_SIGNALS:
    void stateChanged();
    // The user changed pages: each as it was and as it is now (typed notes with every
    // keystroke). `restored`: a version brought back from the page history. Merges with
    // another computer's page and the writes of undo and redo are not reported.
    void pagesEdited(const QList<PageChange>& changes, bool restored);
    // A page of a day other than the shown one was written by undo or redo.
    void otherDayWritten(const DayPage& page);

private:
    enum class Report { edit, none };
    QCoro::Task<void> persistAndQueueSync(DayPage page, Report report = Report::edit);
    void report(DayPage before, DayPage after, bool restored = false);
    // Writes an edit's page into the bound notebook; a failure keeps the page in memory and
    // shows why (saveError), instead of ending the caller. Returns whether it was written.
    QCoro::Task<bool> writeEdit(DatabaseBinding binding, DayPage page);
    // ... and of many pages in one transaction.
    QCoro::Task<bool> writeEdits(DatabaseBinding binding, QList<DayPage> pages);
    void scheduleSync();
    DayPage editedPage(DayPage::Changes changes) const;
    // Every to-do with that id changed; the page is written even when none matched.
    QCoro::Task<void> changeTodos(const QString& id, const std::function<TodoItem(const TodoItem&)>& change);
    // The card with that id, changed, moved to the top of the stack.
    QCoro::Task<void> moveCardToTop(const QString& id, const TimelineEntry::Changes& changes, bool skipWhenOnTop);

    SettingsNotifier& settings_;
    DatabaseService& database_;
    Clock clock_;
    Sync* sync_ = nullptr;
    DayPageState state_;
    QTimer notesTimer_;
    bool notesDirty_ = false;
    int editRevision_ = 0;
    int session_ = 0;
    bool disposed_ = false;
    int writing_ = 0;  // edits whose store write is running
    int stepDepth_ = 0;
    QList<PageChange> stepChanges_;
    bool moving_ = false;  // a move of to-dos to another day is running
    DetachedTasks tasks_;
    std::unique_ptr<UnsavedEdits> unsaved_;
};
