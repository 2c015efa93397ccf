/*
 * Drives the shown day page through QCoro tasks around one shared state_. An edit builds a page
 * from state_, shows it through update() and assign(), then stores it with writeEdit(), and a
 * timer turns a burst of edits into one sync. Date and notebook changes flush typed notes first,
 * show a blank page and fill it from the cache, an unsaved edit or the server. Other work can run
 * during a wait, so tasks check afterwards whether the controller is still alive and whether the
 * day, notebook or _session they started with is still current.
 */
#include "providers/day_notifier.h"

#include "models/holiday_law.h"
#include "providers/provider_scope.h"
#include "providers/selection_watcher.h"
#include "providers/settings_notifier.h"
#include "providers/unsaved_edits.h"
#include "services/holidays/japanese_holidays.h"
#include "services/store/database_service.h"
#include "services/sync/api_service.h"
#include "services/sync/sync_service.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QPointer>
#include <QUuid>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

namespace {
QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// The task of an edit that changes nothing.
QCoro::Task<void> noWrite() { co_return; }

// Waits the given time on the event loop.
QCoro::Task<void> sleepFor(int ms) {
    // The timer lives in the coroutine's frame, so it stays valid until the wait is over.
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    timer.start(ms);
    co_await timer;
}
}  // namespace

DayNotifier::DayNotifier(ProviderScope& ref, QObject* parent)
    : QObject(parent), _ref(ref), unsaved_(std::make_unique<UnsavedEdits>()) {
    state_.currentDay = DayPage::empty(dateToKey(DateTime::nowLocal()));

    _syncTimer.setSingleShot(true);
    _syncTimer.setTimerType(Qt::PreciseTimer);
    _syncTimer.setInterval(kSyncDebounceMs);
    connect(&_syncTimer, &QTimer::timeout, this, [this] { detach(syncNow(), "syncNow"); });
    _notesTimer.setSingleShot(true);
    _notesTimer.setTimerType(Qt::PreciseTimer);
    _notesTimer.setInterval(kNotesDebounceMs);
    connect(&_notesTimer, &QTimer::timeout, this, [this] { detach(flushPendingNotes(), "flushPendingNotes"); });

    // Under a plain QCoreApplication the cast gives null, and no foreground changes are followed.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, &DayNotifier::onApplicationStateChanged);
    }
    using Pair = std::pair<QString, QString>;
    // Shared with the callback below, which swaps in the new pair on each change and so compares
    // with the last one seen.
    auto previous = std::make_shared<Pair>(_ref.settings().state().activeProfileId,
                                           _ref.settings().state().activeProfile().dbName);
    watchSelection(
        &_ref.settings(), this,
        [](const SettingsState& s) { return Pair{s.activeProfileId, s.activeProfile().dbName}; },
        [this, previous](const Pair& next) {
            const Pair before = std::exchange(*previous, next);
            // A change away from an empty id is no switch between notebooks; _bootstrap() opens
            // the first database.
            if (!alive() || before.first.isEmpty()) return;
            // Same id but another database name: the notebook got a new store, so what is
            // remembered about its full sync no longer holds.
            if (before.first == next.first) invalidateFullSyncState(next.first);
            detach(_handleProfileChanged(), "_handleProfileChanged");
        });

    detach(_bootstrap(), "_bootstrap");
}

DayNotifier::~DayNotifier() { dispose(); }

// A second call returns at once. settling_ is set only after aboutToSettle, so that views can
// still hand over edits; a sync timer those edits start is stopped right after, and
// _scheduleSync() starts no further one. Notes come first, then one more try for edits held in
// memory; whatever still fails is logged, and dispose() runs either way.
QCoro::Task<void> DayNotifier::settle() {
    if (!alive() || settling_) co_return;
    QPointer self(this);
    Q_EMIT aboutToSettle();
    if (!self) co_return;
    settling_ = true;
    _syncTimer.stop();
    try {
        co_await flushPendingNotes();
        if (self && !unsaved_->isEmpty()) co_await retrySaving();
    } catch (const std::exception& e) {
        qDebug().noquote() << "Notes could not be saved at exit:" << e.what();
    }
    if (!self) co_return;
    for (const auto& edit : unsaved_->edits()) {
        qDebug().noquote() << "The page of" << edit.page.date << "could not be saved at exit:" << edit.error;
    }
    dispose();
}

