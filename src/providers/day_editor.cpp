/*
 * Holds the page on screen and carries edits of it, and of other days, into the store. An edit
 * makes a new page from the current one; persistAndQueueSync() shows it, writes it and then asks
 * for a sync, while typed notes first wait for a timer. Pages whose write failed are kept in
 * unsaved_, are retried after later edits and take precedence over the store when a day is read. A
 * wait can outlast the editor, the shown day or the notebook, so coroutines check these again
 * before they go on. Edits are also reported for undo, grouped by Step where several pages change
 * together.
 */
#include "providers/day_editor.h"

#include "models/page_merge.h"
#include "providers/settings_notifier.h"
#include "providers/unsaved_edits.h"
#include "services/store/database_service.h"

#include <QDebug>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>
#include <QUuid>
#include <qcoro/qcorofuture.h>

namespace {
QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// The task of an edit that changes nothing.
QCoro::Task<void> noWrite() { co_return; }
}  // namespace

DayEditor::DayEditor(SettingsNotifier& settings, DatabaseService& database, Clock clock, QObject* parent)
    : QObject(parent),
      settings_(settings),
      database_(database),
      clock_(std::move(clock)),
      unsaved_(std::make_unique<UnsavedEdits>()) {
    state_.currentDay = DayPage::empty(dateToKey(clock_()));
    notesTimer_.setSingleShot(true);
    notesTimer_.setTimerType(Qt::PreciseTimer);
    notesTimer_.setInterval(kNotesDebounceMs);
    connect(&notesTimer_, &QTimer::timeout, this, [this] { tasks_.run(flushPendingNotes(), "flushPendingNotes"); });
}

DayEditor::~DayEditor() { dispose(); }

// Stops the timer without writing the notes that wait for it, so settleEdits() has to finish
// before this. The destructor calls it again, which changes nothing.
void DayEditor::dispose() {
    notesTimer_.stop();
    disposed_ = true;
}

void DayEditor::assign(DayPageState next) {
    if (!alive()) return;
    // While an edit is held only in memory, the page says why and the light shows an error.
    next.saveError = unsaved_->latestError();
    // A running sync keeps its status: with an edit held in memory, hasPending turns into error
    // but syncing stays.
    if (next.saveError && next.syncStatus != SyncStatus::syncing) next.syncStatus = SyncStatus::error;
    state_ = std::move(next);
    Q_EMIT stateChanged();
}

QCoro::Task<void> DayEditor::settleEdits() {
    QPointer self(this);
    try {
        co_await flushPendingNotes();
        // The flush retries held edits only when there were notes to write, so they need a retry
        // of their own here.
        if (self && !unsaved_->isEmpty()) co_await retrySaving();
    } catch (const std::exception& e) {
        qDebug().noquote() << "Notes could not be saved at exit:" << e.what();
    }
    if (!self) co_return;
    for (const auto& edit : unsaved_->edits()) {
        qDebug().noquote() << "The page of" << edit.page.date << "could not be saved at exit:" << edit.error;
    }
}

// ---- The write path ----------------------------------------------------------------------

DayPage DayEditor::editedPage(DayPage::Changes changes) const {
    // Replaces any time the caller set, so an edited page carries the moment of its edit.
    changes.updatedAt = clock_();
    return state_.currentDay.copyWith(changes);
}

QCoro::Task<void> DayEditor::persistAndQueueSync(DayPage page, Report reporting) {
    // Has to come before update(), which replaces the page that serves as the "before" state.
    if (reporting == Report::edit) report(state_.currentDay, page);
    ++editRevision_;
    // The page passed in already holds the notes typed so far, so this write takes the place of
    // the delayed one.
    notesTimer_.stop();
    notesDirty_ = false;
    update({.currentDay = page, .syncStatus = SyncStatus::hasPending});

    QPointer self(this);
    // The edit belongs to the notebook whose database is current now, whatever switch follows.
    auto writing = writeEdit(database_.bindCurrent(), page);
    // A page that could not be written is in unsaved_ by now and not in the queue, so no sync is
    // asked for.
    const bool written = co_await writing;
    if (!self || !alive() || !written) co_return;
    // Edits of other days that could not be written earlier follow this one.
    if (!unsaved_->isEmpty()) {
        auto retrying = retrySaving();
        co_await retrying;
        if (!self || !alive()) co_return;
    }
    scheduleSync();
}

