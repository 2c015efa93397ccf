// Undo and redo of the day page through the real day screen over a real notebook file: every
// kind of edit taken back and done again as the store holds it, the steps a drag and typing
// make, each day's history kept across days, a change merged in meanwhile kept, the bar after a
// deletion, and the week view's move of a card to another day.
#include "day/notes_view.h"
#include "day/page_history_sheet.h"
#include "day/todo_list_view.h"
#include "day/squircle_checkbox.h"
#include "day/strike_through_text.h"
#include "day/todo_row.h"
#include "kit/bottom_sheet.h"
#include "kit/limited_text_edit.h"
#include "kit/message_bar.h"
#include "l10n/app_strings.h"
#include "models/day_key.h"
#include "models/page_merge.h"
#include "providers/day_notifier.h"
#include "providers/day_undo.h"
#include "providers/notebook_data.h"
#include "providers/settings_notifier.h"
#include "scope_fixture.h"
#include "screens/day_screen.h"
#include "screens/week_mode.h"
#include "services/store/database_service.h"
#include "services/tasks/task_wait.h"
#include "timeline/timeline_canvas.h"
#include "timeline/timeline_geometry.h"
#include "timeline/timeline_view.h"
#include "week/week_card.h"
#include "week/week_grid.h"
#include "week/week_view.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QUndoStack>
#include <memory>

namespace {

// A Tuesday. The tests count from it: one day on is Wednesday the 11th, and Thursday the 12th and
// Saturday the 14th fall in the same week, where the week test finds them in columns 3 and 5 of a
// grid that starts on Monday.
const QString kDay = QStringLiteral("2025-06-10");

// Positions and sizes are in grid units, not pixels: a card at y 18 covers rows 18 and 19. The
// fixed size of 2 by 2 leaves the start cell as the only thing a test has to choose.
TimelineEntry card(const QString& id, const QString& title, int x, int y) {
    TimelineEntry e;
    e.id = id;
    e.title = title;
    e.gridX = x;
    e.gridY = y;
    e.gridWidth = 2;
    e.gridHeight = 2;
    return e;
}

// A page with a to-do and two cards, "Lunch" on top of "Standup".
DayPage startPage(const QString& dayKey = kDay) {
    // The list order of the cards is their stacking order, the last one on top. "Standup" comes
    // first so that bringing it forward is a real change; the same request for "Lunch" would leave
    // the order as it is.
    DayPage page = DayPage::empty(dayKey);
    page.notes = QStringLiteral("first line");
    page.todos = {TodoItem{.id = QStringLiteral("t1"), .text = QStringLiteral("Milk")}};
    page.timelineEntries = {card(QStringLiteral("c1"), QStringLiteral("Standup"), 0, 18),
                            card(QStringLiteral("c2"), QStringLiteral("Lunch"), 2, 24)};
    return page;
}

// Puts a shown day screen over the fixture's scope and gives the tests two views of a page: what
// the notifier shows at this moment, and what the store and the queue hold once the writes are
// done. It only refers to the fixture, so the fixture has to be declared first and outlive it; as
// the last member, the screen is destroyed before the references it works with.
struct UndoScreen {
    explicit UndoScreen(ScopeFixture& f, const QList<DayPage>& stored = {startPage()})
        : scope(f.scope()), day(f.bootedDay()), undo(f.scope().dayUndo()) {
        // The pages go straight into the store, past the notifier's edits, so they leave no undo
        // steps behind. This has to come before the change of day, which is what loads the page
        // that the screen will show.
        for (const DayPage& page : stored) waitForTask(scope.database().saveDayCache(page));
        waitForTask(day.changeDay(kDay));
        screen = std::make_unique<DayScreen>(scope);
        screen->resize(1280, 800);
        screen->show();
        screen->activateWindow();
        // Keys are sent to the application's focus widget, and there is none until one of its
        // windows is active. Going on without an active window would make later key checks fail
        // for a reason that has nothing to do with undo.
        if (!QTest::qWaitForWindowActive(screen.get())) qFatal("the day screen was not shown");
        QTRY_VERIFY(!day.state().isLoading && screen->findChild<NotesView*>());
    }