// Setting disposed_ makes alive() false, which is how tasks still waiting learn to stop and how
// assign() comes to drop late states. Can be called repeatedly, as settle() and the destructor
// both do.
void DayNotifier::dispose() {
    if (disposed_) return;
    _syncTimer.stop();
    _notesTimer.stop();
    disposed_ = true;
    if (auto* app = QCoreApplication::instance()) disconnect(app, nullptr, this, nullptr);
}

// The one way into state_ after construction, since update() ends here too. saveError is
// recomputed from unsaved_ each time, so a value set by the caller is overwritten, and passing
// state_ unchanged is enough to refresh it.
void DayNotifier::assign(DayPageState next) {
    if (!alive()) return;
    // While an edit is held only in memory, the page says why and the light shows an error.
    next.saveError = unsaved_->latestError();
    // A running sync keeps its own status; the error shows with the next state assigned after it.
    if (next.saveError && next.syncStatus != SyncStatus::syncing) next.syncStatus = SyncStatus::error;
    state_ = std::move(next);
    Q_EMIT stateChanged();
}

void DayNotifier::detach(QCoro::Task<void> task, const char* what) {
    // The task runs on by itself; this wrapper keeps its failure from vanishing and counts it
    // so that the owner can let running work settle before the services go away.
    ++inFlight_;
    // Task, name and owner are parameters rather than captures: the lambda object is gone at the
    // end of this statement, while parameters are kept in the coroutine's frame. The QPointer
    // keeps the count from being touched once the controller is deleted.
    [](QCoro::Task<void> t, const char* name, QPointer<DayNotifier> owner) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (const std::exception& e) {
            qDebug().noquote() << name << "failed:" << e.what();
        }
        if (owner) --owner->inFlight_;
    }(std::move(task), what, QPointer<DayNotifier>(this));
}

void DayNotifier::onApplicationStateChanged(Qt::ApplicationState appState) {
    if (!alive()) return;
    if (appState == Qt::ApplicationActive) {
        detach(syncOnResume(), "syncOnResume");
    } else {
        // Every state other than active leads here, so an application going inactive and then
        // hidden may call this twice; the second call finds nothing dirty and returns.
        detach(flushPendingNotes(), "flushPendingNotes");
    }
}

// ---- Editing ---------------------------------------------------------------------------

DayPage DayNotifier::editedPage(DayPage::Changes changes) const {
    // Builds on the page shown at this moment, so the result has to be handed to update() before
    // any wait, or an edit made in between would be lost.
    changes.updatedAt = DateTime::nowLocal();
    return state_.currentDay.copyWith(changes);
}

// QCoro tasks start running when called, so everything up to the first wait, the new state
// included, is done before the caller gets its task back. That is why two edits made in a row
// build on each other without waiting.
QCoro::Task<void> DayNotifier::_persistAndQueueSync(DayPage page) {
    ++_editRevision;
    // The page was built from state_, which already holds the typed notes, so this write covers
    // them and the delayed one is dropped.
    _notesTimer.stop();
    _notesDirty = false;
    update({.currentDay = page, .syncStatus = SyncStatus::hasPending});

    QPointer self(this);
    // The edit belongs to the notebook whose database is current now, whatever switch follows.
    auto writing = writeEdit(_ref.database().bindCurrent(), page);
    const bool written = co_await writing;
    // After a failed write nothing is scheduled here: the page is not in the queue, so a sync
    // would have nothing of it to send.
    if (!self || !alive() || !written) co_return;
    // Edits of other days that could not be written earlier follow this one.
    if (!unsaved_->isEmpty()) {
        auto retrying = retrySaving();
        co_await retrying;
        if (!self || !alive()) co_return;
    }
    _scheduleSync();
}

// Does not throw when the store write fails: the failure becomes an entry in unsaved_ and a false
// result. The binding comes from the caller, so a retry reaches the notebook the edit was made in,
// even if another is open by now.
QCoro::Task<bool> DayNotifier::writeEdit(DatabaseBinding binding, DayPage page) {
    QPointer self(this);
    // Drawn before the wait, so edits are numbered in the order their writes began and not in the
    // order they ended.
    const quint64 serial = unsaved_->nextSerial();
    const bool hadUnsaved = !unsaved_->isEmpty();
    auto writing = _ref.database().persistEdit(binding, page);
    // Counted while it runs, so that the scope's end waits for it.
    ++writing_;
    std::optional<QString> failure;
    try {
        co_await writing;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self) co_return false;
    --writing_;
    if (failure) {
        qDebug().noquote() << "The page of" << page.date << "could not be saved:" << *failure;
        unsaved_->failed(std::move(binding), std::move(page), *failure, serial);
        // Nothing but saveError changes here; assign() picks it up from unsaved_.
        assign(state_);
        co_return false;
    }
    unsaved_->written(binding.dbName(), page.date, serial);
    // True just for the write that empties the list of held edits, so the status is reset and a
    // sync scheduled when the last one is stored, not after each.
    if (hadUnsaved && unsaved_->isEmpty()) {
        // Everything is on disk again: the queue holds the edits, and a sync sends them.
        update({.syncStatus = SyncStatus::hasPending});
        _scheduleSync();
    }
    co_return true;
}

