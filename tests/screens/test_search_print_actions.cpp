// The day screen's search and print actions, through the real window.

#include "kit/bottom_sheet.h"
#include "kit/icon_button.h"
#include "kit/list_row.h"
#include "main/app_runner.h"
#include "main/my_app.h"
#include "print/print_margin_sheet.h"
#include "providers/day_notifier.h"
#include "providers/settings_notifier.h"
#include "scope_fixture.h"
#include "screens/day_screen.h"
#include "search/search_result_list.h"
#include "search/search_screen.h"
#include "services/store/database_service.h"
#include "services/tasks/task_wait.h"

#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QtTest>

// Drives the day screen's search and print actions by keys, clicks and header buttons. Before each
// test, init() builds a fresh notebook scope, stores one page for 2024-05-03 whose notes hold the
// word searched for, and only then creates the window over that scope. The tests reach widgets
// through screen() and button() or among the window's children, with retrying checks where the
// interface reacts later. cleanup() drops the window before the scope it was built on.
class TestSearchPrintActions : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopeFixture> fixture_;
    // Built on fixture_'s scope, so it must go first; being declared after fixture_, it also does
    // when the members are left to their destructors.
    std::unique_ptr<MyApp> window_;

    // Null when the home page is no DayScreen. init() checks this, and Qt Test skips a test whose
    // init() failed, so button() can use the result unchecked.
    DayScreen* screen() const { return qobject_cast<DayScreen*>(window_->homePage()); }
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
        waitForTask(fixture_->scope().settings().updateAppLanguage(AppLanguage::en));
        fixture_->bootedDay();
        DayPage page = DayPage::empty(QStringLiteral("2024-05-03"));
        page.notes = QStringLiteral("quarterly figures");
        // Written straight to the store, without opening its day, so the search has to find it
        // there.
        waitForTask(fixture_->scope().database().saveDayCache(page));
        window_ = std::make_unique<MyApp>(fixture_->scope());
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QVERIFY(screen());
    }
    void cleanup() {
        window_.reset();
        fixture_.reset();
    }

    void buttonsSitInTheActionRow() {
        IconButton* print = button(DayScreen::HeaderAction::print);
        IconButton* search = button(DayScreen::HeaderAction::search);
        QVERIFY(print && search);
        QCOMPARE(print->accessibleName(), QStringLiteral("Day to Paper"));
        QCOMPARE(print->toolTip(), QStringLiteral("Day to Paper (Ctrl+P)"));  // the tooltip names the keys
        QCOMPARE(search->accessibleName(), QStringLiteral("Search"));
        QCOMPARE(search->toolTip(), QStringLiteral("Search (Ctrl+F)"));
        QVERIFY(print->x() < search->x());
        QWidget* refresh = screen()->headerAction(DayScreen::HeaderAction::refresh);
        QVERIFY(refresh->x() < print->x());  // Today, refresh, print, search, ...
    }

    void searchOpensOverTheWindowAndJumps() {
        QTest::keyClick(window_.get(), Qt::Key_F, Qt::ControlModifier);
        SearchScreen* page = nullptr;
        // The lookup is inside the retried condition, so page is assigned anew on each try until
        // the search screen exists and is visible.
        QTRY_VERIFY((page = window_->findChild<SearchScreen*>()) && page->isVisible());
        QCOMPARE(page->geometry(), window_->rect());
        QTRY_VERIFY(page->searchBox()->hasFocus());
        QTest::keyClicks(page->searchBox(), QStringLiteral("quarterly"));
        QTest::keyClick(page->searchBox(), Qt::Key_Return);
        QTRY_COMPARE(page->results()->count(), 1);
        // Down goes to the search box and Return to the list: the pair must select the single hit
        // and open it.
        QTest::keyClick(page->searchBox(), Qt::Key_Down);
        QTest::keyClick(page->results(), Qt::Key_Return);
        QTRY_VERIFY(!window_->findChild<SearchScreen*>());
        QTRY_COMPARE(fixture_->scope().day().state().currentDay.date, QStringLiteral("2024-05-03"));
    }

    void printAsksForTheSideThenPreviews() {
        QTest::mouseClick(button(DayScreen::HeaderAction::print), Qt::LeftButton);
        BottomSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = BottomSheet::openSheet(window_.get())));
        auto* content = qobject_cast<PrintMarginPickerSheet*>(sheet->content());
        QTest::mouseClick(content->rows()[0], Qt::LeftButton);
        QPrintPreviewDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = window_->findChild<QPrintPreviewDialog*>()) && dialog->isVisible());
        dialog->reject();
    }

    void aDismissedSheetPrintsNothing() {
        QTest::keyClick(window_.get(), Qt::Key_P, Qt::ControlModifier);
        BottomSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = BottomSheet::openSheet(window_.get())));
        sheet->dismiss();
        // An absence cannot be awaited with a retrying check, which would pass at once; the fixed
        // pause gives a wrongly opened preview time to appear.
        QTest::qWait(300);
        QVERIFY(!window_->findChild<QPrintPreviewDialog*>());
    }
};

QTEST_MAIN(TestSearchPrintActions)
#include "test_search_print_actions.moc"
