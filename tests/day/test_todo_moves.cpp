/*
 * Drives a to-do list widget with simulated mouse and keyboard input and checks what each move
 * leaves behind. A test typically boots a scope, puts a page in the local store, shows that day in
 * a window and then acts on it. Results are compared at several levels: the page in memory, the
 * stored page, the queue of pending changes and the rows on screen. Writes finish after the state
 * in memory has changed, so the tests wait for pendingWork() to reach 0 before they read the
 * store. The last test adds a server and a second scope with the same notebook.
 */
#include "day/date_cell.h"
#include "day/journal_date_picker_sheet.h"
#include "day/squircle_checkbox.h"
#include "day/strike_through_text.h"
#include "day/todo_list_view.h"
#include "day/todo_row.h"
#include "kit/bottom_sheet.h"
#include "kit/message_bar.h"
#include "l10n/app_strings.h"
#include "models/day_key.h"
#include "providers/day_notifier.h"
#include "providers/provider_scope.h"
#include "scope_fixture.h"
#include "services/store/database_service.h"
#include "services/tasks/task_wait.h"
#include "sync_test_server.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// The test server is started with this key and the notebook profile of the sync test presents it,
// so both must use the same constant.
const QString kApiKey = QStringLiteral("move-api-key-789");

// Unfinished and private unless told otherwise. Fields not named in the initializer keep their
// defaults.
TodoItem todo(const QString& id, const QString& text, bool done = false,
              CategoryType category = CategoryType::private_) {
    return TodoItem{.id = id, .text = text, .done = done, .category = category};
}

DayPage pageWith(const QString& key, const QList<TodoItem>& todos) {
    DayPage page = DayPage::empty(key);
    page.todos = todos;
    page.updatedAt = DateTime::nowLocal();
    return page;
}

// Keeps the order of the items, so comparing two results checks their sequence as well as their
// content.
QStringList textsOf(const QList<TodoItem>& items) {
    QStringList out;
    for (const TodoItem& item : items) out << item.text;
    return out;
}

// Reads the database rather than the notifier's state, which proves that a change was written. A
// missing page and a page without to-dos both give an empty list, so a test that must tell them
// apart has to call getDay() itself.
QStringList storedTexts(ProviderScope& scope, const QString& key) {
    const std::optional<DayPage> page = waitForTask(scope.database().getDay(key));
    return page ? textsOf(page->todos) : QStringList();
}

// Lists the entity id of each pending change in queue order, without removing repeats. The tests
// therefore ask whether a key is contained, or whether the list is empty, and do not compare it
// whole.
QStringList queuedKeys(ProviderScope& scope) {
    QStringList keys;
    for (const auto& c : waitForTask(scope.database().getPendingChanges())) keys << c.entityId;
    return keys;
}

// Shows the day of `key` after caching its page, as if an earlier run had stored it.
void showStoredDay(ScopeFixture& f, const DayPage& page) {
    // The page has to be in the store before the day is changed, because changeDay() gets only the
    // date.
    waitForTask(f.scope().database().saveDayCache(page));
    waitForTask(f.scope().day().changeDay(page.date));
}

// A shown list on top of a scope. The view is built from a reference to the scope, so declare the
// ScopeFixture first: locals are destroyed in reverse order and the view then goes before its
// scope.
struct TodoWindow {
    explicit TodoWindow(ProviderScope& scope) {
        view = std::make_unique<TodoListView>(scope);
        view->resize(700, 500);
        view->show();
        view->activateWindow();
        // Qt gives keyboard focus only to widgets of the active window, so the later checks of
        // QApplication::focusWidget() depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
    }
    std::unique_ptr<TodoListView> view;
    // QList::value() gives a null pointer for an index out of range, so wait until the rows are
    // there before using the result.
    TodoRow* row(int i) const { return view->rows().value(i); }
    // Takes the texts from the row widgets, not from the notifier, to show that the view has
    // caught up with the state.
    QStringList shownTexts() const {
        QStringList out;
        for (TodoRow* r : view->rows()) out << r->item().text;
        return out;
    }
};

// The point in the list at a gap between rows (0 = above the first, n = below the last).
QPoint gapPoint(const TodoWindow& w, int gap) {
    // The point lies 3 pixels inside a row, close to the edge that borders the gap. With three
    // rows, gap 1 is just under the top of row 1, while gap 3 has no row below it and is taken
    // just above the bottom of row 2. The list must have at least one row.
    const QList<TodoRow*> rows = w.view->rows();
    if (gap < rows.size()) return rows[gap]->geometry().topLeft() + QPoint(100, 3);
    return rows.last()->geometry().bottomLeft() + QPoint(100, -3);
}