// Loops over a copy, because writeEdit() changes unsaved_ as it goes. One failure does not end the
// loop: that edit stays held and the next is tried.
QCoro::Task<void> DayNotifier::retrySaving() {
    QPointer self(this);
    const QList<UnsavedEdits::Edit> edits = unsaved_->edits();
    for (const UnsavedEdits::Edit& edit : edits) {
        auto writing = writeEdit(edit.binding, edit.page);
        co_await writing;
        if (!self) co_return;
    }
}

void DayNotifier::_scheduleSync() {
    // Starting a running timer restarts it: writes finished at 0 and 500 ms lead to one sync at
    // 1300 ms.
    if (!settling_) _syncTimer.start(kSyncDebounceMs);
}

QCoro::Task<void> DayNotifier::addTodo(QString text, CategoryType category) {
    auto todos = state_.currentDay.todos;
    TodoItem item;
    item.id = newUuid();
    item.text = text;
    item.category = category;
    todos.push_back(item);
    return _persistAndQueueSync(editedPage({.todos = todos}));
}

// A plain function that returns a task, not a coroutine: change runs before the return, so callers
// may pass lambdas that capture their parameters by reference. If this became a coroutine with a
// wait before the loop, those references would dangle.
QCoro::Task<void> DayNotifier::changeTodos(const QString& id, const std::function<TodoItem(const TodoItem&)>& change) {
    auto todos = state_.currentDay.todos;
    for (auto& t : todos) {
        if (t.id == id) t = change(t);
    }
    return _persistAndQueueSync(editedPage({.todos = todos}));
}

QCoro::Task<void> DayNotifier::toggleTodo(QString id) {
    return changeTodos(id, [](const TodoItem& t) { return t.copyWith({.done = !t.done}); });
}

QCoro::Task<void> DayNotifier::updateTodoText(QString id, QString text) {
    return changeTodos(id, [&](const TodoItem& t) { return t.copyWith({.text = text}); });
}

QCoro::Task<void> DayNotifier::updateTodoCategory(QString id, CategoryType category) {
    return changeTodos(id, [&](const TodoItem& t) { return t.copyWith({.category = category}); });
}

QCoro::Task<void> DayNotifier::deleteTodo(QString id) {
    auto todos = state_.currentDay.todos;
    todos.removeIf([&](const TodoItem& t) { return t.id == id; });
    return _persistAndQueueSync(editedPage({.todos = todos}));
}

QCoro::Task<void> DayNotifier::addTimelineEntry(TimelineEntry entry) {
    auto entries = state_.currentDay.timelineEntries;
    entries.push_back(std::move(entry));
    return _persistAndQueueSync(editedPage({.timelineEntries = entries}));
}

QCoro::Task<void> DayNotifier::updateTimelineEntry(TimelineEntry entry) {
    auto entries = state_.currentDay.timelineEntries;
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.id == entry.id; });
    // Takes the old card out and appends the new one, so an updated card ends up last, which is
    // the top of the stack. An unknown id is simply added.
    if (it != entries.end()) entries.erase(it);
    entries.push_back(std::move(entry));
    return _persistAndQueueSync(editedPage({.timelineEntries = entries}));
}

QCoro::Task<void> DayNotifier::deleteTimelineEntry(QString id) {
    auto entries = state_.currentDay.timelineEntries;
    entries.removeIf([&](const TimelineEntry& e) { return e.id == id; });
    return _persistAndQueueSync(editedPage({.timelineEntries = entries}));
}

QCoro::Task<void> DayNotifier::moveCardToTop(const QString& id, const TimelineEntry::Changes& changes,
                                             bool skipWhenOnTop) {
    auto entries = state_.currentDay.timelineEntries;
    // The distance to end() equals the size when the id is unknown. With cards A, B, C, moving B
    // finds index 1 and leaves A, C, B; C has index 2, which is already the top; an unknown id
    // gives 3 and is turned away.
    const auto index = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.id == id; }) -
                       entries.begin();
    // An unknown card, or one already on top that only asked to come forward: nothing is written.
    if (index >= entries.size() || (skipWhenOnTop && index == entries.size() - 1)) return noWrite();
    entries.push_back(entries.takeAt(index).copyWith(changes));
    return _persistAndQueueSync(editedPage({.timelineEntries = entries}));
}