QCoro::Task<bool> DayEditor::writeEdit(DatabaseBinding binding, DayPage page) {
    return writeEdits(std::move(binding), {std::move(page)});
}

QCoro::Task<bool> DayEditor::writeEdits(DatabaseBinding binding, QList<DayPage> pages) {
    QPointer self(this);
    // Drawn before the write starts and handed over with its result, so unsaved_ learns the order
    // in which writes began, whatever order they end in.
    const quint64 serial = unsaved_->nextSerial();
    const bool hadUnsaved = !unsaved_->isEmpty();
    auto writing = pages.size() == 1 ? database_.persistEdit(binding, pages.first()) : database_.persistEdits(binding, pages);
    // Counted while it runs, so that the scope's end waits for it.
    ++writing_;
    // Carries the error out of the catch block, so that success and failure both pass the check of
    // self and lower the counter.
    std::optional<QString> failure;
    try {
        co_await writing;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self) co_return false;
    --writing_;
    if (failure) {
        qDebug().noquote() << "The page of" << pages.first().date << (pages.size() > 1 ? "and later ones" : "")
                           << "could not be saved:" << *failure;
        // One error covers the whole batch, so all its pages are kept, each with the binding of
        // the notebook it belongs to.
        for (DayPage& page : pages) unsaved_->failed(binding, std::move(page), *failure, serial);
        // Assigning the state to itself looks idle, but assign() reads the latest error from
        // unsaved_ and so brings the failure to the screen.
        assign(state_);
        co_return false;
    }
    // The name comes from the binding, since another notebook may have become current during the
    // write.
    for (const DayPage& page : pages) unsaved_->written(binding.dbName(), page.date, serial);
    // Only for the write that clears the last held edit. After an ordinary write the caller asks
    // for the sync.
    if (hadUnsaved && unsaved_->isEmpty()) {
        // Everything is on disk again: the queue holds the edits, and a sync sends them.
        update({.syncStatus = SyncStatus::hasPending});
        scheduleSync();
    }
    co_return true;
}

QCoro::Task<void> DayEditor::retrySaving() {
    QPointer self(this);
    // A copy, because each write changes unsaved_ as it ends. An edit made in notebook A goes back
    // through A's binding even while B is shown, and one that fails again does not stop the rest.
    const QList<UnsavedEdits::Edit> edits = unsaved_->edits();
    for (const UnsavedEdits::Edit& edit : edits) {
        auto writing = writeEdit(edit.binding, edit.page);
        co_await writing;
        if (!self) co_return;
    }
}

bool DayEditor::hasUnsavedEdits() const { return !unsaved_->isEmpty(); }

bool DayEditor::hasUnsavedEdit(const QString& dbName, const QString& dayKey) const {
    return unsaved_->page(dbName, dayKey).has_value();
}

void DayEditor::scheduleSync() {
    // Without a sync object the edit is stored and nothing more happens.
    if (sync_) sync_->scheduleSync();
}

// Tells a caller that noted editRevision_ earlier whether local work could be lost by replacing
// the day's page. It looks at the queue, the held edits, the revision and the notes still waiting.
// If the editor is gone during the read, the answer is a cautious yes.
QCoro::Task<bool> DayEditor::hasLocalEditsSince(QString dateKey, int revision) {
    QPointer self(this);
    const QList<PendingChange> queue = co_await database_.getPendingChanges();
    if (!self) co_return true;
    if (std::any_of(queue.begin(), queue.end(), [&](const PendingChange& c) { return c.entityId == dateKey; })) {
        co_return true;
    }
    if (unsaved_->page(database_.currentDbName(), dateKey)) co_return true;
    // The revision counts edits of whichever day was shown: noted at 7, a single keystroke makes
    // it 8 and the answer yes.
    co_return editRevision_ != revision || (notesDirty_ && state_.currentDay.date == dateKey);
}

// ---- Edits -------------------------------------------------------------------------------

QCoro::Task<void> DayEditor::addTodo(QString text, CategoryType category) {
    // The list is copied and not changed in place, because the write path still needs the old page
    // to report the edit.
    auto todos = state_.currentDay.todos;
    TodoItem item;
    item.id = newUuid();
    item.text = text;
    item.category = category;
    todos.push_back(item);
    return persistAndQueueSync(editedPage({.todos = todos}));
}

