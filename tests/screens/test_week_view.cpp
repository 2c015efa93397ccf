/*
 * Tests the week view inside the day screen: its seven day heads, its card grid, its keys, and how
 * edits made there reach the store and a sync server. weekPages() gives a fixed week with three
 * cards on two days, storeWeek() writes it to the open notebook, and WeekScreen shows a DayScreen
 * over the fixture and switches it to a week. The order matters: fixture first, then stored pages
 * and settings, then the WeekScreen, which keeps references into the fixture. Results are read
 * from the widgets, the notifiers' state or the database, often with retrying checks because loads
 * and writes finish later.
 */
#include "kit/icon_button.h"
#include "l10n/app_strings.h"
#include "providers/day_notifier.h"
#include "providers/repeat_cards.h"
#include "providers/settings_notifier.h"
#include "providers/week_notifier.h"
#include "scope_fixture.h"
#include "screens/day_screen.h"
#include "screens/week_mode.h"
#include "services/store/database_service.h"
#include "services/tasks/task_wait.h"
#include "sync_test_server.h"
#include "timeline/repeat_dialog.h"
#include "timeline/timeline_entry_dialog.h"
#include "week/week_card.h"
#include "week/week_day_header.h"
#include "week/week_grid.h"
#include "week/week_view.h"

#include <QAccessible>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>

#include <memory>

namespace {

// The numbers are grid units, not pixels: x and w count quarters of a day's column, y and h count
// rows of WeekGrid::kRowHeight. Walk with 2, 20, 2, 4 fills the right half of its column from row
// 20 up to row 24.
TimelineEntry card(const QString& id, const QString& title, int x, int y, int w, int h) {
    TimelineEntry e;
    e.id = id;
    e.title = title;
    e.gridX = x;
    e.gridY = y;
    e.gridWidth = w;
    e.gridHeight = h;
    return e;
}

// Pages of the week of Children's Day 2025 (Monday 5 May to Sunday 11 May): Monday and Thursday.
QList<DayPage> weekPages() {
    DayPage monday = DayPage::empty(QStringLiteral("2025-05-05"));
    // The blank first line and the spaces are deliberate input: the day's head must skip the one
    // and trim the others to show "Picnic by the river".
    monday.notes = QStringLiteral("\n  Picnic by the river  \nsecond line");
    // One of three is done, which the head has to show as 1/3.
    monday.todos = {TodoItem{.id = QStringLiteral("t1"), .text = QStringLiteral("a"), .done = true},
                    TodoItem{.id = QStringLiteral("t2"), .text = QStringLiteral("b")},
                    TodoItem{.id = QStringLiteral("t3"), .text = QStringLiteral("c")}};
    monday.timelineEntries = {card(QStringLiteral("m1"), QStringLiteral("Breakfast"), 0, 16, 2, 2),
                              card(QStringLiteral("m2"), QStringLiteral("Walk"), 2, 20, 2, 4)};
    DayPage thursday = DayPage::empty(QStringLiteral("2025-05-08"));
    // Other tests build on these values: the id h1 is looked up among the repeated cards, and the
    // drag test expects row 30 to become 34 and column 1 to stay.
    thursday.timelineEntries = {card(QStringLiteral("h1"), QStringLiteral("Dentist"), 1, 30, 3, 3)};
    return {monday, thursday};
}

// The pages go only to the notebook open at the time of the call. With two notebooks in the
// fixture, the other one stays without cards, which the notebook switch test relies on.
void storeWeek(ScopeFixture& f) {
    f.bootedDay();  // the notebook's store is open
    for (const DayPage& page : weekPages()) waitForTask(f.scope().database().saveDayCache(page));
}

// Must be destroyed before its fixture is restarted, since day and week refer to objects of the
// fixture's scope; the restart test puts each such instance in a block of its own.
struct WeekScreen {
    // Members are initialised in the order of their declaration, so bootedDay() has run before the
    // week notifier is taken from the scope.
    explicit WeekScreen(ScopeFixture& f) : day(f.bootedDay()), week(f.scope().week()) {
        screen = std::make_unique<DayScreen>(f.scope());
        screen->resize(1280, 720);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
    }
    DayNotifier& day;
    WeekNotifier& week;
    std::unique_ptr<DayScreen> screen;