QCoro::Task<void> DayNotifier::bringCardToFront(QString id) { return moveCardToTop(id, {}, true); }

QCoro::Task<void> DayNotifier::updateCardPosition(QString id, int gridX, int gridY) {
    return moveCardToTop(id, {.gridX = gridX, .gridY = gridY}, false);
}

QCoro::Task<void> DayNotifier::updateCardSize(QString id, int gridWidth, int gridHeight) {
    return moveCardToTop(id, {.gridWidth = gridWidth, .gridHeight = gridHeight}, false);
}

// The state and the edit revision change with each call while the store is left alone. Each call
// restarts the timer: text typed at 0 s and 3 s is written at 7 s.
void DayNotifier::updateNotes(const QString& text) {
    if (!alive()) return;
    ++_editRevision;
    update({.currentDay = editedPage({.notes = text}), .syncStatus = SyncStatus::hasPending});
    _notesDirty = true;
    _notesTimer.start(kNotesDebounceMs);
}

// The flag is cleared and the page copied before the wait, so text typed during the write marks
// the notes dirty again and gets its own write. A call made while that write runs returns at once
// and does not wait for it.
QCoro::Task<void> DayNotifier::flushPendingNotes() {
    _notesTimer.stop();
    if (!_notesDirty) co_return;
    _notesDirty = false;
    const DayPage page = state_.currentDay;
    co_await _persistAndQueueSync(page);
}

QCoro::Task<void> DayNotifier::switchNotebook(QString profileId) {
    if (profileId == _ref.settings().state().activeProfileId) co_return;
    QPointer self(this);
    co_await flushPendingNotes();
    if (!self) co_return;
    // Stopped after the flush, because a successful flush schedules a sync itself, and that one
    // would fire in the middle of the switch.
    _syncTimer.stop();
    co_await _ref.settings().switchProfile(profileId);
}

// ---- Start-up, dates and notebooks -------------------------------------------------------

bool DayNotifier::_isActiveProfile(const QString& id) const {
    return alive() && _ref.settings().state().activeProfile().id == id;
}

// The id alone is not enough: after switching from A to B and back to A the id matches again, but
// _session has grown by two, so work begun before the first switch is still recognised as old.
bool DayNotifier::_isSameSession(const QString& id, int counter) const {
    return _isActiveProfile(id) && _session == counter;
}

// The order matters: the settings name the database, the database must be open before a day can be
// read, and the page is shown before any start-up sync. Failures while showing the day or syncing
// are logged, and bootstrapped is still emitted.
QCoro::Task<void> DayNotifier::_bootstrap() {
    QPointer self(this);
    SettingsNotifier& settings = _ref.settings();
    if (!settings.state().isLoaded) co_await settings.waitUntilLoaded();
    if (!self || !alive()) co_return;
    const NotebookProfile notebook = settings.state().activeProfile();
    auto opening = _ref.database().init(notebook.dbName);
    co_await opening;
    if (!self || !alive()) co_return;
    try {
        const DateTime today = DateTime::nowLocal();
        co_await changeDate(today, true);
        // A server notebook whose keys are still being read shows its cached page meanwhile
        // and catches up with its server once they are there.
        if (self && !notebook.isLocal && settings.state().keysLoading.contains(notebook.id)) {
            // Not waited for, so slow key reading does not hold back the bootstrapped signal.
            detach(_startUpOnceKeysRead(notebook.id), "_startUpOnceKeysRead");
        } else if (self && _isActiveProfile(notebook.id) && _syncableActiveProfileOrNull()) {
            co_await startUpActions();
        }
        // A server notebook whose keys could not be read says so at once.
        if (self && !notebook.isLocal && settings.state().unreadableKeys.contains(notebook.id)) co_await syncNow(false);
    } catch (const std::exception& e) {
        qDebug().noquote() << "Start-up failed:" << e.what();
    }
    if (!self) co_return;
    bootstrapped_ = true;
    Q_EMIT bootstrapped();
}

