// The navigator's search and print actions over the day screen, through the real window.

#include "day/notes_view.h"
#include "day/strike_through_text.h"
#include "day/todo_list_view.h"
#include "day/todo_row.h"
#include "kit/limited_text_edit.h"
#include "kit/bottom_sheet.h"
#include "kit/icon_button.h"
#include "kit/list_row.h"
#include "main/app_runner.h"
#include "main/my_app.h"
#include "print/print_margin_sheet.h"
#include "providers/day_notifier.h"
#include "providers/search_notifier.h"
#include "providers/settings_notifier.h"
#include "scope_fixture.h"
#include "screens/day_screen.h"
#include "search/search_result_list.h"
#include "search/search_screen.h"
#include "services/store/database_service.h"
#include "services/tasks/task_wait.h"
#include "timeline/timeline_canvas.h"
#include "timeline/timeline_geometry.h"
#include "timeline/timeline_view.h"

#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QScrollArea>
#include <QtTest>

// Drives the real window with keys and clicks and reads the outcome from its widgets and from the
// day's state. Each test, and each data row, gets a new fixture and window from init; pages are
// saved straight to the fixture's database, found by the search and opened as the current day.
// Overlays, day changes and marks may arrive after the input that causes them, so the tests poll
// for them before they use the widgets. The window works on the fixture's scope and has to be gone
// before the fixture is.
class TestNavigator : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopeFixture> fixture_;
    std::unique_ptr<MyApp> window_;

    // Asked anew at each call; null when the home page is not a day screen, which init rules out
    // before a test runs.
    DayScreen* screen() const { return qobject_cast<DayScreen*>(window_->homePage()); }
    // Null also when the action's widget is not an IconButton, so a caller checks it before use or
    // relies on the kind of the action.
    IconButton* button(DayScreen::HeaderAction action) const {
        return qobject_cast<IconButton*>(screen()->headerAction(action));
    }

