// The search screen, driven with the keyboard and the mouse over a real notebook store.

#include "kit/icon_button.h"
#include "kit/pill.h"
#include "l10n/app_strings.h"
#include "late_search.h"
#include "providers/day_notifier.h"
#include "providers/search_notifier.h"
#include "scope_fixture.h"
#include "search/date_range_dialog.h"
#include "search/search_excerpt.h"
#include "search/search_result_list.h"
#include "search/search_screen.h"
#include "services/store/database_service.h"
#include "services/tasks/task_wait.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

// The title doubles as the id, so titles must differ within one page. Without a start the entry
// has no time of day, and its excerpt shows the title alone.
TimelineEntry entry(const QString& title, std::optional<DateTime> start = {}) {
    TimelineEntry e;
    e.id = title;
    e.title = title;
    e.start = start;
    return e;
}

// The text doubles as the id, and the item starts out open. A test that needs a ticked item sets
// done afterwards.
TodoItem todo(const QString& text, CategoryType category = CategoryType::private_) {
    return TodoItem{text, text, false, category};
}

}  // namespace

// Every test function, and every data row of excerptShowsTheHit, runs between init() and
// cleanup(), so each gets its own store, notifier and screen. The tests act on the screen's
// widgets, let the event loop run until the search has ended, and then compare the widgets, and at
// times the notifier's state, with the pages that init() saved. Some tests put a query of their
// own into the notifier to decide when, or whether, an answer arrives.
class TestSearchScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopeFixture> fixture_;
    // Declared after fixture_ so that it is destroyed before it: the screen is built on the
    // fixture's scope.
    std::unique_ptr<SearchScreen> screen_;

    // The notifier belongs to the fixture's scope and not to the screen, so its query, filters and
    // results outlive a screen that is replaced.
    SearchNotifier& search() { return fixture_->scope().search(); }

    // Also called in the middle of a test to open the screen again: the new screen takes the place
    // of the old one over the same scope. Visibility and focus checks need a window that is really
    // shown, hence the wait for exposure.
    void openScreen() {
        screen_ = std::make_unique<SearchScreen>(fixture_->scope());
        screen_->resize(480, 720);
        screen_->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen_.get()));
    }
    // Enter starts the search without the pause that typing alone waits for. With an empty text no
    // key is typed, so this becomes Enter in an empty box. On return the search has ended and the
    // widgets can be checked directly.
    void typeAndEnter(const QString& text) {
        screen_->searchBox()->clear();
        QTest::keyClicks(screen_->searchBox(), text);
        QTest::keyClick(screen_->searchBox(), Qt::Key_Return);
        waitIdle();
    }
    // Every search starts as soon as it is asked for; this waits for it to end.
    void waitIdle() {
        // QTRY_VERIFY runs the event loop while it waits, which lets the search go on. The
        // notifier's flag and the bar are waited for one after the other, because the tests read
        // both the state and the widgets.
        QTRY_VERIFY(!search().state().isLoading);
        QTRY_VERIFY(!screen_->progressBar()->isVisible());
    }