// The user may have changed notebooks while the keys were read or the day was synced, so the
// active notebook is compared after both waits.
QCoro::Task<void> DayNotifier::_startUpOnceKeysRead(QString notebookId) {
    QPointer self(this);
    co_await _ref.settings().waitUntilKeysRead();
    if (!self || !_isActiveProfile(notebookId) || !_syncableActiveProfileOrNull()) co_return;
    co_await syncNow(true);  // the shown day from the server
    if (!self || !_isActiveProfile(notebookId)) co_return;
    co_await startUpActions();
}

QCoro::Task<void> DayNotifier::_handleProfileChanged() {
    QPointer self(this);
    // Raised before the first wait, so that requests still running for the previous notebook fail
    // _isSameSession() from now on.
    const int counter = ++_session;
    // The settings already name the new notebook, but the store is switched further down, so typed
    // notes still go into the database they belong to.
    co_await flushPendingNotes();
    if (!self || !alive()) co_return;
    _syncTimer.stop();

    const SettingsState settings = _ref.settings().state();
    // Clears the old notebook's content from the screen before the switch. The date and its
    // holiday name do not depend on the notebook and stay.
    DayPage fresh = DayPage::empty(state_.currentDay.date);
    fresh.notesCategory = settings.defaultCategory;
    fresh.holidayName = state_.currentDay.holidayName;
    DayPageState next;
    next.currentDay = fresh;
    next.isLoading = true;
    next.cacheRevision = state_.cacheRevision;
    assign(next);

    const NotebookProfile notebook = settings.activeProfile();
    auto switching = _ref.database().switchDatabase(notebook.dbName);
    co_await switching;
    if (!self || !alive()) co_return;
    // Forces _ensureHolidaysForYear() to fill the holiday table again, now in the database just
    // opened.
    _holidaysYear.reset();
    if (!_isSameSession(notebook.id, counter)) co_return;
    co_await changeDay(state_.currentDay.date);
    if (!self || !_isSameSession(notebook.id, counter)) co_return;
    co_await notebookChangeActions(counter);
}

QCoro::Task<void> DayNotifier::changeDate(DateTime date, bool retryOnNetworkError) {
    return changeDay(dateToKey(date), retryOnNetworkError);
}

// Fills the page in stages, each able to end the work: the cached page, an edit held in memory, a
// queued change for the day, a local notebook, keys that are not available, and last the server.
// After a wait isShown() tells whether the user has moved on to another day; if so, the rest is
// dropped.
QCoro::Task<void> DayNotifier::changeDay(QString key, bool retryOnNetworkError) {
    QPointer self(this);
    co_await flushPendingNotes();
    if (!self || !alive()) co_return;
    const CategoryType defaultCategory = _ref.settings().state().defaultCategory;
    DatabaseService& database = _ref.database();
    const auto isShown = [&] { return self && alive() && state_.currentDay.date == key; };

    const std::optional<QString> storedHoliday = co_await database.getHolidayName(key);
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

    // Runs alongside, so the page does not wait for the holiday lookup; the key lets it check that
    // this day is still shown before setting a name.
    detach(_ensureHolidaysForYear(calendarDateOfKey(key).year(), key), "_ensureHolidaysForYear");

    try {
        std::optional<DayPage> cached = co_await database.getDay(key);
        if (!isShown()) co_return;
        if (cached) {
            if (storedHoliday) cached->holidayName = storedHoliday;
            // A holiday name found meanwhile (this year's names computed just now) stays.
            if (!cached->holidayName && state_.currentDay.date == key) cached->holidayName = state_.currentDay.holidayName;
            update({.currentDay = *cached});
        }
        // An edit of this day that could not be written is newer than anything stored.
        if (auto kept = unsaved_->page(database.currentDbName(), key)) {
            update({.currentDay = *kept, .isLoading = false});
            co_return;
        }
        const QList<PendingChange> queue = co_await database.getPendingChanges();
        if (!isShown()) co_return;
        // The cached page then holds an edit that has not been uploaded. The server is not asked,
        // since its answer could replace that edit on screen.
        if (std::any_of(queue.begin(), queue.end(), [&](const PendingChange& c) { return c.entityId == key; })) {
            update({.isLoading = false, .syncStatus = SyncStatus::hasPending});
            co_return;
        }
    } catch (const std::exception& e) {
        // A damaged cache or queue row: show what there is instead of loading forever.
        if (isShown()) update({.isLoading = false, .errorMessage = QString::fromUtf8(e.what())});
        co_return;
    }

    const NotebookProfile notebook = _ref.settings().state().activeProfile();
    const int counter = _session;
    if (notebook.isLocal) {
        update({.isLoading = false, .syncStatus = SyncStatus::synced});
        co_return;
    }
    // Keys that could not be read: the server is not asked (the sync reports why); keys still
    // being read: the start-up asks once they are there.
    if (_ref.settings().state().unreadableKeys.contains(notebook.id) ||
        _ref.settings().state().keysLoading.contains(notebook.id)) {
        update({.isLoading = false});
        co_return;
    }
    // C++ allows no co_await inside a catch block, so the exception is kept here and the wait and
    // second attempt happen after it.
    std::exception_ptr failure;
    bool isApiError = false;
    try {
        co_await _fetchAndApplyDay(key, notebook, counter);
        co_return;
    } catch (const ApiException&) {
        isApiError = true;
        failure = std::current_exception();
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    if (!self) co_return;

    // One more attempt after 1500 ms, and just for failures other than ApiException. The second
    // failure, of whatever kind, replaces the first as the one reported.
    if (retryOnNetworkError && !isApiError && !notebook.serverUrl.isEmpty()) {
        co_await sleepFor(kFetchRetryMs);
        if (!self || !_isSameSession(notebook.id, counter) || !isShown()) co_return;
        try {
            co_await _fetchAndApplyDay(key, notebook, counter);
            co_return;
        } catch (const std::exception&) {
            failure = std::current_exception();
        }
    }
    // An error for a day or notebook no longer shown is dropped, so it cannot appear on another
    // page.
    if (!self || !_isSameSession(notebook.id, counter) || !isShown()) co_return;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        _setDayFetchError(e, notebook);
    }
}