// Not a coroutine: the change is applied before this returns, so callers can pass lambdas that
// refer to their own parameters.
QCoro::Task<void> DayEditor::changeTodos(const QString& id, const std::function<TodoItem(const TodoItem&)>& change) {
    auto todos = state_.currentDay.todos;
    for (auto& t : todos) {
        if (t.id == id) t = change(t);
    }
    return persistAndQueueSync(editedPage({.todos = todos}));
}

QCoro::Task<void> DayEditor::toggleTodo(QString id) {
    return changeTodos(id, [](const TodoItem& t) { return t.copyWith({.done = !t.done}); });
}

QCoro::Task<void> DayEditor::updateTodoText(QString id, QString text) {
    return changeTodos(id, [&](const TodoItem& t) { return t.copyWith({.text = text}); });
}

QCoro::Task<void> DayEditor::updateTodoCategory(QString id, CategoryType category) {
    return changeTodos(id, [&](const TodoItem& t) { return t.copyWith({.category = category}); });
}

QCoro::Task<void> DayEditor::deleteTodo(QString id) {
    auto todos = state_.currentDay.todos;
    todos.removeIf([&](const TodoItem& t) { return t.id == id; });
    return persistAndQueueSync(editedPage({.todos = todos}));
}

QCoro::Task<void> DayEditor::moveTodo(QString id, int index) {
    auto todos = state_.currentDay.todos;
    const auto from = std::find_if(todos.begin(), todos.end(), [&](const TodoItem& t) { return t.id == id; }) -
                      todos.begin();
    // A to-do that was not found gives the list's size as its index. Returning here also keeps an
    // empty list away from the upper bound of size - 1 below.
    if (from >= todos.size()) return noWrite();
    // With four to-dos, an index of 9 becomes 3 and -1 becomes 0.
    const qsizetype to = qBound(qsizetype(0), qsizetype(index), todos.size() - 1);
    if (to == from) return noWrite();
    todos.move(from, to);
    return persistAndQueueSync(editedPage({.todos = todos}));
}

QString DayEditor::todayKey() const { return dateToKey(clock_()); }

QCoro::Task<int> DayEditor::moveTodosToDay(QStringList ids, QString dayKey) {
    // One move at a time: a second one would read the other day before the first has written it.
    if (!alive() || moving_ || dayKey == state_.currentDay.date || !isDayKey(dayKey)) co_return 0;
    QPointer self(this);
    moving_ = true;
    // Clears the flag on each way out, exceptions included. The coroutine can outlive the editor,
    // hence the check.
    const auto done = qScopeGuard([&] {
        if (self) moving_ = false;
    });
    const QString fromKey = state_.currentDay.date;
    // Fixed before the read, so the other day's page goes to the notebook the move started in.
    const DatabaseBinding binding = database_.bindCurrent();
    const QString dbName = binding.dbName();
    // The other day as it stands: an edit of it held in memory is newer than the store.
    std::optional<DayPage> stored = unsaved_->page(dbName, dayKey);
    if (!stored) {
        auto reading = database_.getDayOf(dbName, dayKey);
        stored = co_await reading;
        if (!self || !alive()) co_return 0;
    }
    // The page left meanwhile (another day, another notebook): nothing moves.
    if (state_.currentDay.date != fromKey || database_.currentDbName() != dbName) co_return 0;

    // Taken from the page as it is now, so that edits made during the read are kept.
    QList<TodoItem> moving;
    QList<TodoItem> staying;
    for (const TodoItem& t : state_.currentDay.todos) {
        // Ids no longer on the page are passed over, and a to-do whose text is still encrypted
        // stays even when it was picked.
        if (ids.contains(t.id) && !isEncrypted(t.text)) {
            moving << t;
        } else {
            staying << t;
        }
    }
    if (moving.isEmpty()) co_return 0;
    DayPage other = stored ? *stored : DayPage::empty(dayKey);
    if (!stored) other.notesCategory = settings_.state().defaultCategory;
    // Ids have to stay unique within a day: if the other day holds "a" and both "a" and "b"
    // arrive, "a" gets a new id and "b" keeps its own.
    QSet<QString> taken;
    for (const TodoItem& t : other.todos) taken.insert(t.id);
    for (TodoItem t : moving) {
        if (taken.contains(t.id)) t.id = newUuid();
        taken.insert(t.id);
        other.todos.push_back(t);
    }
    other.updatedAt = clock_();

    // The other day's write is given to the store first: the to-dos are never only in memory.
    // Both pages' changes are one undo step.
    auto step = std::make_unique<Step>(*this);
    report(stored ? *stored : DayPage::empty(dayKey), other);
    auto writingOther = writeEdit(binding, other);
    auto writingShown = persistAndQueueSync(editedPage({.todos = staying}));
    // Both write calls run up to their first wait as soon as they are made, so the shown page's
    // report is in the step already. Ending it here sends both pages in one signal and keeps edits
    // made during the writes out of it.
    step.reset();
    const bool otherWritten = co_await writingOther;
    if (!self) co_return 0;
    co_await writingShown;
    if (!self || !alive()) co_return 0;
    // The shown page's write asks for a sync only if it succeeded itself, so the other day needs
    // its own request.
    if (otherWritten) scheduleSync();
    // persistAndQueueSync() returns no result; a page still held in unsaved_ means that its write
    // failed.
    const bool shownWritten = !unsaved_->page(dbName, fromKey);
    // Three moved to-dos give 3 when both pages are on disk and 0 when either write failed,
    // although the screen shows the move by then.
    co_return otherWritten && shownWritten ? int(moving.size()) : 0;
}