private Q_SLOTS:
    // The label texts follow the default locale, so it is fixed here for the English texts the
    // tests compare with, whatever the machine is set to.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English)); }

    void init() {
        fixture_ = std::make_unique<ScopeFixture>(QList<NotebookProfile>{ScopeFixture::localNotebook("a", "screen_a")});
        fixture_->bootedDay();
        DatabaseService& database = fixture_->scope().database();
        // The three pages hold "abc" in different places: in capitals in the notes, inside a
        // longer word in a to-do, and in a timeline title. A search for "abc" therefore finds 3
        // days, "office" only May 3 and "review" only June 1. May 20 alone has a business item.
        DayPage may3 = DayPage::empty(QStringLiteral("2024-05-03"));
        may3.notes = QStringLiteral("Call the ABC office");
        DayPage may20 = DayPage::empty(QStringLiteral("2024-05-20"));
        may20.todos = {todo(QStringLiteral("xxabcxx"), CategoryType::business)};
        DayPage june = DayPage::empty(QStringLiteral("2024-06-01"));
        june.timelineEntries = {entry(QStringLiteral("abc review"), DateTime::local(2024, 6, 1, 9, 5))};
        // Each save is waited for, so the pages are in the store before a test can search for
        // them.
        for (const DayPage& p : {may3, may20, june}) waitForTask(database.saveDayCache(p));
        openScreen();
    }
    void cleanup() {
        // The screen goes first, while the scope it was built on still exists.
        screen_.reset();
        fixture_.reset();
    }

    void opensFocusedWithThePrompt() {
        // Focus arrives through the event loop after the window is shown, so this check retries
        // while the ones below it need not.
        QTRY_VERIFY(screen_->searchBox()->hasFocus());
        QVERIFY(screen_->emptyText()->isVisible());
        QCOMPARE(screen_->emptyText()->text(), QStringLiteral("Search entries in your notebook"));
        QVERIFY(!screen_->progressBar()->isVisible());
        QVERIFY(!screen_->errorLine()->isVisible());
        QVERIFY(!screen_->clearRangeButton()->isVisible());
        QCOMPARE(screen_->periodChips().last()->text(), QStringLiteral("Custom…"));
        // Each button's tooltip must also be its accessible name, so that a screen reader
        // announces the same words.
        for (auto* b : {screen_->backButton(), screen_->submitButton()}) QCOMPARE(b->accessibleName(), b->toolTip());
    }

    void enterShowsCardsNewestFirstAndEmptyTexts() {
        typeAndEnter(QStringLiteral("abc"));
        SearchResultList* list = screen_->results();
        QVERIFY(list->isVisible());
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->dateTextAt(0), QStringLiteral("Sat, Jun 1, 2024"));
        // The start time comes before the title, padded to two digits: 9 and 5 give 09:05.
        QCOMPARE(list->excerptAt(0), QStringLiteral("09:05 abc review"));
        QCOMPARE(list->dateTextAt(1), QStringLiteral("Mon, May 20, 2024"));
        QCOMPARE(list->excerptAt(1), QStringLiteral("□ xxabcxx"));
        QCOMPARE(list->dateTextAt(2), QStringLiteral("Fri, May 3, 2024"));

        typeAndEnter(QStringLiteral("nothing-like-this"));
        QVERIFY(screen_->emptyText()->isVisible());
        QCOMPARE(screen_->emptyText()->text(), QStringLiteral("No entries found"));

        typeAndEnter(QString());  // Enter in an empty box
        // An empty query brings back the opening prompt and not "No entries found", which is kept
        // for a search that found nothing.
        QCOMPARE(screen_->emptyText()->text(), QStringLiteral("Search entries in your notebook"));

        // The arrow button searches as Enter does.
        QTest::keyClicks(screen_->searchBox(), QStringLiteral("office"));
        // The box is still empty from the step before, so only "office" is searched for.
        QTest::mouseClick(screen_->submitButton(), Qt::LeftButton);
        waitIdle();
        QCOMPARE(screen_->results()->count(), 1);
    }

    void chipsFilterAtOnce() {
        typeAndEnter(QStringLiteral("abc"));
        // No Enter follows: the chip alone runs the current query again with the new filter. Of
        // the 3 days only May 20 has a business item.
        QTest::mouseClick(screen_->categoryChips()[2], Qt::LeftButton);  // Business
        waitIdle();
        QCOMPARE(screen_->results()->count(), 1);
        QCOMPARE(screen_->results()->dayKeyAt(0), QStringLiteral("2024-05-20"));
        QVERIFY(screen_->categoryChips()[2]->isChecked());
        QVERIFY(!screen_->categoryChips()[0]->isChecked());
        QTest::mouseClick(screen_->categoryChips()[0], Qt::LeftButton);  // All
        waitIdle();
        QCOMPARE(screen_->results()->count(), 3);

        // The custom range: the picker, its label and the close icon.
        QTest::mouseClick(screen_->periodChips().last(), Qt::LeftButton);
        // The click has returned while the picker is open, so the picker must not block in an
        // event loop of its own; the test could not reach its fields otherwise.
        DateRangeDialog* dialog = screen_->rangeDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->fromEdit()->minimumDate(), QDate(2000, 1, 1));
        QCOMPARE(dialog->toEdit()->maximumDate(), QDate(2100, 1, 1));
        dialog->setRange(QDate(2024, 5, 1), QDate(2024, 5, 31));
        QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
        waitIdle();
        QCOMPARE(screen_->periodChips().last()->text(), QStringLiteral("5/1 - 5/31"));
        QVERIFY(screen_->periodChips().last()->isChecked());
        // May 3 and May 20 lie inside the range and June 1 falls out, which leaves 2 of the 3
        // days. The text "abc" and the category All still apply.
        QCOMPARE(screen_->results()->count(), 2);
        QVERIFY(screen_->clearRangeButton()->isVisible());

        // Opened again, the picker starts from the chosen range; cancelling changes nothing.
        QTest::mouseClick(screen_->periodChips().last(), Qt::LeftButton);
        QTRY_VERIFY(screen_->rangeDialog());
        QCOMPARE(screen_->rangeDialog()->range().first, QDate(2024, 5, 1));
        screen_->rangeDialog()->reject();
        // rangeDialog() gives null again once the picker is gone, which may take a turn of the
        // event loop.
        QTRY_VERIFY(!screen_->rangeDialog());
        QCOMPARE(search().state().customTo, QDate(2024, 5, 31));

        // Clearing the range sets the period back to all, drops the dates and searches again, so
        // June 1 returns and the count is 3.
        QTest::mouseClick(screen_->clearRangeButton(), Qt::LeftButton);
        waitIdle();
        QCOMPARE(search().state().period, SearchPeriod::all);
        QVERIFY(!search().state().customFrom);
        QCOMPARE(screen_->periodChips().last()->text(), QStringLiteral("Custom…"));
        QVERIFY(!screen_->clearRangeButton()->isVisible());
        QCOMPARE(screen_->results()->count(), 3);
    }

    void customChipWithoutDatesKeepsItsLabel() {
        // The custom period can be set without dates. The chip is then checked, but there is no
        // range to put in its label.
        search().setPeriodFilter(SearchPeriod::custom);
        QVERIFY(screen_->periodChips().last()->isChecked());
        QCOMPARE(screen_->periodChips().last()->text(), QStringLiteral("Custom…"));
        // The label is made when the filter is set, so the locale has to change before the next
        // call for the Japanese form to appear.
        QLocale::setDefault(QLocale(QLocale::Japanese));
        search().setPeriodFilter(SearchPeriod::custom, QDate(2024, 5, 1), QDate(2024, 5, 31));
        QCOMPARE(screen_->periodChips().last()->text(), QStringLiteral("5/1〜5/31"));
        // The default locale belongs to the whole process and initTestCase() runs only once, so it
        // is put back for the tests that follow.
        QLocale::setDefault(QLocale(QLocale::English));
    }

    // Opening again shows the last query in the box with its results and filters: never
    // results under an empty box.
    void reopeningKeepsTheQueryWithItsResults() {
        typeAndEnter(QStringLiteral("abc"));
        QTest::mouseClick(screen_->periodChips()[2], Qt::LeftButton);  // This Year (2024 is not this year)
        waitIdle();
        // Kept to prove that the filter had an effect: the 3 cards after All Time mean something
        // only if This Year showed another number.
        const int shown = screen_->results()->count();
        QTest::mouseClick(screen_->periodChips()[0], Qt::LeftButton);  // All Time
        waitIdle();
        QCOMPARE(screen_->results()->count(), 3);
        QVERIFY(shown != 3);
        // Only the screen is replaced. What the new one shows can come only from the notifier,
        // which lives on in the scope.
        openScreen();
        QCOMPARE(screen_->searchBox()->text(), QStringLiteral("abc"));
        QCOMPARE(screen_->searchBox()->selectedText(), QStringLiteral("abc"));  // typing replaces it
        QVERIFY(screen_->periodChips()[0]->isChecked());
        QCOMPARE(screen_->results()->count(), 3);
        // Typing over it starts the next search.
        QTest::keyClicks(screen_->searchBox(), QStringLiteral("office"));
        // No Enter is pressed, so the count goes from 3 to 1 only after the typing pause, hence
        // the retrying compare.
        QTRY_COMPARE(screen_->results()->count(), 1);
    }

    // Typing searches once the keys rest; emptying the box clears the results.
    void typingSearchesAfterAPause() {
        // The spy counts each state change, so a count of 0 right after the keys shows that no
        // search has begun, not even one that found nothing.
        QSignalSpy searched(&search(), &SearchNotifier::stateChanged);
        QTest::keyClicks(screen_->searchBox(), QStringLiteral("ab"));
        QTest::keyClicks(screen_->searchBox(), QStringLiteral("c"));
        QCOMPARE(searched.count(), 0);  // not while typing
        QTRY_COMPARE(screen_->results()->count(), 3);
        QCOMPARE(search().state().query, QStringLiteral("abc"));
        screen_->searchBox()->selectAll();
        QTest::keyClick(screen_->searchBox(), Qt::Key_Backspace);
        QTRY_VERIFY(screen_->emptyText()->isVisible());
        QCOMPARE(screen_->emptyText()->text(), QStringLiteral("Search entries in your notebook"));
        QVERIFY(search().state().results.isEmpty());
    }

    // The card shows the text around the hit, even where the one-line summary leaves it out.
    void excerptShowsTheHit_data() {
        // Each row gives a query and the whole excerpt expected for it; the pages themselves are
        // made in excerptShowsTheHit().
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("excerpt");
        // The plain summary of the 2023-01-02 page: its 70 n's are cut to 60, and 3 of its 5
        // to-dos follow. Neither "zebra" nor "fifth item" is in it, so those rows need text from
        // elsewhere on the page put in front.
        const QString summary = QString(60, u'n') + QStringLiteral("… / □ first / □ item 0 / □ item 1");
        // The hit is at index 71 of the notes. The excerpt keeps the 24 characters before it, 23
        // n's and a space, and marks the cut with an ellipsis.
        QTest::newRow("far into the notes")
            << "zebra" << QStringLiteral("…") + QString(23, u'n') + QStringLiteral(" zebra crossing / ") + summary;
        // The hit opens its own to-do, so nothing is cut before it and no ellipsis is added.
        QTest::newRow("in a later to-do") << "fifth item" << QStringLiteral("fifth item / ") + summary;
        // The 60 n's, the ellipsis and the " / " make 64 characters, so mid(64) begins at the box
        // of "□ first". The excerpt starts there and not at the word, which keeps the box.
        QTest::newRow("far in: from the start of its part") << "first" << QStringLiteral("…") + summary.mid(64);
        // "needle" is at index 49 of the notes and the excerpt begins at index 34, the start of
        // "eight", so no word is cut in two.
        QTest::newRow("far in a part: after a space") << "needle" << "…eight nine ten needle";
        QTest::newRow("a done to-do") << "ticked" << "☑ ticked off";
    }
    void excerptShowsTheHit() {
        QFETCH(QString, query);
        QFETCH(QString, excerpt);
        DayPage far = DayPage::empty(QStringLiteral("2023-01-02"));
        far.notes = QString(70, u'n') + QStringLiteral(" zebra crossing");
        far.todos = {todo(QStringLiteral("first"))};
        for (int i = 0; i < 4; ++i) far.todos.append(todo(QStringLiteral("item %1").arg(i)));
        // With "first" in front this is the fifth to-do, beyond the three that the summary shows.
        far.todos.last().text = QStringLiteral("fifth item");
        DayPage done = DayPage::empty(QStringLiteral("2023-01-01"));
        done.todos = {todo(QStringLiteral("ticked off"))};
        done.todos[0].done = true;
        DayPage words = DayPage::empty(QStringLiteral("2022-12-31"));
        words.notes = QStringLiteral("one two three four five six seven eight nine ten needle");
        // All three pages are saved for every row, and each query is found on just one of them, so
        // a count of 1 also shows that the right page was matched.
        for (const DayPage& p : {far, done, words}) waitForTask(fixture_->scope().database().saveDayCache(p));
        typeAndEnter(query);
        QCOMPARE(screen_->results()->count(), 1);
        QCOMPARE(screen_->results()->excerptAt(0), excerpt);
    }

    // The first screenful is drawn while the rest are still being found; the rest are added
    // below it without moving the current card.
    void theFirstCardsShowBeforeTheRest() {
        DatabaseService* database = &fixture_->scope().database();
        QList<DayPage> pages;
        for (int i = 0; i < 40; ++i) {
            DayPage p = DayPage::empty(SearchNotifier::dayKey(QDate(2023, 1, 1).addDays(i)));
            p.notes = QStringLiteral("many %1").arg(i);
            pages << p;
        }
        // The forty pages are saved as one task, and the wait ends before the search below is
        // typed.
        waitForTask(database->saveDaysCacheUnlessQueued(pages));
        // The rest waits until the first cards have been looked at.
        Wakeup release;
        search().setQuery([database, release](DatabaseService&, QString needle, std::optional<CategoryType> category,
                                               std::optional<QString> from, std::optional<QString> to, int limit,
                                               std::optional<QByteArray> before) {
            // A positive limit marks the request for the first batch, which is answered without
            // delay. The request for the rest comes without one and is held until release is
            // woken.
            if (limit > 0) return slowSearch(database, 0, needle, category, from, to, limit, before);
            return heldSearch(release, database, needle, category, from, to, limit, before);
        });
        QTest::keyClicks(screen_->searchBox(), QStringLiteral("many"));
        QTest::keyClick(screen_->searchBox(), Qt::Key_Return);
        QTRY_COMPARE(screen_->results()->count(), SearchNotifier::kFirstBatch);
        // The bar stays while the rest is outstanding, though cards are already shown.
        QVERIFY(screen_->progressBar()->isVisible());
        // Newest first: day 39 after January 1 is February 9, so that page is on top and January 1
        // ends up in row 39.
        QCOMPARE(screen_->results()->dayKeyAt(0), QStringLiteral("2023-02-09"));
        screen_->results()->setFocus();
        // The list takes focus with row 0 as its current card, so three presses lead to row 3. The
        // count checked below shows that moving about did not bring in the rest.
        for (int i = 0; i < 3; ++i) QTest::keyClick(screen_->results(), Qt::Key_Down);
        QCOMPARE(screen_->results()->currentIndex().row(), 3);
        QCOMPARE(screen_->results()->count(), SearchNotifier::kFirstBatch);
        release.wake();
        waitIdle();
        QCOMPARE(screen_->results()->count(), 40);
        // The later cards are appended. Filling the list anew could lose the current row, and with
        // it the reader's place.
        QCOMPARE(screen_->results()->currentIndex().row(), 3);
        QCOMPARE(screen_->results()->dayKeyAt(39), QStringLiteral("2023-01-01"));
    }

    void aSlowFirstSearchIsOvertaken() {
        DatabaseService* database = &fixture_->scope().database();
        // The lambda holds calls and firstAnswered by reference, so both must outlive the held
        // search. The wait for firstAnswered further down sees to that before the test returns.
        int calls = 0;
        Wakeup release;  // the first search answers only once this is woken
        bool firstAnswered = false;
        search().setQuery([database, &calls, release, &firstAnswered](
                              DatabaseService&, QString needle, std::optional<CategoryType> category,
                              std::optional<QString> from, std::optional<QString> to, int limit,
                              std::optional<QByteArray> before) {
            // Only the very first call is held. Every later one is answered at once, so the second
            // search can finish while the first is still waiting.
            if (++calls > 1) return slowSearch(database, 0, needle, category, from, to, limit, before);
            return answeredSearch(&firstAnswered,
                                  heldSearch(release, database, needle, category, from, to, limit, before));
        });
        QTest::keyClicks(screen_->searchBox(), QStringLiteral("office"));
        QTest::keyClick(screen_->searchBox(), Qt::Key_Return);
        QTRY_VERIFY(screen_->progressBar()->isVisible());
        screen_->searchBox()->clear();
        QTest::keyClicks(screen_->searchBox(), QStringLiteral("review"));
        QTest::keyClick(screen_->searchBox(), Qt::Key_Return);
        QTRY_COMPARE(screen_->results()->count(), 1);
        QCOMPARE(screen_->results()->dayKeyAt(0), QStringLiteral("2024-06-01"));
        release.wake();
        // Without this wait the checks below could pass simply because the late answer had not
        // come in yet.
        QTRY_VERIFY(firstAnswered);  // the first search has handed over its results, which change nothing
        QCOMPARE(screen_->results()->dayKeyAt(0), QStringLiteral("2024-06-01"));
        QVERIFY(!screen_->progressBar()->isVisible());
    }

    void aFailureShowsTheErrorLine() {
        // Fills the list first, so that there are results which the failure could wrongly remove.
        typeAndEnter(QStringLiteral("abc"));
        search().setQuery([](DatabaseService&, QString, std::optional<CategoryType>, std::optional<QString>,
                             std::optional<QString>, int, std::optional<QByteArray>) -> QCoro::Task<SearchBatch> {
            // The lambda is no coroutine, so this is thrown by the call itself and not when the
            // task is awaited. The notifier must turn that into an error state too, with the
            // exception's text in the message.
            throw std::runtime_error("disk I/O error");
        });
        typeAndEnter(QStringLiteral("x"));
        QVERIFY(screen_->errorLine()->isVisible());
        QCOMPARE(screen_->errorLine()->text(), QStringLiteral("Search failed: disk I/O error"));
        QCOMPARE(screen_->results()->count(), 3);  // the previous results stay
    }

    void keyboardOpensADay() {
        typeAndEnter(QStringLiteral("abc"));
        QSignalSpy closed(screen_.get(), &SearchScreen::closeRequested);
        // The first Down moves from the box to the list with row 0 current; the second moves to
        // row 1, which is May 20.
        QTest::keyClick(screen_->searchBox(), Qt::Key_Down);
        QVERIFY(screen_->results()->hasFocus());
        QTest::keyClick(screen_->results(), Qt::Key_Down);
        QTest::keyClick(screen_->results(), Qt::Key_Return);
        QCOMPARE(closed.count(), 1);
        DayNotifier& day = fixture_->scope().day();
        // The request to close is there as soon as the key has been handled, while the day opens
        // later, hence the retry.
        QTRY_COMPARE(day.state().currentDay.date, QStringLiteral("2024-05-20"));
    }

    void clickOpensADay() {
        typeAndEnter(QStringLiteral("abc"));
        QSignalSpy closed(screen_.get(), &SearchScreen::closeRequested);
        const QRect card = screen_->results()->cardRect(2);
        // An item view takes its mouse events on the viewport, and the card's rectangle is in the
        // viewport's coordinates. Row 2 is the oldest day, May 3.
        QTest::mouseClick(screen_->results()->viewport(), Qt::LeftButton, {}, card.center());
        QCOMPARE(closed.count(), 1);
        QTRY_COMPARE(fixture_->scope().day().state().currentDay.date, QStringLiteral("2024-05-03"));
    }

    void escapeCloses() {
        QSignalSpy closed(screen_.get(), &SearchScreen::closeRequested);
        // The key goes to the screen itself, so closing does not depend on the search box having
        // the focus.
        QTest::keyClick(screen_.get(), Qt::Key_Escape);
        QCOMPARE(closed.count(), 1);
    }

    void excerpts() {
        // The flag picks the language: true gives Japanese, false English. These calls need
        // neither the screen nor the store.
        const AppStrings en{false};
        DayPage page = DayPage::empty(QStringLiteral("2024-05-03"));
        QCOMPARE(searchExcerpt(en, page), QStringLiteral("(No content)"));
        QCOMPARE(searchExcerpt(AppStrings{true}, page), QStringLiteral("(内容なし)"));
        // The blanks and the line break around the notes are trimmed before counting, so exactly
        // 60 characters remain and no ellipsis is added.
        page.notes = QStringLiteral("  ") + QString(60, u'n') + QStringLiteral("\n");
        QCOMPARE(searchExcerpt(en, page), QString(60, u'n'));
        page.notes = QString(61, u'n');
        QCOMPARE(searchExcerpt(en, page), QString(60, u'n') + QStringLiteral("…"));
        // This is 61 characters but 63 UTF-16 units. The cut keeps 60 characters, the last being
        // the first emoji; counting units instead would split its surrogate pair.
        page.notes = QString(59, u'n') + QStringLiteral("😀😀");  // characters, not UTF-16 units
        QCOMPARE(searchExcerpt(en, page), QString(59, u'n') + QStringLiteral("😀…"));
        page.notes = QStringLiteral("n");
        // Five of each are added so that the limit of three shows: e3, e4, t3 and t4 must be
        // missing below. Entry 1 has no start, and the others start at 7 + i, which gives 07:00
        // for e0 and 09:00 for e2.
        for (int i = 0; i < 5; ++i) {
            page.timelineEntries.append(entry(QStringLiteral("e%1").arg(i), i == 1 ? std::nullopt
                                                                          : std::optional(DateTime::local(2024, 5, 3, 7 + i, 0))));
            page.todos.append(todo(QStringLiteral("t%1").arg(i)));
        }
        page.todos[0].done = true;
        QCOMPARE(searchExcerpt(en, page), QStringLiteral("n / 07:00 e0 / e1 / 09:00 e2 / ☑ t0 / □ t1 / □ t2"));
        // The query is trimmed and case is ignored. Each pair is a start and a length, so the hit
        // at index 4 is {4, 3}.
        QCOMPARE(matchRanges(QStringLiteral("ABC abc aBc"), QStringLiteral(" abc ")),
                 (QList<std::pair<int, int>>{{0, 3}, {4, 3}, {8, 3}}));
        // A blank query has to match nothing; an empty needle would otherwise be found at every
        // position.
        QVERIFY(matchRanges(QStringLiteral("abc"), QStringLiteral("  ")).isEmpty());
    }

    void dateTexts() {
        // The Japanese texts come out right under the English default locale, so the weekday
        // follows the flag and not the locale.
        const AppStrings ja{true}, en{false};
        QCOMPARE(ja.formatDate(QDate(2024, 5, 3)), QStringLiteral("2024年5月3日 (金)"));
        QCOMPARE(en.formatDate(QDate(2024, 5, 3)), QStringLiteral("Fri, May 3, 2024"));
        QCOMPARE(en.formatDate(QDate(2023, 1, 1)), QStringLiteral("Sun, Jan 1, 2023"));
        QCOMPARE(ja.formatDateRange(QDate(2024, 5, 1), QDate(2024, 5, 31)), QStringLiteral("5/1〜5/31"));
        // A range leaves out the years, even where it runs from one year into the next.
        QCOMPARE(en.formatDateRange(QDate(2024, 12, 25), QDate(2025, 1, 3)), QStringLiteral("12/25 - 1/3"));
        QCOMPARE(en.searchFailed(QStringLiteral("x")), QStringLiteral("Search failed: x"));
    }
};

QTEST_MAIN(TestSearchScreen)
#include "test_search_screen.moc"