    WeekMode& mode() const { return *screen->weekMode(); }
    // Both accessors dereference without a check, so a view has to exist by then; the tests use it
    // once the mode is week.
    WeekView& view() const { return *mode().view(); }
    QStringList headerKeys() const {
        QStringList keys;
        for (WeekDayHeader* h : view().headers()) keys << h->dayKey();
        return keys;
    }
    // Gives the first match in the grid's order, or null. Tests therefore wait for a card that is
    // still to appear, and look it up again after an edit instead of keeping the pointer.
    WeekCard* cardWithTitle(const QString& title) const {
        for (WeekCard* c : view().grid()->cards()) {
            if (c->entry().title == title) return c;
        }
        return nullptr;
    }
    // Shows the day and switches to the week view with Ctrl+2, once its pages are read.
    void showWeekOf(const QString& dayKey) {
        waitForTask(day.changeDay(dayKey));
        QTest::keyClick(screen.get(), Qt::Key_2, Qt::ControlModifier);
        QTRY_VERIFY(mode().isWeek());
        // A finished load alone could still belong to another week, so the wait also asks for
        // seven pages and for heads that include the wanted day.
        QTRY_VERIFY(!week.state().isLoading && week.state().days.size() == 7 &&
                    headerKeys().contains(dayKey));
    }
};

// Works on calendar days, so a week may cross a month or a year: from 2026-12-28 the last key is
// 2027-01-03.
QStringList keysFrom(const QString& first) {
    QStringList keys;
    for (int i = 0; i < 7; ++i) keys << addDaysToKey(first, i);
    return keys;
}

}  // namespace