QCoro::Task<void> DayEditor::addTimelineEntry(TimelineEntry entry) {
    auto entries = state_.currentDay.timelineEntries;
    entries.push_back(std::move(entry));
    return persistAndQueueSync(editedPage({.timelineEntries = entries}));
}

QCoro::Task<void> DayEditor::updateTimelineEntry(TimelineEntry entry) {
    auto entries = state_.currentDay.timelineEntries;
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.id == entry.id; });
    // The entry goes to the end of the list, which moveCardToTop() treats as the top of the stack.
    // One with an unknown id is simply added.
    if (it != entries.end()) entries.erase(it);
    entries.push_back(std::move(entry));
    return persistAndQueueSync(editedPage({.timelineEntries = entries}));
}

QCoro::Task<void> DayEditor::deleteTimelineEntry(QString id) {
    auto entries = state_.currentDay.timelineEntries;
    entries.removeIf([&](const TimelineEntry& e) { return e.id == id; });
    return persistAndQueueSync(editedPage({.timelineEntries = entries}));
}

QCoro::Task<void> DayEditor::moveCardToTop(const QString& id, const TimelineEntry::Changes& changes,
                                           bool skipWhenOnTop) {
    auto entries = state_.currentDay.timelineEntries;
    const auto index = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.id == id; }) -
                       entries.begin();
    // An unknown card, or one already on top that only asked to come forward: nothing is written.
    if (index >= entries.size() || (skipWhenOnTop && index == entries.size() - 1)) return noWrite();
    // List order is stacking order, the last card on top: moving "a" in a, b, c gives b, c, a.
    entries.push_back(entries.takeAt(index).copyWith(changes));
    return persistAndQueueSync(editedPage({.timelineEntries = entries}));
}

QCoro::Task<void> DayEditor::bringCardToFront(QString id) { return moveCardToTop(id, {}, true); }

// Written even if the card is on top already, because its position has to be stored; the same
// holds for its size below.
QCoro::Task<void> DayEditor::updateCardPosition(QString id, int gridX, int gridY) {
    return moveCardToTop(id, {.gridX = gridX, .gridY = gridY}, false);
}

QCoro::Task<void> DayEditor::updateCardSize(QString id, int gridWidth, int gridHeight) {
    return moveCardToTop(id, {.gridWidth = gridWidth, .gridHeight = gridHeight}, false);
}

void DayEditor::updateNotes(const QString& text) {
    if (!alive()) return;
    ++editRevision_;
    // Copied before update() replaces the page, so that the report can compare the two.
    const DayPage before = state_.currentDay;
    update({.currentDay = editedPage({.notes = text}), .syncStatus = SyncStatus::hasPending});
    report(before, state_.currentDay);
    notesDirty_ = true;
    // Restarts the wait, so a burst of typing ends in one write after the last keystroke.
    notesTimer_.start(kNotesDebounceMs);
}

QCoro::Task<void> DayEditor::flushPendingNotes() {
    notesTimer_.stop();
    if (!notesDirty_) co_return;
    // Cleared before the wait: notes typed during the write set it again and get a write of their
    // own.
    notesDirty_ = false;
    const DayPage page = state_.currentDay;
    // Reported keystroke by keystroke as it was typed.
    co_await persistAndQueueSync(page, Report::none);
}

