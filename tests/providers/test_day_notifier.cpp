/*
 * Drives the day controller against real notebook databases and compares three things after an
 * action: the state it shows, the page in the cache and the queue of pending changes. Tests obtain
 * a booted controller from ScopeFixture, start edits that return tasks, and wait for those tasks
 * before reading the database. Some checks deliberately come before the wait, to show that the
 * visible state changes at once while the write follows later.
 */
#include "day_fixture.h"
#include "providers/day_notifier.h"
#include "providers/settings_notifier.h"
#include "scope_fixture.h"
#include "services/store/database_service.h"
#include "services/tasks/task_wait.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>
#include <sqlite3.h>
#include <QTest>
#include <qcoro/qcorotask.h>

// The day controller on local notebooks: the write path of edits, the notes debounce,
// card ordering, date and notebook changes, holiday names.
class TestDayNotifier : public QObject {
    Q_OBJECT

    static TimelineEntry card(const QString& id) {
        TimelineEntry e;
        e.id = id;
        e.title = id;
        return e;
    }

    // Reads the stored page from the database instead of the controller's state, so a change that
    // was shown but not written is noticed. The result is empty when the date has no cached page.
    static std::optional<DayPage> cached(ProviderScope& scope, const QString& key) {
        return waitForTask(scope.database().getDay(key));
    }
    static QList<PendingChange> queue(ProviderScope& scope) {
        return waitForTask(scope.database().getPendingChanges());
    }

    // Runs the event loop until the controller's state satisfies `done` (at most 10 s).
    template <typename Pred>
    static bool settle(DayNotifier& day, Pred done) {
        // The state may already be right, in which case no further signal need come and the loop
        // would sit until the timeout.
        if (done()) return true;
        QEventLoop loop;
        // Context object for both callbacks. It is destroyed before the loop, which disconnects
        // them, so neither can touch the loop or the captured references after this function
        // returns.
        QObject guard;
        QObject::connect(&day, &DayNotifier::stateChanged, &guard, [&] {
            if (done()) loop.quit();
        });
        QTimer::singleShot(10000, &guard, [&] { loop.quit(); });
        loop.exec();
        // The loop also ends on timeout, so the condition is tested once more and the caller gets
        // false in that case.
        return done();
    }

private Q_SLOTS:
    void startsOnTodayInTheFirstRunNotebook() {
        ScopeFixture f;
        DayNotifier& day = f.bootedDay();
        QCOMPARE(day.state().currentDay.date, dateToKey(DateTime::nowLocal()));
        QVERIFY(!day.state().isLoading);
        QCOMPARE(day.state().syncStatus, SyncStatus::synced);
        QCOMPARE(f.scope().database().currentDbName(), QStringLiteral("varnel_local"));
    }

    void everyEditIsShownCachedAndQueued() {
        ScopeFixture f;
        DayNotifier& day = f.bootedDay();
        const QString key = day.state().currentDay.date;

        // The state is assigned before the first wait: two edits in a row build on each other.
        auto first = day.addTodo(QStringLiteral("牛乳"), CategoryType::business);
        auto second = day.addTodo(QStringLiteral("パン"), CategoryType::private_);
        // Neither task has been waited for yet, so seeing both to-dos here shows that the second
        // edit was built on the first.
        QCOMPARE(day.state().currentDay.todos.size(), 2);
        QCOMPARE(day.state().syncStatus, SyncStatus::hasPending);
        waitForTask(std::move(first));
        waitForTask(std::move(second));

        const auto page = cached(f.scope(), key);
        QVERIFY(page);
        QCOMPARE(*page, day.state().currentDay);
        const auto changes = queue(f.scope());
        // Two edits of one date share a single queue entry, and its payload is the complete
        // current page, not a list of changes.
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes[0].entityId, key);
        QCOMPARE(DayPage::fromJsonText(changes[0].payloadJson.toUtf8()), day.state().currentDay);
        QVERIFY(day.isSyncScheduled());