// Each test makes its own fixture as a local declared before any WeekScreen, so the screen goes
// first at the end of the test and nothing is shared between tests.
class TestWeekView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sevenDaysFromTheWeeksFirstDay_data() {
        QTest::addColumn<bool>("sunday");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("first");
        QTest::newRow("monday, midweek") << false << "2025-05-07" << "2025-05-05";
        // Sunday closes a week that starts on Monday, so 11 May goes back six days to the 5th, not
        // forward to the 12th.
        QTest::newRow("monday, on a sunday") << false << "2025-05-11" << "2025-05-05";
        // 1 January 2027 is a Friday; its Monday lies four days back, in the old year.
        QTest::newRow("monday, across a year") << false << "2027-01-01" << "2026-12-28";
        QTest::newRow("sunday, midweek") << true << "2025-05-07" << "2025-05-04";
        // Saturday closes a week that starts on Sunday, so the 10th goes back six days to the 4th.
        QTest::newRow("sunday, on a saturday") << true << "2025-05-10" << "2025-05-04";
        QTest::newRow("sunday, on a sunday") << true << "2025-05-11" << "2025-05-11";
    }
    void sevenDaysFromTheWeeksFirstDay() {
        QFETCH(bool, sunday);
        QFETCH(QString, shown);
        QFETCH(QString, first);
        ScopeFixture f;
        // Set before the screen exists, so the first layout already has to use it; the change of a
        // shown week is tested at the end.
        waitForTask(f.scope().settings().setWeekStartsOnSunday(sunday));
        WeekScreen w(f);
        w.showWeekOf(shown);
        QCOMPARE(w.headerKeys(), keysFrom(first));
        for (WeekDayHeader* h : w.view().headers()) QVERIFY(h->isVisible());
        QVERIFY(!w.screen->body()->isVisible());
        QVERIFY(!w.view().rangeLabel()->text().isEmpty());
        // Turning the setting over re-lays the shown week from its other first day.
        waitForTask(f.scope().settings().setWeekStartsOnSunday(!sunday));
        // The new start is worked from the shown week's fourth day, not from the chosen day. In
        // the case "monday, on a sunday" the week begins on 5 May, its fourth day is the 8th, and
        // a Sunday start gives 4 May; the chosen 11 May would have given the 11th.
        QTRY_COMPARE(w.headerKeys().first(), WeekNotifier::weekStartKey(addDaysToKey(first, 3), !sunday));
    }

    void headsAndCardsShowTheStoredPages() {
        ScopeFixture f;
        storeWeek(f);
        waitForTask(f.scope().settings().setShowJapaneseHolidays(true));
        WeekScreen w(f);
        w.showWeekOf(QStringLiteral("2025-05-07"));
        WeekDayHeader* monday = w.view().headers().at(0);
        QCOMPARE(monday->notesLine(), QStringLiteral("Picnic by the river"));
        QVERIFY(monday->todoText().contains(QStringLiteral("1/3")));
        QVERIFY(!monday->holidayText().isEmpty());                 // Children's Day
        QVERIFY(!w.view().headers().at(1)->holidayText().isEmpty()); // its substitute day
        QVERIFY(w.view().headers().at(2)->holidayText().isEmpty());
        QVERIFY(w.view().headers().at(2)->todoText().isEmpty());
        QVERIFY(monday->accessibleName().contains(QStringLiteral("Picnic by the river")));

        const WeekGrid* grid = w.view().grid();
        QCOMPARE(grid->cards().size(), 3);
        // The day is an index into the heads from the week's first day, so 3 is Thursday 8 May.
        // The other numbers are the grid units given to card().
        struct Expect {
            QString title;
            int day;
            int x, y, width, height;
        };
        for (const Expect& e : {Expect{"Breakfast", 0, 0, 16, 2, 2}, Expect{"Walk", 0, 2, 20, 2, 4},
                                Expect{"Dentist", 3, 1, 30, 3, 3}}) {
            WeekCard* c = w.cardWithTitle(e.title);
            QVERIFY2(c, qPrintable(e.title));
            QVERIFY(c->isVisible());
            QCOMPARE(c->dayKey(), w.headerKeys().at(e.day));
            QCOMPARE(c->y(), e.y * WeekGrid::kRowHeight);
            QCOMPARE(c->height(), e.height * WeekGrid::kRowHeight);
            // The width check below takes 4 pixels off the column before dividing it by four. In a
            // column of 164 pixels, Dentist with its 3 units would be 160 * 3 / 4 = 120 wide, with
            // one pixel allowed for rounding.
            const QRect column = grid->dayColumn(e.day);
            QVERIFY(column.contains(c->geometry().topLeft()) && column.contains(c->geometry().topRight()));
            // Its part of the column: a quarter for each grid column.
            QVERIFY(qAbs(c->width() - (column.width() - 4) * e.width / 4) <= 1);
            QVERIFY(c->accessibleName().contains(e.title));
        }
        // The next week has none of them, and its cards go when it is shown.
        QTest::keyClick(w.screen.get(), Qt::Key_Right, Qt::AltModifier);
        QTRY_COMPARE(w.headerKeys().first(), QStringLiteral("2025-05-12"));
        // Retried separately from the heads, as the cards may follow later than the dates.
        QTRY_COMPARE(grid->cards().size(), 0);
    }

    void altArrowsMoveByAWeek() {
        ScopeFixture f;
        WeekScreen w(f);
        w.showWeekOf(QStringLiteral("2025-05-07"));
        QTest::keyClick(w.screen.get(), Qt::Key_Right, Qt::AltModifier);
        QTRY_COMPARE(w.headerKeys(), keysFrom(QStringLiteral("2025-05-12")));
        // The two presses come with no wait between them, so the second must count from the week
        // the first one asked for: from 12 May over the 5th to 28 April.
        QTest::keyClick(w.screen.get(), Qt::Key_Left, Qt::AltModifier);
        QTest::keyClick(w.screen.get(), Qt::Key_Left, Qt::AltModifier);
        QTRY_COMPARE(w.headerKeys(), keysFrom(QStringLiteral("2025-04-28")));
        w.view().nextButton()->click();
        QTRY_COMPARE(w.headerKeys(), keysFrom(QStringLiteral("2025-05-05")));
        // The day view keeps its own day meanwhile.
        QCOMPARE(w.day.state().currentDay.date, QStringLiteral("2025-05-07"));
        // Today brings today's week.
        QTest::keyClick(w.screen.get(), Qt::Key_T, Qt::ControlModifier);
        // Looks for today anywhere among the heads, because its place depends on the weekday the
        // test runs on.
        QTRY_VERIFY(w.headerKeys().contains(dateToKey(DateTime::nowLocal())));
    }

    void aDaysHeadOpensItInTheDayView() {
        ScopeFixture f;
        WeekScreen w(f);
        w.showWeekOf(QStringLiteral("2025-05-07"));
        // Index 4 counted from Monday 5 May is Friday the 9th.
        WeekDayHeader* friday = w.view().headers().at(4);
        QTest::mouseClick(friday, Qt::LeftButton);
        QTRY_COMPARE(w.day.state().currentDay.date, QStringLiteral("2025-05-09"));
        QTRY_VERIFY(!w.mode().isWeek());
        QVERIFY(w.screen->body()->isVisible());
        // The stored choice has to change along with the mode, or the next start would come up in
        // the week view again.
        QVERIFY(!f.scope().settings().state().weekView);
        // Alt+Right moves by a day again in the day view.
        QTest::keyClick(w.screen.get(), Qt::Key_Right, Qt::AltModifier);
        QTRY_COMPARE(w.day.state().currentDay.date, QStringLiteral("2025-05-10"));
        // From the keyboard: Enter on a focused head.
        w.showWeekOf(QStringLiteral("2025-05-10"));
        // Monday's head is used while the day view is on 10 May, so the date can only match if the
        // key press really opened that head's day.
        w.view().headers().at(0)->setFocus();
        QTest::keyClick(w.view().headers().at(0), Qt::Key_Return);
        QTRY_COMPARE(w.day.state().currentDay.date, QStringLiteral("2025-05-05"));
    }

    void theChoiceOutlivesARestart() {
        ScopeFixture f;
        {
            WeekScreen w(f);
            QVERIFY(!w.mode().isWeek());
            QTest::keyClick(w.screen.get(), Qt::Key_2, Qt::ControlModifier);
            QTRY_VERIFY(w.mode().isWeek());
            QVERIFY(w.mode().toggle()->isChecked());
            // The toggle is labelled with the view it leads to, so in the week view it carries the
            // text for the day view.
            QCOMPARE(w.mode().toggle()->text(), AppStrings::of().dayViewToggle());
        }
        f.restart();
        {
            WeekScreen w(f);
            // Nothing has been pressed on this new screen: the mode must come from the stored
            // setting. The heads may still need a moment, hence the retry that follows.
            QVERIFY(w.mode().isWeek());
            QTRY_COMPARE(w.headerKeys().size(), 7);
            QVERIFY(w.headerKeys().contains(w.day.state().currentDay.date));
            // The header's toggle goes back to the day.
            w.mode().toggle()->click();
            QTRY_VERIFY(!w.mode().isWeek());
        }
        f.restart();
        WeekScreen w(f);
        // The week view had been stored before, so this shows that going back to the day view
        // replaced that choice.
        QVERIFY(!w.mode().isWeek());
    }

    void aCardOpensItsDialogAndSavesItsOwnDay() {
        ScopeFixture f;
        storeWeek(f);
        WeekScreen w(f);
        w.showWeekOf(QStringLiteral("2025-05-05"));  // the day controller shows Monday
        // Thursday is not the day controller's page: the store takes the edit and its queue row.
        QTest::mouseClick(w.cardWithTitle(QStringLiteral("Dentist")), Qt::LeftButton);
        QTRY_VERIFY(w.mode().openDialog());
        TimelineEntryDialog* dialog = w.mode().openDialog();
        QCOMPARE(dialog->titleField()->text(), QStringLiteral("Dentist"));
        dialog->titleField()->setText(QStringLiteral("Dentist at ten"));
        dialog->save();
        QTRY_VERIFY(w.cardWithTitle(QStringLiteral("Dentist at ten")));
        // value(0) gives a default entry when the list is empty, so a lost card fails the
        // comparison instead of reading out of range.
        QTRY_COMPARE(waitForTask(f.scope().database().getDay(QStringLiteral("2025-05-08")))->timelineEntries.value(0).title,
                     QStringLiteral("Dentist at ten"));
        const QList<PendingChange> queued = waitForTask(f.scope().database().getPendingChanges());
        // Asks only that a row for Thursday is queued, so other rows do not matter.
        QVERIFY(std::any_of(queued.begin(), queued.end(),
                            [](const PendingChange& c) { return c.entityId == QStringLiteral("2025-05-08"); }));
        // Monday is the day controller's page: the edit goes through it.
        QTRY_VERIFY(!w.mode().openDialog());
        // The wait above matters: until the first dialog is gone, openDialog() could still return
        // it. This card is opened with focus and Return, the keyboard's way to do the earlier
        // click.
        w.cardWithTitle(QStringLiteral("Walk"))->setFocus();
        QTest::keyClick(w.cardWithTitle(QStringLiteral("Walk")), Qt::Key_Return);
        QTRY_VERIFY(w.mode().openDialog());
        w.mode().openDialog()->titleField()->setText(QStringLiteral("Long walk"));
        w.mode().openDialog()->save();
        // Checked in the day notifier's own page, as a write to the store alone would leave that
        // page with the old title.
        QTRY_VERIFY(std::any_of(w.day.state().currentDay.timelineEntries.begin(),
                                w.day.state().currentDay.timelineEntries.end(),
                                [](const TimelineEntry& e) { return e.title == QStringLiteral("Long walk"); }));
        QTRY_VERIFY(w.cardWithTitle(QStringLiteral("Long walk")));
    }

    // A card of the week is repeated from its dialog: the copies are on the later days' pages,
    // shown by the week, and a copy's dialog offers the series' actions.
    void aCardOfTheWeekIsRepeated() {
        ScopeFixture f;
        storeWeek(f);
        WeekScreen w(f);
        w.showWeekOf(QStringLiteral("2025-05-05"));
        QTest::mouseClick(w.cardWithTitle(QStringLiteral("Dentist")), Qt::LeftButton);
        QTRY_VERIFY(w.mode().openDialog());
        QTest::mouseClick(w.mode().openDialog()->repeatButton(), Qt::LeftButton);
        RepeatDialog* repeat = nullptr;
        QTRY_VERIFY((repeat = w.screen->findChild<RepeatDialog*>()));
        // The number counts the copies and not the original: 2 gives cards on the 9th and 10th
        // beside the one on the 8th, and none on the 11th.
        repeat->timesField()->setValue(2);
        QTest::mouseClick(repeat->confirmButton(), Qt::LeftButton);
        // Reads the week notifier's pages rather than the widgets. A date outside the shown week
        // gives an empty list, just like a day without cards.
        const auto titlesOn = [&w](const QString& key) {
            QStringList out;
            for (const DayPage& page : w.week.state().days) {
                if (page.date != key) continue;
                for (const TimelineEntry& e : page.timelineEntries) out << e.title;
            }
            return out;
        };
        QTRY_COMPARE(titlesOn(QStringLiteral("2025-05-09")), QStringList{QStringLiteral("Dentist")});
        QTRY_COMPARE(titlesOn(QStringLiteral("2025-05-10")), QStringList{QStringLiteral("Dentist")});
        QVERIFY(titlesOn(QStringLiteral("2025-05-11")).isEmpty());
        QCOMPARE(waitForTask(f.scope().database().getDay(QStringLiteral("2025-05-10")))->timelineEntries.size(), 1);
        QTRY_VERIFY(!w.mode().openDialog());
        // The series must be known under the original card's id too, not only under those of its
        // copies.
        QTRY_VERIFY(f.scope().repeatCards().isRepeated(QStringLiteral("h1")));
        // Three cards now bear this title and the first in the grid's order is taken; whichever it
        // is, its dialog must offer the action for the following ones.
        QTest::mouseClick(w.cardWithTitle(QStringLiteral("Dentist")), Qt::LeftButton);
        QTRY_VERIFY(w.mode().openDialog());
        QVERIFY(w.mode().openDialog()->saveFollowingButton()->isVisible());
    }

    void aWeekEditReachesTheServerAsAnOrdinaryPage() {
        SyncTestServer server;
        QVERIFY(server.start());
        QByteArrayList pages;
        for (const DayPage& page : weekPages()) pages << page.toJsonText();
        // The page texts are already JSON, so joining them with commas inside brackets makes the
        // array the server loads.
        server.loadPages(QStringLiteral("journal"), '[' + pages.join(',') + ']');
        ScopeFixture f({ScopeFixture::serverNotebook(QStringLiteral("s"), QStringLiteral("journal"), server.baseUrl())});
        WeekScreen w(f);
        QTRY_COMPARE(w.day.state().syncStatus, SyncStatus::synced);
        // The first full download has brought the week into the store.
        QTRY_VERIFY(waitForTask(f.scope().database().getDay(QStringLiteral("2025-05-08"))).has_value());
        w.showWeekOf(QStringLiteral("2025-05-05"));
        QTRY_VERIFY(w.cardWithTitle(QStringLiteral("Dentist")));
        QTRY_COMPARE(w.day.state().syncStatus, SyncStatus::synced);
        // Cleared only once the state is synced again, so that requests of the first download are
        // not counted among those of the edit.
        server.clearLog();
        QTest::mouseClick(w.cardWithTitle(QStringLiteral("Dentist")), Qt::LeftButton);
        QTRY_VERIFY(w.mode().openDialog());
        w.mode().openDialog()->titleField()->setText(QStringLiteral("Dentist at ten"));
        w.mode().openDialog()->save();
        // A missing key or index in these JSON lookups ends in an empty string, so the check can
        // be retried until the server has the page.
        QTRY_COMPARE(server.storedPages(QStringLiteral("journal"))
                         .value(QStringLiteral("2025-05-08")).toObject()
                         .value(QStringLiteral("timelineEntries")).toArray().at(0).toObject()
                         .value(QStringLiteral("title")).toString(),
                     QStringLiteral("Dentist at ten"));
        // Only day pages went to the server: nothing of the week as such.
        for (const QJsonObject& request : server.requestLog()) {
            const QString path = request.value(QStringLiteral("path")).toString();
            QVERIFY2(path.startsWith(QStringLiteral("/api/days/")) || path.startsWith(QStringLiteral("/api/holidays")) ||
                         path == QStringLiteral("/api/health"),
                     qPrintable(path));
        }
        // The server having the page is not enough: the queued change must also be removed, or it
        // would still count as pending.
        QTRY_VERIFY(waitForTask(f.scope().database().getPendingChanges()).isEmpty());
    }

    void theWeekFollowsTheDayViewAndTheNotebook() {
        ScopeFixture f({ScopeFixture::localNotebook(QStringLiteral("a"), QStringLiteral("db_a")),
                        ScopeFixture::localNotebook(QStringLiteral("b"), QStringLiteral("db_b"))});
        storeWeek(f);
        WeekScreen w(f);
        w.showWeekOf(QStringLiteral("2025-05-06"));
        QTRY_COMPARE(w.view().grid()->cards().size(), 3);
        // What the day controller holds for its day shows at once (notes are typed there).
        w.day.updateNotes(QStringLiteral("Typed just now"));
        // Tuesday 6 May has no stored page from storeWeek(), so this line can only come from the
        // edit just made through the day notifier.
        QTRY_COMPARE(w.view().headers().at(1)->notesLine(), QStringLiteral("Typed just now"));
        // Another notebook, another week's pages.
        waitForTask(w.day.switchNotebook(QStringLiteral("b")));
        QTRY_COMPARE(w.view().grid()->cards().size(), 0);
        QTRY_VERIFY(w.view().headers().at(0)->notesLine().isEmpty());
        // Switching the notebook changes the pages but keeps the week that was shown.
        QCOMPARE(w.headerKeys().first(), QStringLiteral("2025-05-05"));
    }

    void aWriteThatFailsIsTold() {
        ScopeFixture f;
        storeWeek(f);
        WeekScreen w(f);
        w.showWeekOf(QStringLiteral("2025-05-11"));
        // Set after the week is loaded, so that only the edit meets the failure. The shown day is
        // Sunday, so Thursday's card is saved through the week and not through the day notifier's
        // page.
        f.scope().database().setEditWriteCheck([] { throw std::runtime_error("disk full"); });
        QTest::mouseClick(w.cardWithTitle(QStringLiteral("Dentist")), Qt::LeftButton);
        QTRY_VERIFY(w.mode().openDialog());
        w.mode().openDialog()->titleField()->setText(QStringLiteral("Dentist at ten"));
        w.mode().openDialog()->save();
        QTRY_VERIFY(w.week.state().errorMessage.value_or(QString()).contains(QStringLiteral("disk full")));
        // Searches the visible labels of the whole screen for the reason only, so the test does
        // not depend on where the message appears or how it is worded around it.
        const auto told = [&w] {
            const QList<QLabel*> labels = w.screen->findChildren<QLabel*>();
            return std::any_of(labels.begin(), labels.end(), [](QLabel* l) {
                return l->isVisible() && l->text().contains(QStringLiteral("disk full"));
            });
        };
        QTRY_VERIFY(told());
        // The stored page is as it was.
        QCOMPARE(waitForTask(f.scope().database().getDay(QStringLiteral("2025-05-08")))->timelineEntries.value(0).title,
                 QStringLiteral("Dentist"));
    }

    void keysReachEveryCard() {
        ScopeFixture f;
        storeWeek(f);
        WeekScreen w(f);
        w.showWeekOf(QStringLiteral("2025-05-07"));
        // Tab from the last day's head goes to the first card, then through the cards.
        w.view().headers().last()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), w.cardWithTitle(QStringLiteral("Breakfast")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w.cardWithTitle(QStringLiteral("Walk")));
        // Arrows: up within the day, right to the nearest card of a later day.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), w.cardWithTitle(QStringLiteral("Breakfast")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), w.cardWithTitle(QStringLiteral("Walk")));
        // Tuesday and Wednesday have no cards, so the move must pass over them to Thursday.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), w.cardWithTitle(QStringLiteral("Dentist")));
        // Back on Monday the nearer card by row wins: Dentist starts at row 30, Walk at 20 and
        // Breakfast at 16.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QCOMPARE(QApplication::focusWidget(), w.cardWithTitle(QStringLiteral("Walk")));
        // Every card and head has a name a screen reader says.
        for (WeekCard* c : w.view().grid()->cards()) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c);
            QVERIFY(a && !a->text(QAccessible::Name).isEmpty());
        }
        for (WeekDayHeader* h : w.view().headers()) QVERIFY(!h->accessibleName().isEmpty());
        QVERIFY(!w.mode().toggle()->accessibleName().isEmpty());
        QVERIFY(!w.view().previousButton()->accessibleName().isEmpty());
    }

    void draggingACardMovesItToAnotherDayAndHour() {
        ScopeFixture f;
        storeWeek(f);
        WeekScreen w(f);
        w.showWeekOf(QStringLiteral("2025-05-11"));  // the day controller shows Sunday
        WeekCard* dentist = w.cardWithTitle(QStringLiteral("Dentist"));
        const WeekGrid* grid = w.view().grid();
        // From Thursday to Saturday, four rows lower.
        const QPoint from = dentist->rect().center();
        // The shift is exactly two columns across, so the card keeps its place within the column
        // and gridX stays 1; four rows down turn row 30 into 34.
        const QPoint offset(grid->dayColumn(5).left() - grid->dayColumn(3).left(), 4 * WeekGrid::kRowHeight);
        QTest::mousePress(dentist, Qt::LeftButton, {}, from);
        // Built by hand so that the move reports the left button as held, which is what makes it a
        // drag. The changed button is NoButton, since a move presses nothing.
        QMouseEvent move(QEvent::MouseMove, QPointF(from + offset), dentist->mapToGlobal(QPointF(from + offset)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dentist, &move);
        QTest::mouseRelease(dentist, Qt::LeftButton, {}, from + offset);
        QTRY_VERIFY(waitForTask(f.scope().database().getDay(QStringLiteral("2025-05-08")))->timelineEntries.isEmpty());
        // Read once, without a retry: by the time Thursday is seen empty, Saturday must already
        // hold the card.
        const auto saturday = waitForTask(f.scope().database().getDay(QStringLiteral("2025-05-10")));
        QVERIFY(saturday && saturday->timelineEntries.size() == 1);
        QCOMPARE(saturday->timelineEntries.first().gridY, 34);
        QCOMPARE(saturday->timelineEntries.first().gridX, 1);
        QTRY_COMPARE(w.cardWithTitle(QStringLiteral("Dentist"))->dayKey(), QStringLiteral("2025-05-10"));
        QVERIFY(!w.mode().openDialog());  // a drag is no click
    }
};

QTEST_MAIN(TestWeekView)
#include "test_week_view.moc"