// The next popup menu, once open: the action with that text is chosen from it as by keys.
void whenMenu(const QString& choose, QStringList* seen) {
    // Call this before the key press that opens the menu: the timer still fires if the menu runs
    // its own event loop and holds up the caller. The list behind seen is filled later, so it must
    // outlive the menu.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, choose, seen] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // No popup yet, so the next tick, 10 ms later, looks again.
        if (!menu) return;
        // Stopped before the key press below, since the chosen action may process events and a
        // further tick would handle a menu a second time.
        timer->stop();
        timer->deleteLater();
        for (QAction* a : menu->actions()) {
            // Only visible actions are recorded, so a test can check what the user is really
            // offered.
            if (a->isVisible()) *seen << a->text();
            if (a->text() == choose) menu->setActiveAction(a);
        }
        QTest::keyClick(menu, Qt::Key_Return);
    });
    timer->start();
}

}  // namespace

// Moving to-dos through the real widgets, day controller and store: a new place in the list
// by dragging or by keys, another day from the item's menu, and a past day's unfinished items
// to today, also in an encrypted notebook that syncs with a server.
class TestTodoMoves : public QObject {
    Q_OBJECT

    SyncTestServer server;

private Q_SLOTS:
    // Qt Test runs this once before the other tests and skips them if it fails. The one server
    // then serves the whole class.
    void initTestCase() { QVERIFY(server.start(kApiKey)); }

    void reordersByDragAndByKeys_data() {
        QTest::addColumn<bool>("byKeys");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("target");  // a gap to drop at, or the step of the keys
        QTest::addColumn<QStringList>("order");
        const QStringList unchanged{"a", "b", "c"};
        // Gaps are counted with the dragged row still in place. Dropping row 0 at gap 3 therefore
        // puts it at index 2, after b and c have moved up.
        QTest::newRow("drag the first below the last") << false << 0 << 3 << QStringList{"b", "c", "a"};
        QTest::newRow("drag the last above the first") << false << 2 << 0 << QStringList{"c", "a", "b"};
        QTest::newRow("drag the first between the others") << false << 0 << 2 << QStringList{"b", "a", "c"};
        // Gaps 1 and 2 both border row 1, so a drop at either leaves the order as it was.
        QTest::newRow("drag just below itself") << false << 1 << 2 << unchanged;
        QTest::newRow("Alt+Down on the first") << true << 0 << 1 << QStringList{"b", "a", "c"};
        QTest::newRow("Alt+Up on the last") << true << 2 << -1 << QStringList{"a", "c", "b"};
        // A step past either end does nothing; the row does not wrap round to the other end.
        QTest::newRow("Alt+Up on the first") << true << 0 << -1 << unchanged;
        QTest::newRow("Alt+Down on the last") << true << 2 << 1 << unchanged;
    }