    // The page of a day as the store holds it once every write has finished.
    DayPage stored(const QString& dayKey = kDay) {
        // Waiting comes first because an edit shows in the notifier before its write has to be
        // finished; reading at once could return the page from before the edit. A day with no row
        // in the store comes back as an empty page, so callers can compare it like any other.
        settle();
        return waitForTask(scope.database().getDay(dayKey)).value_or(DayPage::empty(dayKey));
    }
    // The latest queued page of the day.
    std::optional<DayPage> queued(const QString& dayKey = kDay) {
        settle();
        // One day can be queued several times, for instance by an edit and then by its undo. Each
        // match overwrites the one before, so the last in the store's order remains. With no match
        // the result stays empty, which is why callers test it before they dereference it.
        std::optional<DayPage> last;
        for (const PendingChange& c : waitForTask(scope.database().getPendingChanges())) {
            if (c.entityId == dayKey) last = DayPage::fromJsonText(c.payloadJson.toUtf8());
        }
        return last;
    }
    void settle() {
        // Edits and undo steps count their unfinished work separately, so both counts have to
        // reach zero. The wait keeps the event loop running, which lets the work go on. A timeout
        // ends the run with qFatal because the callers return values, where the QVERIFY macros,
        // which return nothing, cannot be used.
        if (!QTest::qWaitFor([this] { return day.pendingWork() == 0 && undo.pendingWork() == 0; })) {
            qFatal("the writes did not finish");
        }
    }