// ---- Days and notebooks ------------------------------------------------------------------

bool DayEditor::isActiveNotebook(const QString& id) const {
    return alive() && settings_.state().activeProfile().id == id;
}

// The id alone is not enough: after switching from A to B and back, A is active again, but a task
// from the first visit carries an older session number.
bool DayEditor::isSameSession(const QString& id, int session) const {
    return isActiveNotebook(id) && session_ == session;
}

QCoro::Task<void> DayEditor::switchNotebook(QString profileId) {
    if (profileId == settings_.state().activeProfileId) co_return;
    QPointer self(this);
    // Notes still waiting are written before the profile changes, while their own notebook is
    // current.
    co_await flushPendingNotes();
    if (!self) co_return;
    if (sync_) sync_->cancelScheduledSync();
    co_await settings_.switchProfile(profileId);
}

QCoro::Task<bool> DayEditor::showActiveNotebook() {
    QPointer self(this);
    // A newer call raises the number, so an older one still waiting finds it changed and gives up.
    const int counter = ++session_;
    co_await flushPendingNotes();
    if (!self || !alive()) co_return false;
    if (sync_) sync_->cancelScheduledSync();

    const SettingsState settings = settings_.state();
    // An empty page for the same day hides the previous notebook's content during the switch. The
    // holiday name is kept, since it depends on the date and not on the notebook.
    DayPage fresh = DayPage::empty(state_.currentDay.date);
    fresh.notesCategory = settings.defaultCategory;
    fresh.holidayName = state_.currentDay.holidayName;
    DayPageState next;
    next.currentDay = fresh;
    next.isLoading = true;
    next.cacheRevision = state_.cacheRevision;
    assign(next);

    const NotebookProfile notebook = settings.activeProfile();
    auto switching = database_.switchDatabase(notebook.dbName);
    co_await switching;
    if (!self || !isSameSession(notebook.id, counter)) co_return false;
    // Takes the day from the state again, as it may have changed during the switch.
    co_await changeDay(state_.currentDay.date);
    co_return self && isSameSession(notebook.id, counter);
}

QCoro::Task<void> DayEditor::changeDate(DateTime date, bool retryOnNetworkError) {
    return changeDay(dateToKey(date), retryOnNetworkError);
}

// Shows a day in stages: an empty page marked as loading, then the stored page, then whatever the
// sync pulls. A held or queued edit of the day ends this before the pull, so local work is not
// replaced.
QCoro::Task<void> DayEditor::changeDay(QString key, bool retryOnNetworkError) {
    QPointer self(this);
    co_await flushPendingNotes();
    if (!self || !alive()) co_return;
    const CategoryType defaultCategory = settings_.state().defaultCategory;
    // Guards the later stages: if the user goes on from Monday to Tuesday, a slow read of Monday
    // finds another date and changes nothing.
    const auto isShown = [&] { return self && alive() && state_.currentDay.date == key; };

    const std::optional<QString> storedHoliday = co_await database_.getHolidayName(key);
    // isShown() would be false here, because the previous day stays on screen until assign()
    // below.
    if (!self || !alive()) co_return;
    DayPage empty = DayPage::empty(key);
    empty.notesCategory = defaultCategory;
    empty.holidayName = storedHoliday;
    DayPageState fresh;
    fresh.currentDay = empty;
    fresh.isLoading = true;
    fresh.syncStatus = state_.syncStatus;
    fresh.cacheRevision = state_.cacheRevision;
    assign(fresh);

    if (sync_) sync_->yearShown(calendarDateOfKey(key).year(), key);

    try {
        std::optional<DayPage> cached = co_await database_.getDay(key);
        if (!isShown()) co_return;
        // With no stored page, the empty one assigned above stays.
        if (cached) {
            if (storedHoliday) cached->holidayName = storedHoliday;
            // A holiday name found meanwhile (this year's names computed just now) stays.
            if (!cached->holidayName && state_.currentDay.date == key) cached->holidayName = state_.currentDay.holidayName;
            update({.currentDay = *cached});
        }
        // An edit of this day that could not be written is newer than anything stored.
        if (auto kept = unsaved_->page(database_.currentDbName(), key)) {
            update({.currentDay = *kept, .isLoading = false});
            co_return;
        }
        const QList<PendingChange> queue = co_await database_.getPendingChanges();
        if (!isShown()) co_return;
        // The stored page contains this queued change, so it is final for now and the sync state
        // shows that an upload is due.
        if (std::any_of(queue.begin(), queue.end(), [&](const PendingChange& c) { return c.entityId == key; })) {
            update({.isLoading = false, .syncStatus = SyncStatus::hasPending});
            co_return;
        }
    } catch (const std::exception& e) {
        // A damaged cache or queue row: show what there is instead of loading forever.
        if (isShown()) update({.isLoading = false, .errorMessage = QString::fromUtf8(e.what())});
        co_return;
    }
    // With a sync, ending the loading state is left to pullShownDay(); without one it ends here.
    if (sync_) {
        co_await sync_->pullShownDay(key, retryOnNetworkError);
    } else {
        update({.isLoading = false});
    }
}