    void reordersByDragAndByKeys() {
        QFETCH(bool, byKeys);
        QFETCH(int, row);
        QFETCH(int, target);
        QFETCH(QStringList, order);
        ScopeFixture f;
        DayNotifier& day = f.bootedDay();
        const QString key = QStringLiteral("2030-03-10");
        // Only b is done, so its tick can be followed to its new place after the move.
        showStoredDay(f, pageWith(key, {todo("1", "a"), todo("2", "b", true), todo("3", "c")}));
        TodoWindow w(f.scope());
        QTRY_COMPARE(w.shownTexts(), (QStringList{"a", "b", "c"}));
        // Taken once the page is loaded and shown, so that a later difference can only come from
        // the move.
        const int revision = day.editRevision();
        // The same row pointer is used again after the move. The checks at the end rely on the
        // reorder keeping this widget instead of building a new one.
        TodoRow* moved = w.row(row);
        StrikeThroughText* text = moved->textView();

        if (byKeys) {
            text->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), text);
            // For keys only the sign of target counts: -1 presses Alt+Up, 1 presses Alt+Down.
            QTest::keyClick(text, target < 0 ? Qt::Key_Up : Qt::Key_Down, Qt::AltModifier);
        } else {
            const QPoint start = text->rect().center();
            QTest::mousePress(text, Qt::LeftButton, {}, start);
            // A first move of 12 pixels, more than Qt's default start drag distance of 10, begins
            // the drag before the pointer jumps to the gap.
            QTest::mouseMove(text, start + QPoint(0, 12));
            // The mouse events are sent to the text widget, so the point in the list has to be
            // converted to its coordinates.
            const QPoint drop = text->mapFrom(w.view.get(), gapPoint(w, target));
            QTest::mouseMove(text, drop);
            // The line shows the gap the row will land in.
            QVERIFY(moved->isReordering());
            QVERIFY(w.view->dropIndicator()->isVisible());
            // The tolerance of 4 pixels covers the 3 pixels by which gapPoint() lies inside the
            // row.
            QVERIFY(qAbs(w.view->dropIndicator()->geometry().center().y() - gapPoint(w, target).y()) <= 4);
            QTest::mouseRelease(text, Qt::LeftButton, {}, drop);
            QVERIFY(!w.view->dropIndicator()->isVisible());
        }

        if (order == QStringList{"a", "b", "c"}) {
            // Lets queued events run first, so a write that was merely delayed would still show up
            // in the revision.
            QCoreApplication::processEvents();
            QCOMPARE(day.editRevision(), revision);  // nothing written
        } else {
            QTRY_COMPARE(textsOf(day.state().currentDay.todos), order);
            QTRY_COMPARE(day.pendingWork(), 0);
            QCOMPARE(storedTexts(f.scope(), key), order);
            QVERIFY(queuedKeys(f.scope()).contains(key));
            QTRY_COMPARE(w.shownTexts(), order);
            // Ticks and ids travel with the items.
            QCOMPARE(day.state().currentDay.todos.at(order.indexOf("b")).done, true);
        }
        // Focus stays on the moved item, so pressing the keys again moves the same one further.
        if (byKeys) QCOMPARE(QApplication::focusWidget(), text);
        // The actions follow the final place, not the starting one. After the first row is dragged
        // below the last it has index 2, so it can move up but not down.
        QCOMPARE(moved->moveUpAction()->isEnabled(), w.view->rows().indexOf(moved) != 0);
        QCOMPARE(moved->moveDownAction()->isEnabled(), w.view->rows().indexOf(moved) != 2);
    }

    void movesOneToAnotherDayFromItsMenu() {
        ScopeFixture f;
        DayNotifier& day = f.bootedDay();
        const QString from = QStringLiteral("2030-03-10");
        const QString to = QStringLiteral("2030-03-20");
        // The other day already holds a to-do, one of them with the id of the one that moves.
        waitForTask(f.scope().database().saveDayCache(pageWith(to, {todo("x", "there"), todo("2", "same id")})));
        showStoredDay(f, pageWith(from, {todo("1", "stays"), todo("2", "goes", false, CategoryType::business)}));
        TodoWindow w(f.scope());
        QTRY_COMPARE(w.shownTexts(), (QStringList{"stays", "goes"}));
        const AppStrings t = AppStrings::of();

        // The menu by keyboard offers the move with the others.
        StrikeThroughText* text = w.row(1)->textView();
        text->setFocus();
        QStringList seen;
        // Has to be armed before Shift+F10 opens the menu.
        whenMenu(t.moveTodoToDay(), &seen);
        QTest::keyClick(text, Qt::Key_F10, Qt::ShiftModifier);
        QVERIFY(seen.contains(t.moveTodoToDay()) && seen.contains(t.moveTodoUp()) && seen.contains(t.editTodoTitle()));

        BottomSheet* sheet = nullptr;
        // The assignment sits inside the condition so that each retry asks again until the sheet
        // is open.
        QTRY_VERIFY((sheet = BottomSheet::openSheet(w.view.get())));
        auto* picker = qobject_cast<JournalDatePickerSheet*>(sheet->content());
        QVERIFY(picker && picker->cell(to));
        QTest::mouseClick(picker->cell(to), Qt::LeftButton);

        QTRY_COMPARE(textsOf(day.state().currentDay.todos), QStringList{"stays"});
        QTRY_COMPARE(day.pendingWork(), 0);
        QCOMPARE(storedTexts(f.scope(), from), QStringList{"stays"});
        const std::optional<DayPage> other = waitForTask(f.scope().database().getDay(to));
        QVERIFY(other);
        // The moved item goes to the end and the to-dos already there keep their order.
        QCOMPARE(textsOf(other->todos), (QStringList{"there", "same id", "goes"}));
        QCOMPARE(other->todos.at(2).category, CategoryType::business);
        QVERIFY(other->todos.at(2).id != QStringLiteral("2"));  // a fresh id, the other day had this one
        const QStringList queued = queuedKeys(f.scope());
        // Both pages changed, one losing and one gaining an item, so both must be queued for sync.
        QVERIFY(queued.contains(from) && queued.contains(to));
        MessageBar* bar = nullptr;
        QTRY_VERIFY((bar = MessageBar::current(w.view.get())));
        QCOMPARE(bar->text(), t.movedTodos(1, t.formatDate(QDate(2030, 3, 20))));
        // The line above takes both sides from the same strings. This literal pins down the count,
        // the date format and the weekday.
        QCOMPARE(bar->text(), QStringLiteral("1件のToDoを2030年3月20日 (水)へ移動しました"));
        // The keyboard stays in the list: on the add field after the last to-do.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.view->addField()));

        // The shown day itself is no other day: nothing moves.
        QCOMPARE(waitForTask(day.moveTodosToDay({"1"}, from)), 0);
        QCOMPARE(textsOf(day.state().currentDay.todos), QStringList{"stays"});

        // A second move while one runs is refused: it would read the other day before the
        // first has written it, and write it back without the first one's to-do.
        waitForTask(day.addTodo(QStringLiteral("late"), CategoryType::private_));
        const QString late = day.state().currentDay.todos.last().id;
        // Deliberately not awaited, so the next call arrives while this move is still under way.
        auto first = day.moveTodosToDay({"1"}, to);
        QCOMPARE(waitForTask(day.moveTodosToDay({late}, to)), 0);
        QCOMPARE(waitForTask(std::move(first)), 1);
        QCOMPARE(storedTexts(f.scope(), to), (QStringList{"there", "same id", "goes", "stays"}));
        QCOMPARE(storedTexts(f.scope(), from), QStringList{"late"});
    }

    void unfinishedOnlyOfferedOnPastDays_data() {
        QTest::addColumn<int>("daysFromToday");
        QTest::addColumn<bool>("allDone");
        QTest::addColumn<bool>("offered");
        // The offer needs a day before today and at least one unfinished to-do; the other rows
        // each break one of these conditions.
        QTest::newRow("yesterday") << -1 << false << true;
        QTest::newRow("a past day with everything done") << -3 << true << false;
        QTest::newRow("today") << 0 << false << false;
        QTest::newRow("tomorrow") << 1 << false << false;
    }

    void unfinishedOnlyOfferedOnPastDays() {
        QFETCH(int, daysFromToday);
        QFETCH(bool, allDone);
        QFETCH(bool, offered);
        ScopeFixture f;
        DayNotifier& day = f.bootedDay();
        // Counted from the notifier's own today, so the cases hold on whatever date the test runs.
        const QString key = addDaysToKey(day.todayKey(), daysFromToday);
        // The first item is done in every case, so the second alone decides whether anything is
        // unfinished.
        showStoredDay(f, pageWith(key, {todo("1", "one", true), todo("2", "two", allDone)}));
        TodoWindow w(f.scope());
        QTRY_COMPARE(w.view->rows().size(), 2);
        QCOMPARE(w.view->moveUnfinishedButton()->isVisible(), offered);
        if (offered) {
            QCOMPARE(w.view->moveUnfinishedButton()->accessibleName(), AppStrings::of().moveUnfinishedToToday());
            // Ticking the last unfinished one takes the offer away.
            QTest::mouseClick(w.row(1)->checkbox(), Qt::LeftButton);
            QTRY_VERIFY(!w.view->moveUnfinishedButton()->isVisible());
        }
    }

    void movesTheUnfinishedOfAPastDayToToday() {
        ScopeFixture f;
        DayNotifier& day = f.bootedDay();
        const QString today = day.todayKey();
        const QString past = addDaysToKey(today, -2);
        // addTodo() adds to the shown day, so this must come before the past day is opened.
        waitForTask(day.addTodo(QStringLiteral("today's own"), CategoryType::private_));
        const QString locked = QStringLiteral("enc:v1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
        // Three of the four items are not done, but only two may move, which is why the message
        // below counts 2.
        showStoredDay(f, pageWith(past, {todo("1", "done one", true), todo("2", "open one"), todo("3", locked),
                                         todo("4", "open two", false, CategoryType::business)}));
        TodoWindow w(f.scope());
        QTRY_VERIFY(w.view->moveUnfinishedButton()->isVisible());
        w.view->moveUnfinishedButton()->setFocus();
        QTest::keyClick(w.view->moveUnfinishedButton(), Qt::Key_Space);

        // The done one and the one locked by another key stay.
        QTRY_COMPARE(textsOf(day.state().currentDay.todos), (QStringList{"done one", locked}));
        QTRY_COMPARE(day.pendingWork(), 0);
        QVERIFY(!w.view->moveUnfinishedButton()->isVisible());
        // The button that had the focus is hidden after the move, so the focus must pass to
        // another widget in the list.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.view->addField()));
        QCOMPARE(storedTexts(f.scope(), past), (QStringList{"done one", locked}));
        QCOMPARE(storedTexts(f.scope(), today), (QStringList{"today's own", "open one", "open two"}));
        const QStringList queued = queuedKeys(f.scope());
        QVERIFY(queued.contains(past) && queued.contains(today));
        const AppStrings t = AppStrings::of();
        QTRY_VERIFY(MessageBar::current(w.view.get()));
        QCOMPARE(MessageBar::current(w.view.get())->text(), t.movedTodos(2, t.formatDate(calendarDateOfKey(today))));
        // Today's page shows them.
        waitForTask(day.changeDay(today));
        QCOMPARE(textsOf(day.state().currentDay.todos), (QStringList{"today's own", "open one", "open two"}));
        QCOMPARE(day.state().currentDay.todos.at(2).category, CategoryType::business);
    }

    void movedTextsArriveReadableInAnEncryptedNotebook() {
        // The server is shared by the class, so it is reset before its stored pages are counted.
        server.reset();
        const NotebookProfile notebook =
            ScopeFixture::serverNotebook(QStringLiteral("srv"), QStringLiteral("journal_moves"), server.baseUrl(),
                                         kApiKey, QStringLiteral("move-secret-key"));
        ScopeFixture a({notebook});
        DayNotifier& day = a.bootedDay();
        const QString today = day.todayKey();
        const QString past = addDaysToKey(today, -1);
        // Lets the work started by booting settle, so it cannot mix with the edits below.
        QTRY_VERIFY(!day.isSyncScheduled() && day.pendingWork() == 0);
        waitForTask(day.changeDay(past));
        waitForTask(day.addTodo(QStringLiteral("秘密の用事"), CategoryType::private_));
        waitForTask(day.addTodo(QStringLiteral("finished"), CategoryType::private_));
        // Ticks the second item, which leaves the first as the only one to move.
        waitForTask(day.toggleTodo(day.state().currentDay.todos.at(1).id));
        TodoWindow w(a.scope());
        QTRY_VERIFY(w.view->moveUnfinishedButton()->isVisible());
        QTest::mouseClick(w.view->moveUnfinishedButton(), Qt::LeftButton);
        QTRY_COMPARE(textsOf(day.state().currentDay.todos), QStringList{"finished"});
        QTRY_COMPARE(day.pendingWork(), 0);
        waitForTask(day.syncNow());
        QTRY_VERIFY(queuedKeys(a.scope()).isEmpty());

        // The server holds only cipher text of both days.
        const QJsonObject stored = server.storedPages(QStringLiteral("journal_moves"));
        const QJsonArray sentToday = stored.value(today).toObject().value("todos").toArray();
        QCOMPARE(sentToday.size(), 1);
        QVERIFY(sentToday.at(0).toObject().value("text").toString().startsWith("enc:v1:"));
        // The past day on the server is down to one item too, so the removal was sent along with
        // the addition.
        QCOMPARE(stored.value(past).toObject().value("todos").toArray().size(), 1);

        // Another computer with the same key reads them.
        ScopeFixture b({notebook});
        DayNotifier& other = b.bootedDay();
        waitForTask(other.changeDay(today, true));
        QTRY_COMPARE(textsOf(other.state().currentDay.todos), QStringList{QStringLiteral("秘密の用事")});
        waitForTask(other.changeDay(past, true));
        QTRY_COMPARE(textsOf(other.state().currentDay.todos), QStringList{"finished"});
    }
};

// Creates the QApplication that the widgets need and runs the private slots as tests. The moc
// include has to stay below the class, because a Q_OBJECT class defined in a .cpp file needs its
// generated code in the same file.
QTEST_MAIN(TestTodoMoves)
#include "test_todo_moves.moc"