    // Sends the key where a user's key press would land: the widget with the focus, or the screen
    // when nothing has it. A field with the focus therefore gets the first chance at Ctrl+Z, as in
    // real use. Ctrl is the default, so keys(Qt::Key_2) means Ctrl+2.
    void keys(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : screen.get();
        QTest::keyClick(to, key, modifiers);
    }
    void pressUndo() { keys(Qt::Key_Z); }
    void pressRedo() { keys(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }

    // The widgets are looked up at each call instead of being kept, so a view that was rebuilt is
    // found again. The lookup is not checked for null: the constructor has already waited for the
    // notes view.
    LimitedTextEdit* notes() const { return screen->findChild<NotesView*>()->field(); }
    TodoListView* todos() const { return screen->findChild<TodoListView*>(); }
    TimelineCanvas* canvas() const { return screen->findChild<TimelineView*>()->canvas(); }
    // Returns a pointer into the page's own list, or null when the card is not there. An edit can
    // replace that list, so callers copy the card before changing it, or read what they need
    // before the next edit.
    const TimelineEntry* shownCard(const QString& id) const {
        for (const TimelineEntry& e : day.state().currentDay.timelineEntries) {
            if (e.id == id) return &e;
        }
        return nullptr;
    }

    ProviderScope& scope;
    DayNotifier& day;
    DayUndo& undo;
    std::unique_ptr<DayScreen> screen;
};

// Keeps the order of the list, so a comparison checks the order of the to-dos as well as which
// ones are there.
QStringList todoTexts(const DayPage& page) {
    QStringList out;
    for (const TodoItem& t : page.todos) out << t.text;
    return out;
}

// Read from bottom to top of the stack: {"c2", "c1"} means that c1 lies over c2.
QStringList cardIds(const DayPage& page) {
    QStringList out;
    for (const TimelineEntry& e : page.timelineEntries) out << e.id;
    return out;
}

}  // namespace

// Each test, and each data row, gets a fresh fixture and screen, so no step carries over from one
// to the next. The usual course is an edit, a check of the store, undo, redo, and a last look at
// canUndo() to show that the edit was a single step.
class TestDayUndo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The expected menu and bar texts are English. A default locale is only picked up by QLocale
    // objects made afterwards, so it is set here, before a test builds its screen.
    void init() { QLocale::setDefault(QLocale(QLocale::English)); }
    // Runs after each test and data row even when a check has failed, so a locale set inside a
    // test does not leak into the next one.
    void cleanup() { QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan)); }

    // Each kind of edit, made where the user makes it, then Ctrl+Z and Ctrl+Shift+Z: the store
    // and the queue hold the page as it was, then the edited page again.
    void everyEditIsUndoneAndRedoneOnDisk_data() {
        // The first column picks the branch that makes the edit, the second is the text the undo
        // action must then show. The redo text is derived from it by replacing "Undo" with "Redo".
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("undoText");
        QTest::newRow("notes typed") << "notes" << "Undo Typing";
        QTest::newRow("to-do added") << "addTodo" << "Undo Add To-Do";
        QTest::newRow("to-do ticked") << "tickTodo" << "Undo Mark To-Do Done";
        QTest::newRow("to-do edited") << "editTodo" << "Undo Edit To-Do";
        QTest::newRow("to-do deleted") << "deleteTodo" << "Undo Delete To-Do";
        QTest::newRow("to-dos reordered by their keys") << "reorderTodos" << "Undo Reorder To-Dos";
        QTest::newRow("card added") << "addCard" << "Undo Add Card";
        QTest::newRow("card edited") << "editCard" << "Undo Edit Card";
        QTest::newRow("card moved by its keys") << "moveCard" << "Undo Move Card";
        QTest::newRow("card resized by its keys") << "resizeCard" << "Undo Resize Card";
        QTest::newRow("card recoloured") << "recolourCard" << "Undo Change Card Colour";
        QTest::newRow("card brought forward") << "bringForward" << "Undo Bring Card Forward";
        QTest::newRow("card deleted") << "deleteCard" << "Undo Delete Card";
        QTest::newRow("version restored") << "restore" << "Undo Restore Version";
    }
    void everyEditIsUndoneAndRedoneOnDisk() {
        QFETCH(QString, edit);
        QFETCH(QString, undoText);
        ScopeFixture f;
        UndoScreen t(f);
        DayPage before = t.stored();
        if (edit == "restore") {
            // A version to go back to: the page as it was before a backup import replaced it.
            DayPage imported = DayPage::empty(kDay);
            imported.notes = QStringLiteral("imported");
            // The import replaces the stored page and leaves the replaced one behind as the single
            // version that the history sheet lists later.
            waitForTask(t.scope.notebookData().importBackup(DayExportData{1, {imported}}.toJsonText()));
            waitForTask(t.day.changeDay(kDay));
            t.settle();
            // The starting point is now the imported page: undoing the restore has to lead back to
            // "imported", not to the page the screen was built with.
            before = t.stored();
            QCOMPARE(before.notes, QStringLiteral("imported"));
        }
        // Loading a day, and importing a backup, must not count as steps; otherwise the last check
        // of this test, that one undo empties the history, would mean nothing.
        QVERIFY(!t.undo.canUndo());
        QVERIFY(!t.screen->undoAction()->isEnabled());

        if (edit == "notes") {
            t.notes()->setFocus();
            // With the cursor at the end the typed character gives "first line!", an insertion at
            // a known place.
            t.notes()->moveCursor(QTextCursor::End);
            QTest::keyClicks(t.notes(), QStringLiteral("!"));
        } else if (edit == "addTodo") {
            t.todos()->addField()->setFocus();
            QTest::keyClicks(t.todos()->addField(), QStringLiteral("Bread"));
            QTest::keyClick(t.todos()->addField(), Qt::Key_Return);
        } else if (edit == "tickTodo") {
            QTest::mouseClick(t.todos()->rows().first()->checkbox(), Qt::LeftButton);
        } else if (edit == "editTodo") {
            waitForTask(t.day.updateTodoText(QStringLiteral("t1"), QStringLiteral("Oat milk")));
        } else if (edit == "deleteTodo") {
            waitForTask(t.day.deleteTodo(QStringLiteral("t1")));
        } else if (edit == "reorderTodos") {
            // Reordering needs a second to-do, and adding one is a step of its own. The add is
            // left to finish before the stack is cleared, so its step cannot arrive afterwards,
            // and the starting page is read again because it now holds Milk and Eggs.
            waitForTask(t.day.addTodo(QStringLiteral("Eggs"), CategoryType::private_));
            t.settle();
            t.undo.shownStack().clear();
            before = t.stored();
            QTRY_COMPARE(t.todos()->rows().size(), 2);
            StrikeThroughText* text = t.todos()->rows().first()->textView();
            text->setFocus();
            // Alt+Down moves the focused first row one place down: Milk, Eggs becomes Eggs, Milk.
            QTest::keyClick(text, Qt::Key_Down, Qt::AltModifier);
            QTRY_COMPARE(todoTexts(t.day.state().currentDay), QStringList({"Eggs", "Milk"}));
        } else if (edit == "addCard") {
            waitForTask(t.day.addTimelineEntry(card(QStringLiteral("c3"), QStringLiteral("Gym"), 0, 36)));
        } else if (edit == "editCard") {
            // A copy, so the page on show stays as it was until updateTimelineEntry compares and
            // stores the changed card under the same id.
            TimelineEntry changed = *t.shownCard(QStringLiteral("c1"));
            changed.title = QStringLiteral("Standup (moved online)");
            waitForTask(t.day.updateTimelineEntry(changed));
        } else if (edit == "moveCard" || edit == "resizeCard") {
            t.canvas()->setFocus();
            t.canvas()->setSelectedId(QStringLiteral("c2"));
            // The canvas applies the arrow keys to the selected card, so focus and selection are
            // both set first. Plain Down moves the card and Shift+Down resizes it, and the two
            // must give differently named steps.
            QTest::keyClick(t.canvas(), Qt::Key_Down, edit == "resizeCard" ? Qt::ShiftModifier : Qt::NoModifier);
        } else if (edit == "recolourCard") {
            TimelineEntry changed = *t.shownCard(QStringLiteral("c1"));
            changed.color = QStringLiteral("#FFCDD2");
            waitForTask(t.day.updateTimelineEntry(changed));
        } else if (edit == "bringForward") {
            waitForTask(t.day.bringCardToFront(QStringLiteral("c1")));
        } else if (edit == "deleteCard") {
            waitForTask(t.day.deleteTimelineEntry(QStringLiteral("c1")));
        } else if (edit == "restore") {
            // Ctrl+H, the version, its restore button.
            t.keys(Qt::Key_H);
            BottomSheet* sheet = nullptr;
            // The sheet opens some time after the key press. The assignment inside the macro is
            // evaluated again at each try, so the pointer is set as soon as a sheet is found.
            QTRY_VERIFY((sheet = BottomSheet::openSheet(t.screen.get())));
            auto* history = qobject_cast<PageHistoryView*>(sheet->content());
            QVERIFY(history);
            QTRY_VERIFY(history->isLoaded());
            QCOMPARE(history->rows().size(), 1);
            QTest::mouseClick(history->rows().first(), Qt::LeftButton);
            QTRY_VERIFY(history->shownVersion());
            QTest::mouseClick(history->restoreButton(), Qt::LeftButton);
            QTRY_VERIFY(!BottomSheet::openSheet(t.screen.get()));
            // The sheet closing does not show that the page was replaced, so the restored text is
            // waited for separately.
            QTRY_COMPARE(t.day.state().currentDay.notes, QStringLiteral("first line"));
        }
        // The step can be recorded a little after the edit itself returns, hence the wait instead
        // of a plain check.
        QTRY_VERIFY(t.undo.canUndo());
        // Typed notes can still be waiting to be written. They are pushed out here so that the
        // page read next already holds the typed character.
        waitForTask(t.day.flushPendingNotes());
        const DayPage after = t.stored();
        // Guards the rest of the test: if the edit had changed nothing, before and after would be
        // equal and the comparisons below would pass without undo doing any work.
        QVERIFY(!sameContent(after, before));
        QVERIFY(t.screen->undoAction()->isEnabled());
        // The action's text carries its shortcuts behind a tab character, so only the part before
        // the tab is compared.
        QCOMPARE(t.screen->undoAction()->text().section(u'\t', 0, 0), undoText);
        QCOMPARE(t.screen->undoAction()->toolTip(), undoText + QStringLiteral(" (Ctrl+Z)"));

        t.pressUndo();
        // The page on show is checked without waiting, so undo has to change it at once; the store
        // and the queue are given time to follow. The queue matters because a page undone only in
        // the store would leave the edited one waiting there.
        QVERIFY(sameContent(t.day.state().currentDay, before));
        QVERIFY(sameContent(t.stored(), before));
        QVERIFY(t.queued() && sameContent(*t.queued(), before));
        QVERIFY(t.screen->redoAction()->isEnabled());
        QCOMPARE(t.screen->redoAction()->text().section(u'\t', 0, 0), QString(undoText).replace("Undo", "Redo"));

        t.pressRedo();
        QVERIFY(sameContent(t.stored(), after));
        QVERIFY(t.queued() && sameContent(*t.queued(), after));
        // Undoing and redoing made no steps of their own.
        t.keys(Qt::Key_Y);  // nothing left to redo
        QVERIFY(sameContent(t.stored(), after));
        // A single undo has to reach the starting page and leave nothing to take back. A second
        // step made by the edit, by undo or by redo would show up here.
        t.pressUndo();
        QVERIFY(sameContent(t.stored(), before));
        QVERIFY(!t.undo.canUndo());
    }

    // Typing "hello world" in the notes is two steps, a word each, and Ctrl+Z in the field takes
    // the page's steps back (the field keeps no history of its own).
    void typingIsUndoneAWordAtATime() {
        ScopeFixture f;
        // The notes start empty, so the typed words are the only steps and the second undo has to
        // end at an empty text.
        UndoScreen t(f, {DayPage::empty(kDay)});
        t.notes()->setFocus();
        QTRY_VERIFY(t.notes()->hasFocus());
        QTest::keyClicks(t.notes(), QStringLiteral("hello world"));
        QCOMPARE(t.day.state().currentDay.notes, QStringLiteral("hello world"));
        // If the field kept its own history, it would answer Ctrl+Z itself and the page's step
        // would stay on the stack, leaving the two out of agreement.
        QVERIFY(!t.notes()->document()->isUndoAvailable());

        QTest::keyClick(t.notes(), Qt::Key_Z, Qt::ControlModifier);
        // The space belongs to the word before it, so "hello world" splits into "hello " and
        // "world", and the first undo removes only the second part.
        QCOMPARE(t.notes()->text(), QStringLiteral("hello "));
        QCOMPARE(t.stored().notes, QStringLiteral("hello "));
        // Typing goes on where the word was taken back.
        QCOMPARE(t.notes()->textCursor().position(), 6);
        QTest::keyClick(t.notes(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(t.stored().notes, QString());
        QVERIFY(!t.undo.canUndo());
        // Both redo shortcuts are tried, one on each step: Ctrl+Y brings back "hello ",
        // Ctrl+Shift+Z brings back "world".
        QTest::keyClick(t.notes(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(t.stored().notes, QStringLiteral("hello "));
        QTest::keyClick(t.notes(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(t.notes()->text(), QStringLiteral("hello world"));
        QCOMPARE(t.stored().notes, QStringLiteral("hello world"));

        // Backspaces in a row are one step too.
        for (int i = 0; i < 5; ++i) QTest::keyClick(t.notes(), Qt::Key_Backspace);
        // Five backspaces take "hello world" from 11 characters to the 6 of "hello ". One undo
        // then has to return all five letters, not just the last one removed.
        QCOMPARE(t.day.state().currentDay.notes, QStringLiteral("hello "));
        QTest::keyClick(t.notes(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(t.stored().notes, QStringLiteral("hello world"));
    }

    // A card dragged with the pointer is one step: its new place and size, and its coming to the
    // front when it was picked up.
    void aDragIsOneStep_data() {
        // The two ways a drag can begin: on a card that is already selected, or by holding the
        // button on one that is not.
        QTest::addColumn<bool>("longPress");
        QTest::newRow("selected card dragged by its body") << false;
        QTest::newRow("card picked up by holding the button") << true;
    }
    void aDragIsOneStep() {
        QFETCH(bool, longPress);
        ScopeFixture f;
        UndoScreen t(f);
        const DayPage start = t.stored();
        TimelineCanvas* canvas = t.canvas();
        if (!longPress) canvas->setSelectedId(QStringLiteral("c1"));
        const TimelineGeometry g = canvas->geometry();
        const TimelineEntry& c1 = *t.shownCard(QStringLiteral("c1"));
        // The grid cells are turned into widget coordinates by the canvas's own geometry, so the
        // press lands in the middle of the card whatever the layout. The card is read only before
        // the press, while the reference to it still holds.
        const QPointF from = g.cardRect(GridPlacement{c1.gridX, c1.gridY, c1.gridWidth, c1.gridHeight}).center();
        const qreal row = TimelineGeometry::kRowHeight;
        QTest::mousePress(canvas, Qt::LeftButton, {}, from.toPoint());
        // An unselected card follows the pointer only after it has been lifted. Moving before that
        // would not be a drag of the card.
        if (longPress) QTRY_VERIFY(canvas->isLifted(QStringLiteral("c1")));
        for (int step = 1; step <= 6; ++step) {
            // The event is built by hand so that it reports the left button as held down, as a
            // move during a drag does. The six moves go one row at a time, from row 18 to row 24.
            QMouseEvent move(QEvent::MouseMove, from + QPointF(0, step * row), canvas->mapToGlobal(from + QPointF(0, step * row)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(canvas, &move);
        }
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, (from + QPointF(0, 6 * row)).toPoint());
        QTRY_COMPARE(t.shownCard(QStringLiteral("c1"))->gridY, 24);
        const DayPage dragged = t.stored();
        // Picking the card up also brought it to the front, so the drag changed two things, place
        // and order. The single undo below has to take back both.
        QCOMPARE(cardIds(dragged), QStringList({"c2", "c1"}));  // on top
        QCOMPARE(t.screen->undoAction()->text().section(u'\t', 0, 0), QStringLiteral("Undo Move Card"));

        t.pressUndo();
        QVERIFY(sameContent(t.stored(), start));
        QVERIFY(!t.undo.canUndo());
        t.pressRedo();
        QVERIFY(sameContent(t.stored(), dragged));
    }

    // Each day of each notebook keeps its steps while other days and notebooks are shown and
    // edited.
    void eachDayAndNotebookKeepsItsSteps() {
        // The start pages are saved in the notebook shown first, so notebook b begins without a
        // page for these days.
        ScopeFixture f({ScopeFixture::localNotebook(QStringLiteral("a"), QStringLiteral("db_a")),
                        ScopeFixture::localNotebook(QStringLiteral("b"), QStringLiteral("db_b"))});
        const QString next = addDaysToKey(kDay, 1);
        UndoScreen t(f, {startPage(), startPage(next)});
        waitForTask(t.day.addTodo(QStringLiteral("Tuesday's"), CategoryType::private_));
        t.keys(Qt::Key_Right, Qt::AltModifier);
        // The date and the loading flag are both waited for: the new date can be on show while its
        // page is still being read, and an edit made then would start from the wrong page.
        QTRY_COMPARE(t.day.state().currentDay.date, next);
        QTRY_VERIFY(!t.day.state().isLoading);
        QVERIFY(!t.undo.canUndo());
        QVERIFY(!t.screen->undoAction()->isEnabled());
        waitForTask(t.day.addTodo(QStringLiteral("Wednesday's"), CategoryType::private_));

        // Only Wednesday's own step is taken back. Tuesday's to-do has to stay in the store,
        // although its step is also waiting to be undone.
        t.pressUndo();
        QCOMPARE(todoTexts(t.stored(next)), QStringList({"Milk"}));
        QCOMPARE(todoTexts(t.stored(kDay)), QStringList({"Milk", "Tuesday's"}));
        t.keys(Qt::Key_Left, Qt::AltModifier);
        QTRY_COMPARE(t.day.state().currentDay.date, kDay);
        QTRY_VERIFY(t.screen->undoAction()->isEnabled());
        QCOMPARE(t.screen->undoAction()->text().section(u'\t', 0, 0), QStringLiteral("Undo Add To-Do"));
        t.pressUndo();
        QCOMPARE(todoTexts(t.stored(kDay)), QStringList({"Milk"}));
        // Wednesday's step is still there to be redone.
        t.keys(Qt::Key_Right, Qt::AltModifier);
        QTRY_COMPARE(t.day.state().currentDay.date, next);
        QTRY_VERIFY(t.undo.canRedo());
        t.pressRedo();
        QCOMPARE(todoTexts(t.stored(next)), QStringList({"Milk", "Wednesday's"}));

        // The same day in another notebook has steps of its own.
        const auto showNotebook = [&](const QString& id, const QString& dbName) {
            waitForTask(t.day.switchNotebook(id));
            // The end of the switch task is not enough: the page must be loaded and the store in
            // use must be the one asked for. The result is returned for the caller to verify,
            // because a failing QVERIFY inside the lambda would leave only the lambda.
            return QTest::qWaitFor([&] {
                return !t.day.state().isLoading && t.scope.notebookData().currentStoreName() == dbName;
            });
        };
        QVERIFY(showNotebook(QStringLiteral("b"), QStringLiteral("db_b")));
        QCOMPARE(t.day.state().currentDay.date, next);
        QVERIFY(!t.undo.canUndo());
        waitForTask(t.day.addTodo(QStringLiteral("In b"), CategoryType::private_));
        QVERIFY(showNotebook(QStringLiteral("a"), QStringLiteral("db_a")));
        QTRY_VERIFY(t.undo.canUndo());
        // Takes back "Wednesday's", which was redone before the switch. The edit made in b in
        // between must neither be undone here nor have emptied this stack.
        t.pressUndo();
        QCOMPARE(todoTexts(t.stored(next)), QStringList({"Milk"}));
        QVERIFY(showNotebook(QStringLiteral("b"), QStringLiteral("db_b")));
        QCOMPARE(todoTexts(t.stored(next)), QStringList({"In b"}));
        t.pressUndo();
        // Notebook b had no page for this day, so with its one to-do taken back the list is empty.
        QCOMPARE(todoTexts(t.stored(next)), QStringList());
    }

    // Notes another computer wrote, merged in after a to-do was added: undoing the to-do keeps
    // them, and redoing it keeps them too.
    void undoKeepsAChangeMergedInSince() {
        ScopeFixture f;
        UndoScreen t(f);
        waitForTask(t.day.addTodo(QStringLiteral("Bread"), CategoryType::private_));
        t.settle();
        // The page as it stands with Bread added. The other computer's page is made from a copy of
        // it, so the two differ only in the notes and in the card c9.
        const DayPage queued = t.day.state().currentDay;
        DayPage theirs = queued;
        theirs.notes = QStringLiteral("first line\nfrom the other computer");
        theirs.timelineEntries.push_back(card(QStringLiteral("c9"), QStringLiteral("Theirs"), 4, 30));
        waitForTask(t.scope.database().saveDayCache(theirs));
        // Hands the editor the page it had and the page that came out of the merge, the way a
        // finished sync would. The merged page is in the store already, so screen and store agree
        // before the undo.
        waitForTask(t.day.editor().takeMergedPage(kDay, queued, theirs, QStringLiteral("---")));
        QCOMPARE(t.day.state().currentDay.notes, theirs.notes);

        // Shows that undo takes back a change and does not put a whole old page in place. If it
        // did, the notes would be "first line" again and c9 would be gone, both of them lost work
        // from the other computer.
        t.pressUndo();
        DayPage undone = t.stored();
        QCOMPARE(todoTexts(undone), QStringList({"Milk"}));
        QCOMPARE(undone.notes, theirs.notes);
        QCOMPARE(cardIds(undone), QStringList({"c1", "c2", "c9"}));
        // Redo is held to the same rule: it adds Bread to the page as it is now, with the merged
        // notes and card still there.
        t.pressRedo();
        const DayPage redone = t.stored();
        QCOMPARE(todoTexts(redone), QStringList({"Milk", "Bread"}));
        QCOMPARE(redone.notes, theirs.notes);
        QCOMPARE(cardIds(redone), QStringList({"c1", "c2", "c9"}));
    }

    // A deletion says so in a short bar whose Undo brings the item back, in both languages.
    void theDeletionBarUndoesIt_data() {
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("action");
        // Each language has its own quotation marks and word order around the item's title, so the
        // whole sentence is compared.
        QTest::newRow("to-do, English") << false << "todo" << QStringLiteral("Deleted “Milk”") << "Undo";
        QTest::newRow("card, English") << false << "card" << QStringLiteral("Deleted “Standup”") << "Undo";
        QTest::newRow("to-do, Japanese") << true << "todo" << QStringLiteral("「Milk」を削除しました") << "元に戻す";
    }
    void theDeletionBarUndoesIt() {
        QFETCH(bool, japanese);
        QFETCH(QString, what);
        QFETCH(QString, text);
        QFETCH(QString, action);
        // Has to come before the fixture and the screen are built, because they take their
        // language from the default locale. The cleanup after the row sets the default again.
        if (japanese) QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
        ScopeFixture f;
        UndoScreen t(f);
        const DayPage before = t.stored();
        if (what == "todo") {
            waitForTask(t.day.deleteTodo(QStringLiteral("t1")));
        } else {
            waitForTask(t.day.deleteTimelineEntry(QStringLiteral("c1")));
        }
        // The bar has to be up as soon as the deletion has finished, so it is looked for once,
        // without waiting.
        MessageBar* bar = MessageBar::current(t.screen.get());
        QVERIFY(bar);
        QCOMPARE(bar->text(), text);
        QVERIFY(bar->actionButton());
        QCOMPARE(bar->actionButton()->text(), action);
        QVERIFY(!bar->isSticky());
        // The bar's button runs the same undo as the keys: the deleted item returns to its old
        // place with its old content, which the comparison with the whole starting page shows.
        QTest::mouseClick(bar->actionButton(), Qt::LeftButton);
        QVERIFY(sameContent(t.stored(), before));
        QTRY_VERIFY(!MessageBar::current(t.screen.get()));

        // Taken back by the keys instead: the bar goes, its Undo has nothing left to do.
        waitForTask(t.day.deleteTodo(QStringLiteral("t1")));
        QVERIFY(MessageBar::current(t.screen.get()));
        t.pressUndo();
        // A bar left standing would offer an undo that has been used already, and a click on it
        // could take back an earlier step instead.
        QTRY_VERIFY(!MessageBar::current(t.screen.get()));
        QVERIFY(sameContent(t.stored(), before));
    }

    // The page menu in the header names the steps and runs them from the keyboard.
    void thePageMenuUndoesAndRedoes() {
        ScopeFixture f;
        UndoScreen t(f);
        QWidget* button = t.screen->headerAction(DayScreen::HeaderAction::pageMenu);
        QVERIFY(button);
        QCOMPARE(button->accessibleName(), QStringLiteral("Page menu"));
        QVERIFY(button->focusPolicy() & Qt::TabFocus);
        waitForTask(t.day.toggleTodo(QStringLiteral("t1")));
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        QTRY_VERIFY(t.screen->pageMenu()->isVisible());
        // The undo action is already the active one when the menu opens, so Return runs it without
        // an arrow key.
        QCOMPARE(t.screen->pageMenu()->activeAction(), t.screen->undoAction());
        QTest::keyClick(t.screen->pageMenu(), Qt::Key_Return);
        QTRY_VERIFY(!t.screen->pageMenu()->isVisible());
        QVERIFY(!t.stored().todos.first().done);
        QVERIFY(!t.screen->undoAction()->isEnabled());
        // Here the whole text is compared, including the tab and both redo shortcuts behind it.
        QCOMPARE(t.screen->redoAction()->text(), QStringLiteral("Redo Mark To-Do Done\tCtrl+Shift+Z / Ctrl+Y"));
        t.screen->redoAction()->trigger();
        QVERIFY(t.stored().todos.first().done);
    }

    // A card dragged to another day in the week view is one step of both pages.
    // To-dos moved to another day leave one page and join another: one step takes back both.
    void toDosMovedToAnotherDayAreOneStep() {
        ScopeFixture f;
        // Ten days after the shown day, so the second page is one that the screen does not have
        // open.
        const QString other = QStringLiteral("2025-06-20");
        DayPage otherPage = DayPage::empty(other);
        otherPage.todos = {TodoItem{.id = QStringLiteral("o1"), .text = QStringLiteral("Call")}};
        UndoScreen t(f, {startPage(), otherPage});
        // The result is the number of to-dos moved. Milk goes to the end of the other list, behind
        // Call.
        QCOMPARE(waitForTask(t.day.moveTodosToDay({QStringLiteral("t1")}, other)), 1);
        QCOMPARE(todoTexts(t.stored()), QStringList());
        QCOMPARE(todoTexts(t.stored(other)), QStringList({"Call", "Milk"}));
        QTRY_VERIFY(t.undo.canUndo());
        QCOMPARE(t.screen->undoAction()->text().section(u'\t', 0, 0), QStringLiteral("Undo Move To-Dos to Another Day"));

        t.pressUndo();
        QCOMPARE(todoTexts(t.stored()), QStringList({"Milk"}));
        QCOMPARE(todoTexts(t.stored(other)), QStringList({"Call"}));
        // Both pages were changed by the undo, so both must be queued again; with only one queued,
        // Milk could end up on both days or on neither elsewhere.
        QVERIFY(t.queued() && t.queued(other));
        QCOMPARE(todoTexts(*t.queued(other)), QStringList({"Call"}));
        // Nothing is left after one undo: the removal from one page and the addition to the other
        // were recorded together.
        QVERIFY(!t.undo.canUndo());

        t.pressRedo();
        QCOMPARE(todoTexts(t.stored()), QStringList());
        QCOMPARE(todoTexts(t.stored(other)), QStringList({"Call", "Milk"}));
    }

    void aCardMovedToAnotherDayInTheWeekIsOneStep() {
        ScopeFixture f;
        const QString thursday = QStringLiteral("2025-06-12");
        const QString saturday = QStringLiteral("2025-06-14");
        DayPage withCard = DayPage::empty(thursday);
        withCard.timelineEntries = {card(QStringLiteral("h1"), QStringLiteral("Dentist"), 1, 30)};
        UndoScreen t(f, {startPage(), withCard});
        t.keys(Qt::Key_2);
        QTRY_VERIFY(t.screen->weekMode()->isWeek());
        WeekView& view = *t.screen->weekMode()->view();
        WeekCard* dentist = nullptr;
        // The week is filled some time after the switch, so the search is run again until it finds
        // a card. Hidden cards are passed over because the grid may hold cards it is not showing.
        QTRY_VERIFY((dentist = [&]() -> WeekCard* {
            for (WeekCard* c : view.grid()->cards()) {
                if (c->isVisible() && c->dayKey() == thursday) return c;
            }
            return nullptr;
        }()));
        const WeekGrid* grid = view.grid();
        const QPoint from = dentist->rect().center();
        // Two columns to the right, from Thursday to Saturday, and four rows down. The move
        // changes the day and the time together, so the undo has both to put back.
        const QPoint offset(grid->dayColumn(5).left() - grid->dayColumn(3).left(), 4 * WeekGrid::kRowHeight);
        QTest::mousePress(dentist, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(from + offset), dentist->mapToGlobal(QPointF(from + offset)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dentist, &move);
        QTest::mouseRelease(dentist, Qt::LeftButton, {}, from + offset);
        // The store is read afresh at each try, since moving the card between two pages goes on
        // after the button is released.
        QTRY_VERIFY(t.stored(thursday).timelineEntries.isEmpty());
        QCOMPARE(cardIds(t.stored(saturday)), QStringList({"h1"}));
        QTRY_VERIFY(t.undo.canUndo());
        QCOMPARE(t.screen->undoAction()->text().section(u'\t', 0, 0), QStringLiteral("Undo Move Card"));

        t.pressUndo();
        QCOMPARE(cardIds(t.stored(thursday)), QStringList({"h1"}));
        // The card has to return to its old row 30 as well as to its old day; the drag had carried
        // it four rows down.
        QCOMPARE(t.stored(thursday).timelineEntries.first().gridY, 30);
        QVERIFY(t.stored(saturday).timelineEntries.isEmpty());
        // Both days were written by the undo and both have to be in the queue, not just the one
        // the card returned to.
        QVERIFY(t.queued(thursday) && t.queued(saturday));
        QVERIFY(!t.undo.canUndo());
        // The week shows the card back on its day.
        QTRY_VERIFY([&] {
            for (WeekCard* c : view.grid()->cards()) {
                if (c->isVisible() && c->dayKey() == thursday) return true;
            }
            return false;
        }());
        t.pressRedo();
        QVERIFY(t.stored(thursday).timelineEntries.isEmpty());
        QCOMPARE(cardIds(t.stored(saturday)), QStringList({"h1"}));
    }
};

QTEST_MAIN(TestDayUndo)
#include "test_day_undo.moc"