QCoro::Task<void> DayEditor::takeMergedPage(QString dayKey, DayPage queued, DayPage merged, QString separatorLine) {
    if (!alive() || state_.isLoading || state_.currentDay.date != dayKey) co_return;
    // Nothing was edited since the page was queued, so the merge can replace it without another
    // write.
    if (state_.currentDay == queued) {
        update({.currentDay = merged});
        co_return;
    }
    // Edited since it was queued: those edits go on top of the merge.
    const PageMergeResult rebased = mergeDayPages(queued, state_.currentDay, merged, clock_(), separatorLine);
    // Stored as a new edit, so the combined page is queued in turn, but left out of the undo
    // steps.
    auto writing = persistAndQueueSync(rebased.page, Report::none);
    co_await writing;
}

void DayEditor::showWrittenPage(DayPage page) {
    if (!alive()) return;
    if (page.date == state_.currentDay.date) {
        // Nothing is written here; storing the page is up to the caller. The waiting notes write
        // is cancelled because the page it was meant for has been replaced.
        ++editRevision_;
        notesTimer_.stop();
        notesDirty_ = false;
        const DayPage before = state_.currentDay;
        update({.currentDay = std::move(page), .syncStatus = SyncStatus::hasPending});
        report(before, state_.currentDay, true);
    }
    scheduleSync();
}

QCoro::Task<bool> DayEditor::writeOtherDay(DayPage page, std::optional<DayPage> before) {
    if (!alive()) co_return false;
    // Without a "before" page nothing is reported; writeUndoneStep() uses this so that an undo
    // does not become a new step.
    if (before) report(*before, page);
    QPointer self(this);
    auto writing = writeEdit(database_.bindCurrent(), std::move(page));
    const bool written = co_await writing;
    if (!self || !alive()) co_return written;
    if (written) scheduleSync();
    co_return written;
}

// ---- Undo and redo -----------------------------------------------------------------------

void DayEditor::report(DayPage before, DayPage after, bool restored) {
    if (sameContent(before, after)) return;
    // Outside a step each change is signalled at once; inside one it is collected until the
    // outermost Step ends.
    if (stepDepth_ == 0) {
        Q_EMIT pagesEdited({PageChange{std::move(before), std::move(after)}}, restored);
        return;
    }
    // A page edited twice in one step: from its first state to its last.
    for (PageChange& change : stepChanges_) {
        // An edit from A to B followed by one from B to C is kept as A to C.
        if (change.after.date == after.date) {
            change.after = std::move(after);
            return;
        }
    }
    stepChanges_.push_back({std::move(before), std::move(after)});
}

DayEditor::Step::Step(DayEditor& editor) : editor_(&editor) { ++editor.stepDepth_; }

DayEditor::Step::~Step() {
    // Steps can nest: at depth 2 the inner end lowers the count to 1 and returns, and the outer
    // end reaches 0 and sends the changes.
    if (!editor_ || --editor_->stepDepth_ > 0) return;
    // Emptied before the signal, so that edits made by its receivers do not mix with this step's
    // changes.
    QList<PageChange> changes = std::exchange(editor_->stepChanges_, {});
    // A page changed and then changed back within the step has nothing to undo.
    changes.removeIf([](const PageChange& c) { return sameContent(c.before, c.after); });
    if (!changes.isEmpty() && editor_->alive()) Q_EMIT editor_->pagesEdited(changes, false);
}

