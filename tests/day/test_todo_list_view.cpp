#include "day/squircle_checkbox.h"
#include "day/strike_through_text.h"
#include "day/todo_edit_dialog.h"
#include "day/todo_list_view.h"
#include "day/todo_row.h"
#include "kit/confirm_dialog.h"
#include "kit/pill.h"
#include "l10n/app_strings.h"
#include "l10n/journal_colors.h"
#include "providers/day_notifier.h"
#include "providers/provider_scope.h"
#include "providers/settings_notifier.h"
#include "scope_fixture.h"
#include "services/store/database_service.h"
#include "services/tasks/task_wait.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// Keeps the order of the page, so comparing with this list checks the order and the number of
// items as well as their texts.
QStringList texts(const DayNotifier& day) {
    QStringList out;
    for (const TodoItem& item : day.state().currentDay.todos) out << item.text;
    return out;
}

// The open dialog of a type, once it has appeared.
template <typename Dialog>
Dialog* openDialog() {
    // A closed dialog can stay among the top-level widgets until it is deleted, hence the test for
    // visibility. Null means none is open yet, which lets callers poll this function inside
    // QTRY_VERIFY.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<Dialog*>(w); d && d->isVisible()) return d;
    }
    return nullptr;
}

// Japanese text arrives through the input method.
void commitText(QWidget* field, const QString& text) {
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack
    // and the field's text can be read right after the call.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(field, &commit);
}

// Drags from 10 pixels inside the right edge of the text, at half its height. The distance is how
// far the pointer travels to the left in the window.
void dragLeft(TodoRow* row, int distance) {
    QWidget* target = row->textView();
    const QPoint start(target->width() - 10, target->height() / 2);
    QTest::mousePress(target, Qt::LeftButton, {}, start);
    // Positions are the text's own; the row (and the text with it) follows the pointer.
    QTest::mouseMove(target, start - QPoint(20, 0));
    // For a distance of 400 this is 380 left of the start in the text's own coordinates; the text
    // has already moved 20 with the first step, which makes 400 in the window.
    QTest::mouseMove(target, start - QPoint(distance - 20, 0));
    // The text has followed the pointer by now, so the pointer is again over the spot where it was
    // pressed.
    QTest::mouseRelease(target, Qt::LeftButton, {}, start);
}

// Shows the list at a fixed size and waits until it is exposed, so that rows have their geometry
// before mouse events are aimed at them. Tests declare it after the fixture, so the view is
// destroyed before the scope it uses.
struct TodoWindow {
    explicit TodoWindow(ProviderScope& scope) {
        view = std::make_unique<TodoListView>(scope);
        view->resize(700, 500);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }
    std::unique_ptr<TodoListView> view;
    // Looks the row up afresh on each call, because rows come and go with the items. An index out
    // of range gives null, so wait for the row count before using a new row.
    TodoRow* row(int i) const { return view->rows().value(i); }
};

}  // namespace

// The to-do list through the real day controller and store: adding, ticking,
// recategorising, editing, deleting by swipe, protection, locked items and the limit.
class TestTodoListView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void addsTrimmedTextsInTheDefaultCategory() {
        ScopeFixture f;
        DayNotifier& day = f.bootedDay();
        // Awaited before the window exists, so the new item's category cannot depend on when the
        // setting arrives.
        waitForTask(f.scope().settings().setDefaultCategory(CategoryType::business));
        TodoWindow w(f.scope());
        QLineEdit* field = w.view->addField();
        QCOMPARE(field->accessibleName(), AppStrings::of().addTodoHint());
        field->setFocus();
        commitText(field, QStringLiteral("  牛乳を買う  "));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(texts(day), QStringList{QStringLiteral("牛乳を買う")});
        QCOMPARE(day.state().currentDay.todos.first().category, CategoryType::business);
        QVERIFY(field->text().isEmpty());
        QTRY_COMPARE(w.view->rows().size(), 1);