// Works in two steps: calculated names are saved at once so the page has something to show, then
// the server's or the law's names replace them. Just the last year is remembered, so going from
// 2024 to 2025 and back does the work three times.
QCoro::Task<void> DayNotifier::_ensureHolidaysForYear(int year, QString dateKey) {
    if (_holidaysYear == year) co_return;
    QPointer self(this);
    DatabaseService& database = _ref.database();
    const HolidaySet local = JapaneseHolidays::getHolidaysForYear(year);
    co_await database.saveHolidays(local);
    if (!self || !alive()) co_return;
    // The calculated name fills a gap but does not replace a name the page already has; the later
    // answer below does replace a different one.
    if (state_.currentDay.date == dateKey && !state_.currentDay.holidayName) {
        if (auto name = local.value(dateKey)) update({.currentDay = state_.currentDay.copyWith({.holidayName = *name})});
    }
    // Set before the server is asked, so a failed request is not repeated with each step to
    // another day of the same year.
    _holidaysYear = year;

    try {
        // The year's holidays as the law had them: a server notebook asks its own server and
        // falls back to the built-in law; a local notebook makes no request at all.
        const NotebookProfile notebook = _ref.settings().state().activeProfile();
        QMap<QString, QString> answer;
        if (!notebook.isLocal && !notebook.serverUrl.isEmpty()) {
            const auto api = _ref.api();
            answer = co_await api->getHolidays(year);
            if (!self || !alive()) co_return;
        }
        if (answer.isEmpty()) {
            for (const auto& [key, name] : holidaysByLaw(year)) answer.insert(key, name);
        }
        // Without any names the calculated ones stay; replacing the year with an empty set would
        // wipe them.
        if (answer.isEmpty()) co_return;
        // A year's answer is the whole truth for that year: dates only the uniform
        // calculation produced leave the table.
        HolidaySet set;
        for (auto it = answer.cbegin(); it != answer.cend(); ++it) set.insert(it.key(), it.value());
        co_await database.replaceHolidaysOfYear(year, set);
        if (!self || !alive()) co_return;
        const auto name = answer.constFind(dateKey);
        if (state_.currentDay.date == dateKey && name != answer.constEnd() && state_.currentDay.holidayName != *name) {
            update({.currentDay = state_.currentDay.copyWith({.holidayName = *name})});
        }
    } catch (const std::exception&) {
        // Holiday lookups are silent; the local names stand.
    }
}

// Tries the cheapest source first: the page's own name, the shown page if it is the same day, the
// stored table, and at last the calculation. With no result the page is returned unchanged.
QCoro::Task<DayPage> DayNotifier::_withLocalHoliday(DayPage page) {
    if (page.holidayName) co_return page;
    if (state_.currentDay.date == page.date && state_.currentDay.holidayName) {
        page.holidayName = state_.currentDay.holidayName;
        co_return page;
    }
    std::optional<QString> name = co_await _ref.database().getHolidayName(page.date);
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