private Q_SLOTS:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::English));
        registerAppFonts();
    }
    void init() {
        NotebookProfile notebook = ScopeFixture::localNotebook(QStringLiteral("a"), QStringLiteral("actions"));
        fixture_ = std::make_unique<ScopeFixture>(QList<NotebookProfile>{notebook});
        // The names and tooltips compared below are English, and the language belongs to the
        // fixture's settings, so it is set for each new fixture before the window is built.
        waitForTask(fixture_->scope().settings().updateAppLanguage(AppLanguage::en));
        fixture_->bootedDay();
        // Stored before the window exists; the search for "quarterly" later finds this page and
        // jumps to its date.
        DayPage page = DayPage::empty(QStringLiteral("2024-05-03"));
        page.notes = QStringLiteral("quarterly figures");
        waitForTask(fixture_->scope().database().saveDayCache(page));
        window_ = std::make_unique<MyApp>(fixture_->scope());
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // A failure here makes Qt Test skip the test function, which would otherwise use a null
        // screen.
        QVERIFY(screen());
    }
    void cleanup() {
        // Window first, since it was built on the fixture's scope.
        window_.reset();
        fixture_.reset();
    }

    void buttonsSitInTheActionRow() {
        IconButton* print = button(DayScreen::HeaderAction::print);
        IconButton* search = button(DayScreen::HeaderAction::search);
        QVERIFY(print && search);
        // Tooltip and name say the keys too.
        QCOMPARE(print->accessibleName(), QStringLiteral("Day to Paper (Ctrl+P)"));
        QCOMPARE(print->toolTip(), print->accessibleName());
        QCOMPARE(search->accessibleName(), QStringLiteral("Search (Ctrl+F)"));
        QVERIFY(print->x() < search->x());
        QWidget* refresh = screen()->headerAction(DayScreen::HeaderAction::refresh);
        QVERIFY(refresh->x() < print->x());  // Today, refresh, print, search, ...
    }

    void searchOpensOverTheWindowAndJumps() {
        QTest::keyClick(window_.get(), Qt::Key_F, Qt::ControlModifier);
        SearchScreen* page = nullptr;
        // The assignment sits inside the polled condition, so the lookup is repeated until the
        // page exists and is visible, and the pointer is set once the loop ends.
        QTRY_VERIFY((page = window_->findChild<SearchScreen*>()) && page->isVisible());
        QCOMPARE(page->geometry(), window_->rect());
        // Checked for its own sake: the keys below are sent straight to the box and would reach it
        // without focus.
        QTRY_VERIFY(page->searchBox()->hasFocus());
        QTest::keyClicks(page->searchBox(), QStringLiteral("quarterly"));
        QTest::keyClick(page->searchBox(), Qt::Key_Return);
        QTRY_COMPARE(page->results()->count(), 1);
        // Down leads from the box to the results, and Return there opens the entry.
        QTest::keyClick(page->searchBox(), Qt::Key_Down);
        QTest::keyClick(page->results(), Qt::Key_Return);
        // The search page has to be deleted, not just hidden, as findChild finds hidden widgets
        // too.
        QTRY_VERIFY(!window_->findChild<SearchScreen*>());
        QTRY_COMPARE(fixture_->scope().day().state().currentDay.date, QStringLiteral("2024-05-03"));
    }

    // The opened result's day shows where the query matched: marked in the notes, the card
    // selected, marked in the to-do, and the first of them (in that order) scrolled into view.
    void anOpenedResultShowsWhereItMatched_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("inView");  // notes, card or todo
        QTest::addColumn<int>("category");    // -1: all; else the filter chip's category
        QTest::newRow("notes first") << "invoice" << "notes" << -1;
        QTest::newRow("a card") << "dentist" << "card" << -1;
        QTest::newRow("a to-do far down") << "parcel" << "todo" << -1;
        // The same word as in the first row, which both the notes and the last to-do contain; the
        // filter alone moves the target to the to-do.
        QTest::newRow("filter passes over the notes") << "invoice" << "todo" << int(CategoryType::business);
    }
    // Saves one page on which each query has its own place to match, opens it through the search,
    // then checks the mark or selection, that the other places stay unmarked where that applies,
    // and the scroll position.
    void anOpenedResultShowsWhereItMatched() {
        QFETCH(QString, query);
        QFETCH(QString, inView);
        QFETCH(int, category);
        DayPage page = DayPage::empty(QStringLiteral("2024-05-07"));
        page.notes = QStringLiteral("Send the invoice before noon");
        // The page opens at its first card, 08:00; the second card, the notes and the to-dos
        // lie below the opening view.
        TimelineEntry breakfast;
        breakfast.id = QStringLiteral("c0");
        breakfast.title = QStringLiteral("Breakfast");
        // Two grid rows an hour: 16 / 2 is 08:00, and 44 / 2 below is 22:00.
        breakfast.gridY = 16;
        TimelineEntry card;
        card.id = QStringLiteral("c1");
        card.title = QStringLiteral("Dentist");
        card.gridY = 44;  // 22:00
        page.timelineEntries = {breakfast, card};
        // Twelve fillers push the two to-dos that can match to the positions 12 and 13, and none
        // of them contains a query.
        for (int i = 0; i < 12; ++i) {
            page.todos.append(TodoItem{QStringLiteral("t%1").arg(i), QStringLiteral("item %1").arg(i), false,
                                       CategoryType::private_});
        }
        page.todos.append(TodoItem{QStringLiteral("p"), QStringLiteral("Collect the parcel"), false, CategoryType::private_});
        page.todos.append(TodoItem{QStringLiteral("b"), QStringLiteral("Pay the invoice"), false, CategoryType::business});
        waitForTask(fixture_->scope().database().saveDayCache(page));
        // Set before the search page opens; -1 stands for no filter, since the data column holds a
        // plain int.
        fixture_->scope().search().setCategoryFilter(category < 0 ? std::nullopt : std::optional(CategoryType(category)));

        QTest::keyClick(window_.get(), Qt::Key_F, Qt::ControlModifier);
        SearchScreen* search = nullptr;
        QTRY_VERIFY((search = window_->findChild<SearchScreen*>()) && search->isVisible());
        QTest::keyClicks(search->searchBox(), query);
        QTest::keyClick(search->searchBox(), Qt::Key_Return);
        // One result even for "invoice", which matches twice on this page: a day is listed once.
        QTRY_COMPARE(search->results()->count(), 1);
        QTest::keyClick(search->searchBox(), Qt::Key_Down);
        QTest::keyClick(search->results(), Qt::Key_Return);
        QTRY_COMPARE(fixture_->scope().day().state().currentDay.date, QStringLiteral("2024-05-07"));

        NotesView* notes = nullptr;
        TimelineView* timeline = nullptr;
        TodoListView* todos = nullptr;
        // Waiting for 12 + 2 = 14 rows makes sure the lists show the opened day and not the one
        // before it.
        QTRY_VERIFY((notes = screen()->findChild<NotesView*>()) && (timeline = screen()->findChild<TimelineView*>()) &&
                    (todos = screen()->findChild<TodoListView*>()) && todos->rows().size() == 14);
        QWidget* expected = nullptr;
        if (inView == QLatin1String("notes")) {
            QTRY_VERIFY(notes->hasMarks());
            expected = notes;
        } else if (inView == QLatin1String("card")) {
            QTRY_COMPARE(timeline->canvas()->selectedId(), QStringLiteral("c1"));
            QVERIFY(!notes->hasMarks());
            expected = timeline->canvas();
        } else {
            // Position 12 is the parcel; the last row is the business to-do with the invoice.
            expected = category < 0 ? todos->rows().value(12) : todos->rows().last();
            // The cast holds because the widget was just taken from the list's rows. The marked
            // text is compared with its case, and the to-dos spell both words in lower case like
            // the queries.
            QTRY_COMPARE(static_cast<TodoRow*>(expected)->textView()->marked(), query);
            QVERIFY(!notes->hasMarks());
            QVERIFY(todos->rows().first()->textView()->marked().isEmpty());
        }
        // The match is in view, in the column that holds it.
        QScrollArea* body = screen()->scrollAreaOf(expected);
        // Each rectangle below is mapped to this viewport's coordinates. Intersecting is enough,
        // so a match that is only partly visible counts as in view.
        const QRect viewport = body->viewport()->rect();
        QRect shown;
        if (expected == timeline->canvas()) {
            // A card's rectangle comes from the canvas's geometry, in canvas coordinates, and not
            // from a widget as in the other two cases.
            const QRectF r = timeline->canvas()->geometry().cardRect(timeline->canvas()->placementOf("c1"));
            shown = QRect(timeline->canvas()->mapTo(body->viewport(), r.topLeft().toPoint()), r.size().toSize());
        } else if (expected == notes) {
            shown = QRect(notes->field()->mapTo(body->viewport(), QPoint()), notes->field()->size());
        } else {
            shown = QRect(expected->mapTo(body->viewport(), QPoint()), expected->size());
        }
        QTRY_VERIFY2(viewport.intersects(shown), qPrintable(inView));
        // Typing in the notes ends their marks.
        if (expected == notes) {
            notes->field()->setFocus();
            // The caret goes behind "noon", so the typed character falls outside the marked word
            // and must still end the marks.
            QTest::keyClick(notes->field(), Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(notes->field(), QStringLiteral("!"));
            QVERIFY(!notes->hasMarks());
        }
    }

    void printAsksForTheSideThenPreviews() {
        QTest::mouseClick(button(DayScreen::HeaderAction::print), Qt::LeftButton);
        BottomSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = BottomSheet::openSheet(window_.get())));
        auto* content = qobject_cast<PrintMarginPickerSheet*>(sheet->content());
        // Choosing the first side is enough to go on to the preview; no further button is pressed.
        QTest::mouseClick(content->rows()[0], Qt::LeftButton);
        QPrintPreviewDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = window_->findChild<QPrintPreviewDialog*>()) && dialog->isVisible());
        // Closes the preview without printing.
        dialog->reject();
    }

    void aDismissedSheetPrintsNothing() {
        QTest::keyClick(window_.get(), Qt::Key_P, Qt::ControlModifier);
        BottomSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = BottomSheet::openSheet(window_.get())));
        sheet->dismiss();
        // That something does not appear cannot be polled for, so the test gives a preview 300 ms
        // to show up before it looks.
        QTest::qWait(300);
        QVERIFY(!window_->findChild<QPrintPreviewDialog*>());
    }
};

QTEST_MAIN(TestNavigator)
#include "test_navigator.moc"