        // Operations that match nothing still write the page again.
        const int revision = day.editRevision();
        waitForTask(day.deleteTodo(QStringLiteral("no-such-id")));
        QCOMPARE(day.editRevision(), revision + 1);
        QCOMPARE(day.state().currentDay.todos.size(), 2);

        // The first to-do began as an unticked business item. After three separate edits it must
        // keep its id and carry the new text, the tick and the private category together.
        const QString id = day.state().currentDay.todos[0].id;
        waitForTask(day.toggleTodo(id));
        waitForTask(day.updateTodoText(id, QStringLiteral("豆乳")));
        waitForTask(day.updateTodoCategory(id, CategoryType::private_));
        QCOMPARE(day.state().currentDay.todos[0],
                 (TodoItem{id, QStringLiteral("豆乳"), true, CategoryType::private_}));
        waitForTask(day.deleteTodo(id));
        QCOMPARE(cached(f.scope(), key)->todos.size(), 1);
    }

    void cardOrderFollowsTheLastTouch() {
        ScopeFixture f;
        DayNotifier& day = f.bootedDay();
        // Waiting for each card before adding the next fixes the starting order as a,b,c.
        for (const char* id : {"a", "b", "c"}) waitForTask(day.addTimelineEntry(card(id)));
        // List order is stacking order, with the last entry on top, so the joined ids show the
        // whole stack in one comparison.
        const auto ids = [&] {
            QStringList out;
            for (const auto& e : day.state().currentDay.timelineEntries) out << e.id;
            return out.join(',');
        };
        QCOMPARE(ids(), QStringLiteral("a,b,c"));

        // Bringing the top card to the front writes nothing at all.
        const auto before = day.state().currentDay.updatedAt;
        const int revision = day.editRevision();
        waitForTask(day.bringCardToFront(QStringLiteral("c")));
        // An unknown id is ignored without a write here, unlike deleteTodo, which raises the edit
        // revision even when nothing matches.
        waitForTask(day.bringCardToFront(QStringLiteral("missing")));
        QCOMPARE(day.state().currentDay.updatedAt, before);
        QCOMPARE(day.editRevision(), revision);

        // Moving a card also brings it to the top: a,b,c becomes a,c,b. That is why last() finds
        // the moved card in the checks below.
        waitForTask(day.updateCardPosition(QStringLiteral("b"), 3, 40));
        QCOMPARE(ids(), QStringLiteral("a,c,b"));
        QCOMPARE(day.state().currentDay.timelineEntries.last().gridX, 3);
        QCOMPARE(day.state().currentDay.timelineEntries.last().gridY, 40);
        waitForTask(day.bringCardToFront(QStringLiteral("a")));
        QCOMPARE(ids(), QStringLiteral("c,b,a"));
        // Resizing counts as a touch too, so c,b,a becomes b,a,c. The final argument is the
        // height, checked as 1 below.
        waitForTask(day.updateCardSize(QStringLiteral("c"), 4, 1));
        QCOMPARE(ids(), QStringLiteral("b,a,c"));
        QCOMPARE(day.state().currentDay.timelineEntries.last().gridHeight, 1);

        // An update replaces the card with the same id and puts it on top, and an id not yet
        // present is appended. From b,a,c the first call gives a,c,b and the second a,c,b,new.
        TimelineEntry edited = card(QStringLiteral("b"));
        edited.title = QStringLiteral("edited");
        waitForTask(day.updateTimelineEntry(edited));
        waitForTask(day.updateTimelineEntry(card(QStringLiteral("new"))));
        QCOMPARE(ids(), QStringLiteral("a,c,b,new"));
        waitForTask(day.deleteTimelineEntry(QStringLiteral("c")));
        QCOMPARE(ids(), QStringLiteral("a,b,new"));
        QCOMPARE(cached(f.scope(), day.state().currentDay.date)->timelineEntries.size(), 3);
    }

    void notesWaitForAPauseButRideAlongWithOtherEdits() {
        ScopeFixture f;
        DayNotifier& day = f.bootedDay();
        const QString key = day.state().currentDay.date;

        // Both calls come without a wait in between; the state takes the latest text at once,
        // while the dirty flag records that the database lacks it.
        day.updateNotes(QStringLiteral("今日"));
        day.updateNotes(QStringLiteral("今日は"));
        QCOMPARE(day.state().currentDay.notes, QStringLiteral("今日は"));
        QVERIFY(day.notesDirty());
        QVERIFY(queue(f.scope()).isEmpty());  // not written yet

        // A to-do ticked meanwhile writes one page with both changes and ends the notes wait.
        waitForTask(day.addTodo(QStringLiteral("x"), CategoryType::private_));
        QVERIFY(!day.notesDirty());
        const auto page = cached(f.scope(), key);
        QCOMPARE(page->notes, QStringLiteral("今日は"));
        QCOMPARE(page->todos.size(), 1);
        // The notes already went out with the to-do, so a timer left running would write the same
        // page a second time.
        QVERIFY(!day.isNotesWriteScheduled());

        // Alone, notes are written after the pause, not before it.
        day.updateNotes(QStringLiteral("later"));
        QElapsedTimer typed;
        typed.start();
        QVERIFY(day.isNotesWriteScheduled());
        QCOMPARE(cached(f.scope(), key)->notes, QStringLiteral("今日は"));
        // The extra ten seconds only give a slow machine time to finish; the lower bound on the
        // pause is checked separately below.
        QTRY_COMPARE_WITH_TIMEOUT(cached(f.scope(), key)->notes, QStringLiteral("later"),
                                  DayNotifier::kNotesDebounceMs + 10000);
        // The clock starts just after updateNotes has begun the pause, so it can read slightly
        // less than the full length. The 50 ms allow for that and for timer rounding.
        QVERIFY2(typed.elapsed() >= DayNotifier::kNotesDebounceMs - 50, qPrintable(QString::number(typed.elapsed())));
        QVERIFY(!day.notesDirty());
        QVERIFY(!day.isNotesWriteScheduled());
    }

    void leavingTheForegroundWritesTypedNotes() {
        ScopeFixture f;
        DayNotifier& day = f.bootedDay();
        day.updateNotes(QStringLiteral("typed"));
        // Calls the slot by name through the meta-object, which imitates the app going inactive
        // without involving the window system. The call returns no task to wait for, so the cache
        // is polled.
        QMetaObject::invokeMethod(&day, "onApplicationStateChanged", Q_ARG(Qt::ApplicationState, Qt::ApplicationInactive));
        QTRY_COMPARE_WITH_TIMEOUT(cached(f.scope(), day.state().currentDay.date)->notes, QStringLiteral("typed"), 2000);
    }

    void errorsClearOnEdit() {
        ScopeFixture f;
        DayNotifier& day = f.bootedDay();
        // A damaged cache row shows as an error when its date is opened.
        const DateTime date = DateTime::local(2024, 6, 1);
        // A second connection to the notebook's file plants a row whose JSON cannot be parsed. The
        // table must already exist, which booting the fixture ensures, and the insert names no
        // columns, so a change to the table's column count breaks this statement.
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(f.scope().database().databasePath(QStringLiteral("varnel_local")).toUtf8(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, "INSERT INTO cached_days VALUES ('2024-06-01', '{broken', 'x')", nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(db);
        waitForTask(day.changeDate(date));
        // The unreadable page must still end the loading state; the failure is reported through
        // errorMessage instead.
        QVERIFY(!day.state().isLoading);
        QVERIFY(day.state().errorMessage.has_value());
        waitForTask(day.addTodo(QStringLiteral("x"), CategoryType::private_));
        QVERIFY(!day.state().errorMessage.has_value());
        QCOMPARE(day.state().syncStatus, SyncStatus::hasPending);
    }

    void changingDatesShowsCachedPagesAndHolidays() {
        ScopeFixture f;
        DayNotifier& day = f.bootedDay();
        // The hour of 15 checks that the time of day does not reach the key: the page is still
        // 2031-01-01.
        waitForTask(day.changeDate(DateTime::local(2031, 1, 1, 15)));
        QCOMPARE(day.state().currentDay.date, QStringLiteral("2031-01-01"));
        // The holiday service (unreachable here) is not needed for the local name.
        QTRY_COMPARE(day.state().currentDay.holidayName, std::optional<QString>(QStringLiteral("元日")));
        waitForTask(day.addTodo(QStringLiteral("初詣"), CategoryType::private_));

        waitForTask(day.changeDate(DateTime::local(2031, 1, 2)));
        // Nothing may carry over from the previous page, neither its to-do nor its holiday name.
        QVERIFY(day.state().currentDay.todos.isEmpty());
        QCOMPARE(day.state().currentDay.holidayName, std::nullopt);
        QCOMPARE(day.state().currentDay.notesCategory, CategoryType::private_);

        // The new default applies to pages created afterwards: January 2, opened earlier, had a
        // private notes category, and January 3 below starts as business.
        waitForTask(f.scope().settings().setDefaultCategory(CategoryType::business));
        waitForTask(day.changeDate(DateTime::local(2031, 1, 1)));
        QCOMPARE(day.state().currentDay.todos.size(), 1);
        QCOMPARE(day.state().currentDay.holidayName, std::optional<QString>(QStringLiteral("元日")));
        QCOMPARE(day.state().syncStatus, SyncStatus::hasPending);  // queued, local notebook
        QVERIFY(!day.state().isLoading);

        waitForTask(day.changeDate(DateTime::local(2031, 1, 3)));
        QCOMPARE(day.state().currentDay.notesCategory, CategoryType::business);
        // The status follows the page on show. January 1 is still queued, yet the untouched
        // January 3 reports synced.
        QCOMPARE(day.state().syncStatus, SyncStatus::synced);
        // Notes typed on a page are written with that page before the date changes.
        day.updateNotes(QStringLiteral("3日のメモ"));
        // The date changes without waiting out the notes pause, so the text can be in the cache
        // now only if changing the date wrote it first.
        waitForTask(day.changeDate(DateTime::local(2031, 1, 4)));
        QCOMPARE(cached(f.scope(), QStringLiteral("2031-01-03"))->notes, QStringLiteral("3日のメモ"));
    }

    void switchingNotebooksKeepsEachNotebooksPages() {
        ScopeFixture f({ScopeFixture::localNotebook("a", "book_a"), ScopeFixture::localNotebook("b", "book_b")});
        DayNotifier& day = f.bootedDay();
        QCOMPARE(f.scope().database().currentDbName(), QStringLiteral("book_a"));
        const QString key = day.state().currentDay.date;

        // Switching to the active notebook does nothing.
        day.updateNotes(QStringLiteral("in a"));
        // The dirty flag surviving shows that this call did not even write the typed notes, which
        // the real switch below then has to do.
        waitForTask(day.switchNotebook(QStringLiteral("a")));
        QVERIFY(day.notesDirty());

        QSignalSpy states(&day, &DayNotifier::stateChanged);
        waitForTask(day.switchNotebook(QStringLiteral("b")));
        QTRY_COMPARE(f.scope().database().currentDbName(), QStringLiteral("book_b"));
        QTRY_VERIFY(!day.state().isLoading && day.state().currentDay.notes.isEmpty());
        // The switch keeps the date, so both notebooks hold a page under the same key. This makes
        // a mix-up between them visible.
        QCOMPARE(day.state().currentDay.date, key);
        waitForTask(day.addTodo(QStringLiteral("in b"), CategoryType::private_));

        waitForTask(day.switchNotebook(QStringLiteral("a")));
        QTRY_COMPARE(f.scope().database().currentDbName(), QStringLiteral("book_a"));
        // These notes were never saved explicitly, so finding them again shows that leaving the
        // notebook wrote them to its own database. The empty to-do list shows that the item added
        // in b stayed there.
        QTRY_COMPARE(day.state().currentDay.notes, QStringLiteral("in a"));
        QVERIFY(day.state().currentDay.todos.isEmpty());
    }

    // An edit followed at once by a notebook switch, while the store's worker is still busy
    // with a search: the page must land in the notebook it was made in, cache and queue alike.
    void anEditRacingANotebookSwitchStaysInItsNotebook() {
        ScopeFixture f({ScopeFixture::localNotebook("a", "book_a"), ScopeFixture::localNotebook("b", "book_b")});
        DayNotifier& day = f.bootedDay();
        DatabaseService& database = f.scope().database();
        const QString key = day.state().currentDay.date;
        // The filler pages carry a searchable word, and each search below must return as many hits
        // as there are pages, which gives the worker real work. They are saved to the cache alone
        // and do not enter the queue, so the queue count at the end reflects just the edits.
        QList<DayPage> filler = makeTenYears(QStringLiteral("2001-01-01"), 7, 60);
        plantNeedle(filler, QStringLiteral("zyxquartz"), 1);
        waitForTask(database.saveDaysCacheUnlessQueued(filler));

        // The outcome depends on timing, so a single pass proves little; repeating it gives a
        // misplaced write many chances to appear.
        constexpr int kRuns = 200;
        for (int run = 0; run < kRuns; ++run) {
            // The order of these three calls is the point of the test: the search occupies the
            // worker, the edit's write has to queue behind it, and the switch begins while that
            // write may still be outstanding. Waiting for any of them earlier would remove the
            // race.
            auto busy = database.searchDays(QStringLiteral("zyxquartz"), std::nullopt, std::nullopt, std::nullopt);
            auto edit = day.addTodo(QStringLiteral("run %1").arg(run), CategoryType::private_);
            auto leave = day.switchNotebook(QStringLiteral("b"));
            QCOMPARE(database.currentDbName(), QStringLiteral("book_b"));  // the switch has started
            waitForTask(std::move(edit));
            waitForTask(std::move(leave));
            QCOMPARE(waitForTask(std::move(busy)).size(), filler.size());
            QVERIFY(settle(day, [&] { return !day.state().isLoading; }));
            // Notebook b is never edited, so a single to-do here means that an edit made in a was
            // written or shown in the wrong place.
            QVERIFY2(day.state().currentDay.todos.isEmpty(), qPrintable(QStringLiteral("run %1").arg(run)));

            waitForTask(day.switchNotebook(QStringLiteral("a")));
            QVERIFY(settle(day, [&] { return !day.state().isLoading; }));
            // Back in a, no edit may be missing or doubled: run 0 leaves 1 to-do and run 199
            // leaves 200.
            QCOMPARE(day.state().currentDay.todos.size(), run + 1);
        }
        const auto queued = queue(f.scope());
        // All the edits concern one date, so they end as one queue entry whose page holds all 200
        // to-dos, the same number as the cached page.
        QCOMPARE(queued.size(), 1);
        QCOMPARE(DayPage::fromJsonText(queued[0].payloadJson.toUtf8()).todos.size(), kRuns);
        QCOMPARE(cached(f.scope(), key)->todos.size(), kRuns);

        waitForTask(day.switchNotebook(QStringLiteral("b")));
        QVERIFY(settle(day, [&] { return !day.state().isLoading; }));
        QCOMPARE(database.currentDbName(), QStringLiteral("book_b"));
        QCOMPARE(queue(f.scope()).size(), 0);
        // Although b was opened on this date in each run, viewing a page without editing it stores
        // nothing, so the cache must have no row at all.
        QCOMPARE(cached(f.scope(), key), std::nullopt);
    }
};

QTEST_MAIN(TestDayNotifier)
#include "test_day_notifier.moc"
