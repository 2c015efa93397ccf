// Moving between days where the local clock changes: a day is 23, 25 or 24.5 hours long on
// such days, and a zone may skip a whole day. Each case runs in its zone (TZ) on the real day
// screen, controller and store.
#include "day/date_bar.h"
#include "day/date_cell.h"
#include "kit/bottom_sheet.h"
#include "kit/icon_button.h"
#include "models/day_key.h"
#include "providers/day_notifier.h"
#include "scope_fixture.h"
#include "screens/day_screen.h"
#include "search/search_screen.h"
#include "services/store/database_service.h"
#include "services/tasks/task_wait.h"
#include "timeline/timeline_canvas.h"
#include "zone_scope.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <ctime>
#include <memory>

namespace {

// The day screen on top of a fixture's scope. Members are initialised in the order of their
// declaration, so the controller is booted before the screen is built. A failed QVERIFY in the
// constructor returns from the constructor, not from the case.
struct Screen {
    explicit Screen(ScopeFixture& f) : day(f.bootedDay()), screen(std::make_unique<DayScreen>(f.scope())) {
        screen->resize(1280, 720);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
    }
    // Compares without polling: the day must be the shown one by the time the task has ended.
    void show(const QString& key) {
        waitForTask(day.changeDay(key));
        QCOMPARE(shown(), key);
    }
    // The key comes from the controller and the title from the widget, so a case that checks both
    // also finds a view that fell behind the state.
    QString shown() const { return day.state().currentDay.date; }
    QString title() const { return screen->dateBar()->titleLabel()->text(); }

    // Belongs to the fixture, which therefore has to be declared before this object and outlive
    // it.
    DayNotifier& day;
    std::unique_ptr<DayScreen> screen;
};

}  // namespace