        QTest::keyClicks(field, QStringLiteral("   "));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(field->text(), QStringLiteral("   "));  // only spaces: nothing added, kept
        QCOMPARE(day.state().currentDay.todos.size(), 1);

        field->clear();
        QTest::keyClicks(field, QStringLiteral("second"));
        // The Enter key of the number pad is a different key code from Return and has to add the
        // item as well.
        QTest::keyClick(field, Qt::Key_Enter);
        QTRY_COMPARE(texts(day), (QStringList{QStringLiteral("牛乳を買う"), QStringLiteral("second")}));
        QTRY_COMPARE(w.row(1)->item().text, QStringLiteral("second"));
    }

    void theLimitOf150WithCounterAndInputMethod() {
        ScopeFixture f;
        f.bootedDay();
        TodoWindow w(f.scope());
        QLineEdit* field = w.view->addField();
        field->setFocus();
        QTest::keyClicks(field, QString(134, u'x'));
        // One character below the point where the counter appears: with 134 typed it is hidden,
        // and the 135th brings it up with 150 - 135 = 15 left.
        QVERIFY(w.view->counter()->isHidden());
        QTest::keyClick(field, Qt::Key_Y);
        QCOMPARE(w.view->counter()->text(), QStringLiteral("残り15文字"));
        QTest::keyClicks(field, QString(20, u'z'));
        // Of the 20 further characters only 15 fit after the 135 already there; the rest are
        // dropped.
        QCOMPARE(field->text().size(), 150);
        QCOMPARE(w.view->counter()->text(), QStringLiteral("上限（150文字）です"));

        field->setText(QString(148, u'x'));
        QInputMethodEvent compose(QStringLiteral("にほんご"), {});
        QCoreApplication::sendEvent(field, &compose);
        QCOMPARE(field->text().size(), 148);  // the composition is not counted yet
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("日本語"));
        QCoreApplication::sendEvent(field, &commit);
        // Three characters are committed but 148 + 3 would be 151, so the first two are kept and
        // the third is cut.
        QCOMPARE(field->text(), QString(148, u'x') + QStringLiteral("日本"));

        // A character outside the Basic Multilingual Plane (two UTF-16 units) is one character,
        // for the limit as for the counter.
        const QString kanji = QStringLiteral("𠮷");
        field->clear();
        commitText(field, kanji.repeated(149));
        // 149 characters here are 298 UTF-16 units. Counting units would have cut the text at 75
        // characters.
        QCOMPARE(w.view->counter()->text(), QStringLiteral("残り1文字"));
        commitText(field, QStringLiteral("😀"));
        // The emoji takes two units but only the one place that was left, so it goes in whole; the
        // x after it finds no room.
        QCOMPARE(field->text(), kanji.repeated(149) + QStringLiteral("😀"));
        QCOMPARE(w.view->counter()->text(), QStringLiteral("上限（150文字）です"));
        commitText(field, QStringLiteral("x"));
        QCOMPARE(field->text(), kanji.repeated(149) + QStringLiteral("😀"));
        // Pasted text is cut to what fits; the text after the cursor stays.
        field->setText(QStringLiteral("ab"));
        field->setCursorPosition(1);
        field->insert(kanji.repeated(200));
        // "a" and "b" use two of the 150 places, so 148 of the 200 inserted characters fit between
        // them.
        QCOMPARE(field->text(), QStringLiteral("a") + kanji.repeated(148) + QStringLiteral("b"));
        // The cursor position is still counted in UTF-16 units: 1 for the "a" and 2 for each of
        // the 148 characters, which is 297.
        QCOMPARE(field->cursorPosition(), 1 + 2 * 148);
    }

    void tickKeepsThePlaceAndAnimatesTheLine() {
        ScopeFixture f;
        DayNotifier& day = f.bootedDay();
        waitForTask(day.addTodo(QStringLiteral("one"), CategoryType::private_));
        waitForTask(day.addTodo(QStringLiteral("two"), CategoryType::private_));
        TodoWindow w(f.scope());
        // Kept to compare the pointer later: rebuilding the row on a tick would lose its running
        // animation and its focus.
        TodoRow* first = w.row(0);
        QTest::mouseClick(first->checkbox(), Qt::LeftButton);
        QTRY_VERIFY(day.state().currentDay.todos.at(0).done);
        // A done item stays where it was; it is not moved to the end of the list.
        QCOMPARE(texts(day), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
        QCOMPARE(w.row(0), first);  // the same row, updated in place
        QVERIFY(first->checkbox()->isChecked());
        // The line grows over time, so its end value is polled, as is the fading of the text from
        // 0.92 to 0.42.
        QTRY_COMPARE(first->textView()->lineFraction(), 1.0);
        QTRY_COMPARE(first->textView()->textOpacity(), 0.42);
        // Space on the focused text unticks it.
        first->textView()->setFocus();
        QTest::keyClick(first->textView(), Qt::Key_Space);
        QTRY_VERIFY(!day.state().currentDay.todos.at(0).done);
        // A fuzzy comparison with 0.0 leaves no tolerance, so the line has to finish at exactly 0.
        QTRY_COMPARE(first->textView()->lineFraction(), 0.0);
        QTRY_COMPARE(first->textView()->textOpacity(), 0.92);
    }

    // What a screen reader does: the add mark adds what was typed, the text reads as a label,
    // and the check box's toggle action ticks through the controller, not only on screen.
    void screenReaderAddsReadsAndTicks() {
        ScopeFixture f;
        DayNotifier& day = f.bootedDay();
        TodoWindow w(f.scope());
        QAction* add = w.view->addAction();
        QCOMPARE(add->toolTip(), AppStrings::of().addTodoHint());
        w.view->addField()->setText(QStringLiteral(" milk "));
        // The action takes the same path as the Return key: the text is trimmed and the field
        // emptied.
        add->trigger();
        QTRY_COMPARE(texts(day), QStringList{QStringLiteral("milk")});
        QVERIFY(w.view->addField()->text().isEmpty());
        QTRY_COMPARE(w.view->rows().size(), 1);

        TodoRow* row = w.row(0);
        // Qt caches this interface and owns it, so it is not deleted here. It remains usable
        // through the ticks below because the row is updated in place.
        QAccessibleInterface* text = QAccessible::queryAccessibleInterface(row->textView());
        QCOMPARE(text->role(), QAccessible::StaticText);
        QCOMPARE(text->text(QAccessible::Name), QStringLiteral("milk"));
        // Edit and delete are offered on the text (as on its context menu), each asking first.
        const AppStrings t = AppStrings::of();
        // Only the first two names are compared, as other actions may follow them.
        QCOMPARE(text->actionInterface()->actionNames().mid(0, 2), (QStringList{t.editTodoTitle(), t.deleteTodoAction()}));
        // The dialog must open without blocking; otherwise doAction would not return and the next
        // line could not find and reject it.
        text->actionInterface()->doAction(t.editTodoTitle());
        QTRY_VERIFY(openDialog<TodoEditDialog>());
        openDialog<TodoEditDialog>()->reject();
        text->actionInterface()->doAction(t.deleteTodoAction());
        QTRY_VERIFY(openDialog<ConfirmDialog>());
        openDialog<ConfirmDialog>()->reject();
        QTRY_VERIFY(!openDialog<ConfirmDialog>());

        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(row->checkbox());
        QCOMPARE(box->role(), QAccessible::CheckBox);
        QCOMPARE(box->text(QAccessible::Name), QStringLiteral("milk"));
        // The same toggle action is run twice, first to tick and then to untick.
        for (const bool done : {true, false}) {
            box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            QTRY_COMPARE(day.state().currentDay.todos.at(0).done, done);
            // The checked state is a one-bit field of an unsigned integer; the cast gives both
            // sides of the comparison the same type.
            QTRY_COMPARE(bool(box->state().checked), done);
            QCOMPARE(text->actionInterface()->actionNames().contains(t.editTodoTitle()), !done);  // like a long press
        }
        QCOMPARE(texts(day), QStringList{QStringLiteral("milk")});
    }

    void textTakesAtMostTwoLinesAndFollowsItsText() {
        StrikeThroughText text;
        text.setText(QStringLiteral("short"));
        // The height of a single line, used below as the measure for the other texts.
        const int one = text.heightForWidth(200);
        QVERIFY(one > 0);
        // 200 characters, far too many for one line at a width of 200 but few enough for one at
        // 4000.
        const QString words = QStringLiteral("word ").repeated(40);
        text.setText(words);
        const int two = text.heightForWidth(200);
        QVERIFY(two > one);
        QCOMPARE(text.heightForWidth(4000), one);  // wide enough for all of it
        text.setText(words.repeated(3));  // longer still: the second line ends in an ellipsis
        // 600 characters take no more height than 200 did, so a long to-do cannot stretch its row.
        QCOMPARE(text.heightForWidth(200), two);
        text.setText(QStringLiteral("short again"));
        // The height has to shrink again with the new text; a value remembered from the longer one
        // would fail here.
        QCOMPARE(text.heightForWidth(200), one);
    }

    void doneItemDrawsItsLineOnFirstDisplay() {
        ScopeFixture f;
        DayNotifier& day = f.bootedDay();
        waitForTask(day.addTodo(QStringLiteral("done already"), CategoryType::private_));
        // Ticked before the window exists, so the row meets the item for the first time when it is
        // already done.
        waitForTask(day.toggleTodo(day.state().currentDay.todos.first().id));
        TodoWindow w(f.scope());
        // Read right after the window appears: the line is still being drawn, so even an item that
        // was done earlier gets the animation.
        QVERIFY(w.row(0)->textView()->lineFraction() < 1.0);
        QTRY_COMPARE(w.row(0)->textView()->lineFraction(), 1.0);
    }

    void chipSwitchesTheCategory() {
        ScopeFixture f;
        DayNotifier& day = f.bootedDay();
        waitForTask(day.addTodo(QStringLiteral("report"), CategoryType::private_));
        TodoWindow w(f.scope());
        Pill* chip = w.row(0)->categoryChip();
        QCOMPARE(chip->text(), AppStrings::of().personal());
        QCOMPARE(chip->toolTip(), AppStrings::of().toggleCategory());
        QTest::mouseClick(chip, Qt::LeftButton);
        // The controller's state changes first and the chip follows it, so the two are awaited in
        // that order.
        QTRY_COMPARE(day.state().currentDay.todos.first().category, CategoryType::business);
        QTRY_COMPARE(chip->text(), AppStrings::of().business());
        QCOMPARE(chip->foreground(), JournalColors::current().accentBlue);
    }

    // Each row gives the text put into the dialog, whether it is saved or cancelled, and the
    // item's text afterwards. Saving only spaces leaves the old text, so an edit cannot empty an
    // item.
    void editDialog_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("expected");
        QTest::newRow("changed, trimmed") << " new text " << true << "new text";
        QTest::newRow("unchanged") << "old" << true << "old";
        QTest::newRow("only spaces") << "   " << true << "old";
        QTest::newRow("cancelled") << "other" << false << "old";
    }
    void editDialog() {
        QFETCH(QString, typed);
        QFETCH(bool, save);
        QFETCH(QString, expected);
        ScopeFixture f;
        DayNotifier& day = f.bootedDay();
        waitForTask(day.addTodo(QStringLiteral("old"), CategoryType::private_));
        TodoWindow w(f.scope());
        QTest::mouseDClick(w.row(0)->textView(), Qt::LeftButton);
        TodoEditDialog* dialog = nullptr;
        // Assigns on each attempt until a dialog is found. The inner parentheses show that the
        // assignment is meant and keep the expression one macro argument.
        QTRY_VERIFY((dialog = openDialog<TodoEditDialog>()));
        QCOMPARE(dialog->field()->text(), QStringLiteral("old"));
        // Position 3 is the end of "old", so typing continues the text.
        QCOMPARE(dialog->field()->cursorPosition(), 3);
        // 150 characters, not UTF-16 units.
        dialog->field()->clear();
        commitText(dialog->field(), QStringLiteral("😀").repeated(160));
        // 160 emoji are cut to 150, which is 300 UTF-16 units.
        QCOMPARE(dialog->field()->text(), QStringLiteral("😀").repeated(150));
        dialog->field()->setText(typed);
        if (save) QTest::keyClick(dialog->field(), Qt::Key_Return);
        else QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!openDialog<TodoEditDialog>());
        // In three of the four rows the text stays "old", so there is no change to poll for; the
        // wait gives a wrong edit time to show up.
        QTest::qWait(20);
        QCOMPARE(day.state().currentDay.todos.first().text, expected);
    }

    void longPressEditsButNotADoneItem() {
        ScopeFixture f;
        DayNotifier& day = f.bootedDay();
        waitForTask(day.addTodo(QStringLiteral("pressed"), CategoryType::private_));
        TodoWindow w(f.scope());
        // Pressed and held without a release: the event loop has to run, as it does while polling,
        // for the long press to be noticed.
        QTest::mousePress(w.row(0)->textView(), Qt::LeftButton);
        QTRY_VERIFY(openDialog<TodoEditDialog>());
        // Ends the held press, so that the double click further down starts from a clean state.
        QTest::mouseRelease(w.row(0)->textView(), Qt::LeftButton);
        openDialog<TodoEditDialog>()->reject();

        waitForTask(day.toggleTodo(day.state().currentDay.todos.first().id));
        // The double click and the F2 key are both tried on the done item before one wait that
        // covers them together.
        QTest::mouseDClick(w.row(0)->textView(), Qt::LeftButton);
        w.row(0)->textView()->setFocus();
        QTest::keyClick(w.row(0)->textView(), Qt::Key_F2);
        QTest::qWait(50);
        QVERIFY(!openDialog<TodoEditDialog>());
    }

    void swipeDeletesOnlyWhenConfirmed() {
        ScopeFixture f;
        DayNotifier& day = f.bootedDay();
        waitForTask(day.addTodo(QStringLiteral("keep"), CategoryType::private_));
        waitForTask(day.addTodo(QStringLiteral("remove"), CategoryType::private_));
        TodoWindow w(f.scope());

        // Refused: the row slides back and the item stays.
        dragLeft(w.row(0), 400);
        ConfirmDialog* ask = nullptr;
        QTRY_VERIFY((ask = openDialog<ConfirmDialog>()));
        // While the question is open the row stays pushed aside; it returns only after the answer.
        QVERIFY(w.row(0)->swipeOffset() > 0);
        QTest::mouseClick(ask->cancelButton(), Qt::LeftButton);
        QTRY_COMPARE(w.row(0)->swipeOffset(), 0.0);
        QCOMPARE(day.state().currentDay.todos.size(), 2);

        // A short drag does not ask.
        dragLeft(w.row(1), 60);
        QTest::qWait(50);
        QVERIFY(!openDialog<ConfirmDialog>());
        QTRY_COMPARE(w.row(1)->swipeOffset(), 0.0);

        // Confirmed with the red button.
        dragLeft(w.row(1), 400);
        QTRY_VERIFY((ask = openDialog<ConfirmDialog>()));
        QTest::mouseClick(ask->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(texts(day), QStringList{QStringLiteral("keep")});
        // Waits for the removed row to go, so that the keys below reach the remaining one.
        QTRY_COMPARE(w.view->rows().size(), 1);

        // The Delete key asks too; Esc says no.
        w.row(0)->textView()->setFocus();
        QTest::keyClick(w.row(0)->textView(), Qt::Key_Delete);
        QTRY_VERIFY((ask = openDialog<ConfirmDialog>()));
        QTest::keyClick(ask, Qt::Key_Escape);
        QTRY_VERIFY(!openDialog<ConfirmDialog>());
        // Escape counts as a refusal, just like the cancel button.
        QCOMPARE(day.state().currentDay.todos.size(), 1);
    }

    void protectedNotebookAndLockedItems() {
        NotebookProfile notebook = ScopeFixture::localNotebook(QStringLiteral("nb"), QStringLiteral("guarded"));
        notebook.isDeleteProtected = true;
        ScopeFixture f({notebook});
        DayNotifier& day = f.bootedDay();
        waitForTask(day.addTodo(QStringLiteral("stays"), CategoryType::private_));
        // A copy of the page with one more item. It also serves at the end as the record of what
        // the locked item looked like before anyone touched it.
        DayPage page = day.state().currentDay;
        page.todos.append(TodoItem{.id = QStringLiteral("locked"),
                                   .text = QStringLiteral("enc:v1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA")});
        // Written straight to the store, past the controller, which does not yet know of the new
        // item.
        waitForTask(f.scope().database().saveDayCache(page));
        // Going to another day and back makes the controller load the page again, this time with
        // the locked item.
        waitForTask(day.changeDate(DateTime::local(2031, 1, 1)));
        waitForTask(day.changeDate(dayKeyToDate(page.date)));
        QCOMPARE(day.state().currentDay.todos.size(), 2);
        TodoWindow w(f.scope());

        dragLeft(w.row(0), 400);
        QTest::qWait(50);
        QVERIFY(!openDialog<ConfirmDialog>());
        // Compared without polling: a protected row must be at rest after the short wait.
        QCOMPARE(w.row(0)->swipeOffset(), 0.0);
        // Ticking still works on a protected notebook.
        QTest::mouseClick(w.row(0)->checkbox(), Qt::LeftButton);
        QTRY_VERIFY(day.state().currentDay.todos.at(0).done);

        TodoRow* locked = w.row(1);
        QVERIFY(locked->isLocked());
        // The row shows a notice in place of the stored text, which cannot be read with this
        // notebook's key.
        QCOMPARE(locked->textView()->text(), AppStrings::of().protectedWithAnotherKey());
        // The next three clicks try to tick, recategorise and edit the locked item; the comparison
        // at the end shows whether any of them got through.
        QTest::mouseClick(locked->checkbox(), Qt::LeftButton);
        QTest::mouseClick(locked->categoryChip(), Qt::LeftButton);
        QTest::mouseDClick(locked->textView(), Qt::LeftButton);
        QVERIFY(!w.row(0)->deleteAction()->isVisible());  // protected: editing only
        // Editing is offered exactly when the row's item is not done. The tick above may not have
        // reached the row yet, so its own item is asked instead of expecting a fixed value.
        QVERIFY(w.row(0)->editAction()->isVisible() != w.row(0)->item().done);
        QVERIFY(!locked->editAction()->isVisible() && !locked->deleteAction()->isVisible());
        // The accessibility action does not pass through mouse handling, so the lock has to hold
        // on this path too.
        QAccessible::queryAccessibleInterface(locked->checkbox())
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(!locked->checkbox()->isChecked());
        QTest::qWait(50);
        QVERIFY(!openDialog<TodoEditDialog>());
        // Compares the whole item with the saved copy, so a changed tick, category or text would
        // each be noticed.
        QCOMPARE(day.state().currentDay.todos.at(1), page.todos.at(1));
    }
};

// Supplies main() with the application object that the widgets need and runs the private slots as
// tests; the .moc file has to follow the class.
QTEST_MAIN(TestTodoListView)
#include "test_todo_list_view.moc"