QCoro::Task<bool> DayEditor::writeUndoneStep(DayPage page) {
    if (!alive()) co_return false;
    // The restored page carries the present time, not the one it had when first written.
    page.updatedAt = clock_();
    // While the day is loading, the screen may show just an empty page, so the restored one takes
    // the path of other days.
    if (!state_.isLoading && page.date == state_.currentDay.date) {
        QPointer self(this);
        auto writing = persistAndQueueSync(page, Report::none);
        co_await writing;
        co_return self && !unsaved_->page(database_.currentDbName(), page.date);
    }
    Q_EMIT otherDayWritten(page);
    auto writing = writeOtherDay(page);
    co_return co_await writing;
}

QCoro::Task<DayPage> DayEditor::pageNow(QString dayKey) {
    // A copy: the task's result is moved from what co_return names.
    if (!state_.isLoading && state_.currentDay.date == dayKey) co_return DayPage(state_.currentDay);
    // An edit that could not be written is newer than the stored page, so it is looked up first.
    if (auto kept = unsaved_->page(database_.currentDbName(), dayKey)) co_return *kept;
    auto reading = database_.getDay(dayKey);
    const std::optional<DayPage> stored = co_await reading;
    co_return stored.value_or(DayPage::empty(dayKey));
}

// ---- Edits of many days ------------------------------------------------------------------

QCoro::Task<QMap<QString, DayPage>> DayEditor::pagesOf(QStringList dayKeys) {
    QPointer self(this);
    const QString dbName = database_.currentDbName();
    auto reading = database_.getDays(dayKeys);
    const QMap<QString, DayPage> stored = co_await reading;
    QMap<QString, DayPage> out;
    if (!self || !alive()) co_return out;
    // Done after the read, so edits made meanwhile count. The newest source wins: the screen, then
    // a held edit, then the store. A day found in none of them gets an empty page.
    for (const QString& key : dayKeys) {
        if (key == state_.currentDay.date && !state_.isLoading) {
            out.insert(key, state_.currentDay);
        } else if (auto kept = unsaved_->page(dbName, key)) {
            out.insert(key, *kept);
        } else {
            out.insert(key, stored.value(key, DayPage::empty(key)));
        }
    }
    co_return out;
}

QCoro::Task<bool> DayEditor::editDays(QStringList dayKeys, std::function<DayPage(const DayPage&)> change) {
    if (!alive() || dayKeys.isEmpty()) co_return false;
    QPointer self(this);
    const DatabaseBinding binding = database_.bindCurrent();
    auto reading = pagesOf(dayKeys);
    const QMap<QString, DayPage> current = co_await reading;
    // A notebook switch meanwhile: the pages read belong to the other notebook.
    if (!self || !alive() || database_.currentDbName() != binding.dbName()) co_return false;

    // One time for the whole edit, so all changed pages carry the same stamp.
    const DateTime now = clock_();
    QList<DayPage> others;
    std::optional<DayPage> shown;
    // Every page's change is one undo step; the shown page's is reported by its write path.
    auto step = std::make_unique<Step>(*this);
    for (const QString& key : dayKeys) {
        const bool isShown = key == state_.currentDay.date && !state_.isLoading;
        // The shown page as it is now, with whatever was typed since it was read.
        const DayPage before = isShown ? state_.currentDay : current.value(key, DayPage::empty(key));
        DayPage after = change(before);
        // Compared before the new time is set, since the time alone would make each page differ
        // and be written.
        if (after == before) continue;
        after.updatedAt = now;
        if (isShown) {
            shown = std::move(after);
        } else {
            report(before, after);
            others.push_back(std::move(after));
        }
    }
    // Optional because the shown page may be unchanged or not among the days. The call has to come
    // before the step ends: it reports the page as soon as it starts.
    std::optional<QCoro::Task<void>> writingShown;
    if (shown) writingShown.emplace(persistAndQueueSync(*shown));
    step.reset();
    bool written = true;
    if (writingShown) {
        co_await *writingShown;
        if (!self || !alive()) co_return false;
        // The task gives no result, so success is read from whether the page is still held in
        // unsaved_.
        written = !unsaved_->page(binding.dbName(), shown->date).has_value();
    }
    if (others.isEmpty()) co_return written;

    // The other days go to the store in one call and share its outcome; if it fails, writeEdits()
    // keeps them all for a retry.
    auto writing = writeEdits(binding, others);
    const bool othersWritten = co_await writing;
    if (!self || !othersWritten) co_return false;
    if (alive()) scheduleSync();
    // True only if the shown page, when it changed, and the other days were all written.
    co_return written;
}