class TestClockChangeDays : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows mix directions and input paths: byKeys selects Alt with an arrow key, otherwise the
    // date bar's button is clicked. Adding 24 hours to midnight of Berlin's 25-hour day gives
    // 23:00 of the same day, so a step counted in hours would not leave it.
    void previousAndNextAreCalendarDays_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("byKeys");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("title");
        // 25 and 23 hours: the clocks go back an hour, or forward.
        QTest::newRow("Berlin, next from the 25-hour day")
            << QByteArray("Europe/Berlin") << "2024-10-27" << 1 << false << "2024-10-28" << "2024年10月28日 (月)";
        // Here 24 hours before midnight of 1 April is 23:00 on 30 March, one day too far.
        QTest::newRow("Berlin, previous into the 23-hour day")
            << QByteArray("Europe/Berlin") << "2024-04-01" << -1 << true << "2024-03-31" << "2024年3月31日 (日)";
        // Santiago changes its clocks at midnight: one midnight does not exist, one comes twice.
        QTest::newRow("Santiago, next onto the day that begins twice")
            << QByteArray("America/Santiago") << "2024-04-06" << 1 << true << "2024-04-07" << "2024年4月7日 (日)";
        // 8 September starts at 01:00 there, so no instant is its local midnight; the key has to
        // carry the day.
        QTest::newRow("Santiago, previous onto the day without a midnight")
            << QByteArray("America/Santiago") << "2024-09-09" << -1 << false << "2024-09-08" << "2024年9月8日 (日)";
        // Lord Howe shifts by half an hour.
        QTest::newRow("Lord Howe, next from the 24.5-hour day")
            << QByteArray("Australia/Lord_Howe") << "2024-04-07" << 1 << true << "2024-04-08" << "2024年4月8日 (月)";
        // 24 hours before midnight of 7 October is 23:30 on the 5th, which would pass over the
        // 6th.
        QTest::newRow("Lord Howe, previous into the 23.5-hour day")
            << QByteArray("Australia/Lord_Howe") << "2024-10-07" << -1 << false << "2024-10-06" << "2024年10月6日 (日)";
        // Apia skipped 30 December 2011 entirely; its page is still there.
        QTest::newRow("Apia, next onto the skipped day")
            << QByteArray("Pacific/Apia") << "2011-12-29" << 1 << false << "2011-12-30" << "2011年12月30日 (金)";
        // The day stepped from has no instant at all in this zone, yet it has a neighbour on
        // either side.
        QTest::newRow("Apia, next from the skipped day")
            << QByteArray("Pacific/Apia") << "2011-12-30" << 1 << true << "2011-12-31" << "2011年12月31日 (土)";
        // 24 hours before midnight of the 31st is midnight of the 29th, so a step in hours would
        // miss the 30th.
        QTest::newRow("Apia, previous onto the skipped day")
            << QByteArray("Pacific/Apia") << "2011-12-31" << -1 << true << "2011-12-30" << "2011年12月30日 (金)";
    }
    void previousAndNextAreCalendarDays() {
        QFETCH(QByteArray, zone);
        QFETCH(QString, from);
        QFETCH(int, step);
        QFETCH(bool, byKeys);
        QFETCH(QString, expected);
        QFETCH(QString, title);
        // The zone is set before the fixture and the screen exist, and as the first local it is
        // destroyed last, after both of them.
        ZoneScope inZone(zone);
        ScopeFixture f;
        Screen s(f);
        s.show(from);
        if (byKeys) {
            QTest::keyClick(s.screen.get(), step > 0 ? Qt::Key_Right : Qt::Key_Left, Qt::AltModifier);
        } else {
            DateBar* bar = s.screen->dateBar();
            QTest::mouseClick(step > 0 ? bar->nextButton() : bar->previousButton(), Qt::LeftButton);
        }
        // A click or key only starts the change, so the day is polled for; the title must agree as
        // soon as the state does.
        QTRY_COMPARE(s.shown(), expected);
        QCOMPARE(s.title(), title);
    }

    // The skipped day keeps its key wherever a day is chosen: the month sheet, a search
    // result, and a change of notebook while it is shown.
    void aSkippedDayKeepsItsKey() {
        ZoneScope inZone("Pacific/Apia");
        ScopeFixture f({ScopeFixture::localNotebook(QStringLiteral("a"), QStringLiteral("db_a")),
                        ScopeFixture::localNotebook(QStringLiteral("b"), QStringLiteral("db_b"))});
        Screen s(f);
        const QString skipped = QStringLiteral("2011-12-30");

        // Opens the sheet from the 29th, so that one press of Right has to land on the skipped
        // day's cell.
        s.show(QStringLiteral("2011-12-29"));
        QTest::keyClick(s.screen.get(), Qt::Key_G, Qt::ControlModifier);
        QVERIFY(BottomSheet::openSheet(s.screen.get()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        // The arrow key moves the focus to another cell, so the focus widget is asked for again.
        auto* cell = qobject_cast<DateCell*>(QApplication::focusWidget());
        QVERIFY(cell);
        QCOMPARE(cell->look().cell.dayKey(), skipped);
        QTest::keyClick(cell, Qt::Key_Return);
        QTRY_COMPARE(s.shown(), skipped);

        // Leaves the skipped day first; otherwise the check after the jump would hold without any
        // jump.
        s.show(QStringLiteral("2024-01-01"));
        SearchScreen search(f.scope());
        search.jumpToDay(skipped);
        QTRY_COMPARE(s.shown(), skipped);

        {
            // Fills notebook b through a store object of its own. The block ends its life before
            // the controller switches to that notebook.
            DatabaseService other(f.documentsDir());
            other.switchDatabase(QStringLiteral("db_b"));
            DayPage page = DayPage::empty(skipped);
            page.notes = QStringLiteral("notebook b");
            waitForTask(other.saveDayCache(page));
        }
        waitForTask(s.day.switchNotebook(QStringLiteral("b")));
        // The key is the same before and after the switch, so the notes are what tells that b's
        // page was loaded.
        QTRY_COMPARE(s.day.state().currentDay.notes, QStringLiteral("notebook b"));
        QCOMPARE(s.shown(), skipped);
    }

    // A card moved on a day whose clock changes takes the wall-clock times of its rows: row
    // 26 is 13:00 there too, and the bottom row ends at the next day's midnight.
    void aMovedCardTakesTheWallClockTimesOfItsRows_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("key");
        QTest::newRow("Berlin, 25 hours") << QByteArray("Europe/Berlin") << "2024-10-27";
        QTest::newRow("Berlin, 23 hours") << QByteArray("Europe/Berlin") << "2024-03-31";
        QTest::newRow("Lord Howe, 24.5 hours") << QByteArray("Australia/Lord_Howe") << "2024-04-07";
    }
    // A row is half an hour of wall-clock time: row 26 is 13:00. Thirteen hours after midnight it
    // is 12:00 on Berlin's 25-hour day and 14:00 on the 23-hour one, so times worked out from
    // elapsed hours would fail here.
    void aMovedCardTakesTheWallClockTimesOfItsRows() {
        QFETCH(QByteArray, zone);
        QFETCH(QString, key);
        ZoneScope inZone(zone);
        ScopeFixture f;
        Screen s(f);
        s.show(key);
        const QDate day = calendarDateOfKey(key);
        // Taken from the calendar date, not by adding hours, as the bottom row's end has to be the
        // next date's midnight.
        const QDate next = day.addDays(1);
        TimelineEntry e;
        e.id = QStringLiteral("card");
        e.title = QStringLiteral("Meeting");
        e.start = DateTime::local(day.year(), day.month(), day.day(), 10, 0);
        e.end = DateTime::local(day.year(), day.month(), day.day(), 11, 30);
        // Row 20 is 10:00 and three rows are 90 minutes, which agrees with the start and end
        // above.
        e.gridY = 20;
        e.gridHeight = 3;
        waitForTask(s.day.addTimelineEntry(e));
        auto* canvas = s.screen->findChild<TimelineCanvas*>();
        QVERIFY(canvas);
        canvas->setSelectedId(e.id);
        canvas->setFocus();
        // One row per press: 20 + 6 = 26, and the length of 90 minutes goes along to 14:30.
        for (int i = 0; i < 6; ++i) QTest::keyClick(canvas, Qt::Key_Down);
        const auto& moved = s.day.state().currentDay.timelineEntries.last();
        QCOMPARE(moved.gridY, 26);
        QCOMPARE(moved.start->fields().hour, 13);
        QCOMPARE(*moved.start, DateTime::local(day.year(), day.month(), day.day(), 13, 0));
        QCOMPARE(*moved.end, DateTime::local(day.year(), day.month(), day.day(), 14, 30));
        // More presses than there is room for. The day has 48 rows, so from row 26 the card can be
        // 22 high; 19 presses take it from 3 to 22 and the other 11 must change nothing.
        for (int i = 0; i < 30; ++i) QTest::keyClick(canvas, Qt::Key_Down, Qt::ShiftModifier);
        const auto& grown = s.day.state().currentDay.timelineEntries.last();
        QCOMPARE(grown.gridHeight, 22);
        QCOMPARE(*grown.end, DateTime::local(next.year(), next.month(), next.day(), 0, 0));
        // Lets the saves started by the key presses end before the screen and the fixture are torn
        // down.
        QTRY_COMPARE(s.day.pendingWork(), 0);
    }
};

QTEST_MAIN(TestClockChangeDays)
#include "test_clock_change_days.moc"
