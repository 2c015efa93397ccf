/*
 * Drives the day screen as a user would, with clicks and key presses, and checks the outcome in
 * the controller's state, the widgets and the store. A case builds a fixture, then the screen on
 * top of it, and may write pages straight into the store or its SQLite file. Day changes, saves
 * and relayouts can finish later, so such results are polled with the QTRY macros, while a plain
 * QCOMPARE demands the value at once. Section views are remade for another day, so they are looked
 * up again after a change.
 */
#include "day/date_bar.h"
#include "day/date_cell.h"
#include "day/journal_date_picker_sheet.h"
#include "day/notebook_chip.h"
#include "day/notebook_switcher.h"
#include "day/notes_view.h"
#include "day/sync_indicator.h"
#include "day/todo_list_view.h"
#include "day/todo_row.h"
#include "drawing/holiday_flag.h"
#include "kit/bottom_sheet.h"
#include "kit/icon_button.h"
#include "kit/limited_text_edit.h"
#include "kit/message_bar.h"
#include "kit/page_overlay.h"
#include "kit/pill.h"
#include "l10n/app_strings.h"
#include "l10n/journal_colors.h"
#include "main/navigator.h"
#include "providers/day_notifier.h"
#include "providers/settings_notifier.h"
#include "scope_fixture.h"
#include "screens/day_body_position.h"
#include "screens/day_screen.h"
#include "services/store/database_service.h"
#include "services/tasks/task_wait.h"
#include "settings/settings_screen.h"
#include "sync_test_server.h"
#include "timeline/timeline_canvas.h"
#include "timeline/timeline_geometry.h"
#include "timeline/timeline_view.h"

#include <QDir>
#include <QLineEdit>
#include <sqlite3.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <memory>

// Needed by the data-driven cases, whose columns carry section lists; it has to stand outside any
// namespace and before their use.
Q_DECLARE_METATYPE(QList<DaySectionType>)

namespace {

// The day screen of a fixture's scope in a window of the application's size.
struct ScreenUnderTest {
    // The controller is booted in the initialiser, before the screen is built on it. The checks in
    // here return from the constructor alone, so a case goes on after a failure.
    explicit ScreenUnderTest(ScopeFixture& f, QSize size = QSize(1280, 720)) : day(f.bootedDay()) {
        screen = std::make_unique<DayScreen>(f.scope());
        // The root's navigator places the print, search and settings actions.
        new Navigator(f.scope(), *screen);
        // The size is set before the window shows, so the first layout already has the number of
        // columns the case asks for.
        screen->resize(size);
        screen->show();
        // The cases test visibility and focus, which need the window to be on screen.
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
    }
    // Owned by the fixture, so the fixture must be declared first and live longer.
    DayNotifier& day;
    std::unique_ptr<DayScreen> screen;

    QString shown() const { return day.state().currentDay.date; }
    QPushButton* todayButton() const { return screen->findChild<QPushButton*>(QStringLiteral("todayButton")); }
};

// A window narrow enough for the page in one column.
constexpr QSize kOneColumn(900, 720);

QString key(const DateTime& d) { return dateToKey(d); }

// The shown section view of a kind ("notes", "todo", "timeline").
QWidget* sectionView(const DayScreen& screen, const QString& name) {
    // A section key has the form notebook_day_name, for example nb1_2025-05-03_notes, so the name
    // is matched together with the underscore before it. Gives null when the notebook does not
    // show that section.
    for (QWidget* view : screen.sectionViews()) {
        if (view->property("sectionKey").toString().endsWith(u'_' + name)) return view;
    }
    return nullptr;
}

// Reads the store, not the controller's state, so it tells whether a save has arrived. A day
// without a cached page and a page without notes both give an empty string; a caller should
// compare with real text.
QString cachedNotes(ScopeFixture& f, const QString& key) {
    const auto page = waitForTask(f.scope().database().getDay(key));
    return page ? page->notes : QString();
}

}  // namespace

// The day screen through the real day controller and store: navigation by buttons and keys,
// the date's accent and holiday badge, the sections in the notebook's order, the header.
class TestDayScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void navigatesByButtonsAndKeys() {
        ScopeFixture f;
        ScreenUnderTest t(f);
        // Read once and used as the base of each expected day below.
        const DateTime today = DateTime::nowLocal();
        QCOMPARE(t.shown(), key(today));
        // On today's page: no Today button, the Today pill beside the date.
        QVERIFY(!t.todayButton()->isVisible());
        QVERIFY(t.screen->dateBar()->todayPill()->isVisible());

        QTest::mouseClick(t.screen->dateBar()->nextButton(), Qt::LeftButton);
        // A day is 24 × 60 × 60 × 1,000,000 = 86'400'000'000 microseconds.
        QTRY_COMPARE(t.shown(), key(today.addMicroseconds(86'400'000'000LL)));
        QVERIFY(t.todayButton()->isVisible());
        QVERIFY(!t.screen->dateBar()->todayPill()->isVisible());

        QTest::mouseClick(t.screen->dateBar()->previousButton(), Qt::LeftButton);
        QTRY_COMPARE(t.shown(), key(today));
        QTest::mouseClick(t.screen->dateBar()->previousButton(), Qt::LeftButton);
        QTRY_COMPARE(t.shown(), key(today.addMicroseconds(-86'400'000'000LL)));

        // Pressed from yesterday's page, so the button has to lead forward here; Ctrl+T below has
        // to lead back.
        QTest::mouseClick(t.todayButton(), Qt::LeftButton);
        QTRY_COMPARE(t.shown(), key(today));

        // The number is the distance from today expected after the key, not the length of the
        // step: the keys go +1, +1, +1, -1, -1, which gives 1, 2, 3, 2, 1.
        struct Step {
            QKeyCombination keys;
            int days;
        };
        const Step steps[] = {{Qt::ALT | Qt::Key_Right, 1}, {Qt::ALT | Qt::Key_Right, 2},
                              {Qt::CTRL | Qt::Key_PageDown, 3}, {Qt::ALT | Qt::Key_Left, 2},
                              {Qt::CTRL | Qt::Key_PageUp, 1}};
        for (const Step& step : steps) {
            QTest::keyClick(t.screen.get(), step.keys.key(), step.keys.keyboardModifiers());
            QTRY_COMPARE(t.shown(), key(today.addMicroseconds(step.days * 86'400'000'000LL)));
        }
        // The steps end on tomorrow, so the shortcut has a way to go.
        QTest::keyClick(t.screen.get(), Qt::Key_T, Qt::ControlModifier);
        QTRY_COMPARE(t.shown(), key(today));
    }

    // An empty holiday means that the day has none, and the accent "none" that the date keeps its
    // ordinary colour. The show column is the user's setting for holidays.
    void accentColourTable_data() {
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("holiday");
        QTest::addColumn<bool>("show");
        QTest::addColumn<QString>("accent");
        // 2025-05-03 is a Saturday and a holiday; 05-04 a Sunday; 05-06 a Tuesday.
        QTest::newRow("Saturday holiday shown") << "2025-05-03" << "憲法記念日" << true << "red";
        // With holidays hidden the name counts for nothing, and the Saturday blue comes through.
        QTest::newRow("Saturday holiday hidden") << "2025-05-03" << "憲法記念日" << false << "blue";
        QTest::newRow("plain Saturday") << "2025-05-10" << "" << true << "blue";
        // Red without a holiday and with holidays hidden: Sunday does not depend on the setting.
        QTest::newRow("Sunday") << "2025-05-11" << "" << false << "red";
        QTest::newRow("weekday holiday shown") << "2025-05-06" << "振替休日" << true << "red";
        // A hidden holiday on a weekday leaves no accent, as there is no weekend colour to fall
        // back on.
        QTest::newRow("weekday holiday hidden") << "2025-05-06" << "振替休日" << false << "none";
        QTest::newRow("weekday") << "2025-05-07" << "" << true << "none";
    }
    void accentColourTable() {
        QFETCH(QString, day);
        QFETCH(QString, holiday);
        QFETCH(bool, show);
        QFETCH(QString, accent);
        const JournalColors colors = JournalColors::current();
        // The function under test tells "no holiday" by an empty optional, so the table's empty
        // string is converted first.
        const std::optional<QString> name = holiday.isEmpty() ? std::nullopt : std::optional<QString>(holiday);
        const std::optional<QColor> got = dateAccentColor(calendarDateOfKey(day), name, show, colors);
        // The expected colours come from the same palette that is passed in, so the table checks
        // the choice of accent and not a shade.
        const std::optional<QColor> want = accent == QLatin1String("red")    ? std::optional<QColor>(colors.accentRed)
                                           : accent == QLatin1String("blue") ? std::optional<QColor>(colors.accentBlue)
                                                                             : std::nullopt;
        QCOMPARE(got, want);
    }

    // Follows one Saturday holiday from a stored page without a holiday name up to the painted
    // badge, then switches holidays off and expects the look of a plain Saturday.
    void saturdayHolidayOnTheScreen() {
        ScopeFixture f;
        ScreenUnderTest t(f);
        // A cached page of that day that carries no holiday name of its own.
        DayPage cached = DayPage::empty(QStringLiteral("2025-05-03"));
        cached.notes = QStringLiteral("cached");
        waitForTask(f.scope().database().saveDayCache(cached));
        waitForTask(t.day.changeDate(DateTime::local(2025, 5, 3)));
        // The stored notes are there when the change has ended. The holiday name is polled for, as
        // it is added to a page that was saved without one.
        QCOMPARE(t.day.state().currentDay.notes, QStringLiteral("cached"));
        QTRY_COMPARE(t.day.state().currentDay.holidayName, std::optional<QString>(QStringLiteral("憲法記念日")));
        DateBar* bar = t.screen->dateBar();
        const JournalColors colors = JournalColors::current();
        QTRY_VERIFY(bar->holidayBadge()->isVisible());
        QCOMPARE(bar->holidayBadge()->text(), QStringLiteral("憲法記念日"));
        // Its flag is painted, not an emoji the typefaces lack: a white cloth with a red sun.
        const QRectF flagBox = bar->holidayBadge()->leadingRect();
        // The flag's shapes are worked out again from the badge's box, so the sampled points
        // follow its size and no pixel positions are fixed here.
        QVERIFY(!flagBox.isEmpty());
        const HolidayFlag flag = HolidayFlag::at(flagBox.topLeft(), flagBox.height());
        const QImage badge = bar->holidayBadge()->grab().toImage();
        const auto pixel = [&](QPointF at) { return badge.pixelColor(at.toPoint()); };
        QCOMPARE(pixel(flag.sun.center()), colors.accentRed);
        // Halfway between the left edge of the cloth and that of the sun, at mid-height: on the
        // cloth and clear of the sun.
        QCOMPARE(pixel(QPointF((flag.cloth.left() + flag.sun.left()) / 2, flag.cloth.center().y())), QColor(Qt::white));
        QCOMPARE(bar->height(), DateBar::kHeightWithHoliday);
        QVERIFY(bar->titleLabel()->styleSheet().contains(colors.accentRed.name()));
        QCOMPARE(bar->titleLabel()->text(), QStringLiteral("2025年5月3日 (土)"));
        QVERIFY(bar->dateButton()->accessibleName().contains(QStringLiteral("憲法記念日")));

        // The page keeps its holiday; only the setting changes. Badge, height and title colour all
        // have to follow without a change of day.
        waitForTask(f.scope().settings().setShowJapaneseHolidays(false));
        QTRY_VERIFY(!bar->holidayBadge()->isVisible());
        QCOMPARE(bar->height(), DateBar::kHeight);
        QVERIFY(bar->titleLabel()->styleSheet().contains(colors.accentBlue.name()));
    }

    // Like a paper planner: a page opens at the morning, or at its first card; a day switch
    // after the user scrolled keeps the time of day in view.
    void pageOpensAtTheMorningOrTheFirstCard() {
        // Uses three neighbouring days: the 11th is empty, the 12th has an early card and the 13th
        // a late one. Rows are half hours, so row 14 is 07:00.
        ScopeFixture f;
        // Writes the page straight into the store, so the card is there when the day is opened and
        // is not an edit made on the screen.
        const auto cardAt = [&](const QString& key, int row) {
            DayPage page = DayPage::empty(key);
            page.timelineEntries = {TimelineEntry{.id = key, .title = QStringLiteral("card"), .gridY = row}};
            waitForTask(f.scope().database().saveDayCache(page));
        };
        ScreenUnderTest t(f, kOneColumn);
        cardAt(QStringLiteral("2025-05-12"), 10);  // 05:00
        cardAt(QStringLiteral("2025-05-13"), 40);  // 20:00
        QScrollBar* bar = t.screen->body()->verticalScrollBar();
        // The timeline row whose top sits at the body's opening margin.
        const auto rowAtTop = [&] {
            // Taken anew at each call, because a day switch replaces the section views.
            auto* timeline = qobject_cast<TimelineView*>(t.screen->sectionViews().first());
            const int y = timeline->canvas()->mapTo(t.screen->body()->viewport(), QPoint(0, 0)).y();
            // The canvas lies above the viewport's top once the body is scrolled, so y is
            // negative. With y at kTopMargin - 14 × kRowHeight the result is 14. It is compared as
            // an exact row, so half a row off fails.
            return (DayBodyPosition::kTopMargin - y) / TimelineGeometry::kRowHeight;
        };
        QTRY_COMPARE(rowAtTop(), 14.0);  // an empty page: 07:00

        waitForTask(t.day.changeDate(DateTime::local(2025, 5, 12)));
        QTRY_COMPARE(rowAtTop(), 10.0);  // the card before 07:00
        QTest::mouseClick(t.screen->dateBar()->nextButton(), Qt::LeftButton);
        // The late card is at row 40. One hour above it is two rows, so the page has to open at
        // row 38.
        QTRY_COMPARE(t.shown(), QStringLiteral("2025-05-13"));
        // 20:00 does not show from 07:00 in this window: an hour above the card.
        QTRY_COMPARE(rowAtTop(), 38.0);

        // The user scrolls to the afternoon; the next days keep it, loaded or not.
        bar->setValue(bar->value() - 10 * int(TimelineGeometry::kRowHeight));
        // Ten rows up from 38 is row 28, which is 14:00.
        QCOMPARE(rowAtTop(), 28.0);
        QTest::mouseClick(t.screen->dateBar()->previousButton(), Qt::LeftButton);
        QTRY_COMPARE(t.shown(), QStringLiteral("2025-05-12"));
        QTRY_VERIFY(!t.day.state().isLoading);
        QTRY_COMPARE(t.day.state().currentDay.timelineEntries.size(), 1);
        // Left to itself this page would open at row 10. It is compared only after the card has
        // loaded, as its arrival must not scroll the page either.
        QCOMPARE(rowAtTop(), 28.0);
        QTest::mouseClick(t.screen->dateBar()->previousButton(), Qt::LeftButton);
        QTRY_COMPARE(t.shown(), QStringLiteral("2025-05-11"));
        QTRY_VERIFY(!t.day.state().isLoading);
        // An empty page would open at row 14, so 28 shows that the user's scrolling wins here too.
        QCOMPARE(rowAtTop(), 28.0);
    }

    // The empty list is a case of its own: it stands for the default order with the timeline
    // first, not for a page without sections.
    void sectionsFollowTheNotebooksOrder_data() {
        QTest::addColumn<QList<DaySectionType>>("sections");
        QTest::addColumn<QStringList>("shown");
        using S = DaySectionType;
        QTest::newRow("empty list: all three") << QList<S>{} << QStringList{"timeline", "notes", "todo"};
        QTest::newRow("only to-do") << QList<S>{S::todo} << QStringList{"todo"};
        QTest::newRow("reordered") << QList<S>{S::todo, S::timeline, S::notes}
                                   << QStringList{"todo", "timeline", "notes"};
    }
    void sectionsFollowTheNotebooksOrder() {
        QFETCH(QList<DaySectionType>, sections);
        QFETCH(QStringList, shown);
        NotebookProfile notebook = ScopeFixture::localNotebook(QStringLiteral("nb1"), QStringLiteral("one"));
        notebook.activeSections = sections;
        ScopeFixture f({notebook});
        ScreenUnderTest t(f, kOneColumn);
        const QList<QWidget*> views = t.screen->sectionViews();
        QStringList names;
        // Takes what follows the last underscore, so the notebook's id and the day before it do
        // not matter.
        for (QWidget* v : views) names << v->property("sectionKey").toString().section(u'_', -1);
        QCOMPARE(names, shown);
        // One key is compared in full, since the names alone would not show a wrong notebook or
        // day.
        QCOMPARE(views.first()->property("sectionKey").toString(),
                 QStringLiteral("nb1_%1_%2").arg(t.shown(), shown.first()));
        const auto dividers = t.screen->body()->widget()->findChildren<QWidget*>(QStringLiteral("sectionDivider"));
        // Dividers stand between sections: two for three sections, none for a single one.
        QCOMPARE(dividers.size(), shown.size() - 1);
        for (QWidget* d : dividers) QCOMPARE(d->height(), 32);
    }

    // From 1100 pixels wide the timeline has the left column and the other sections a column
    // of their own, each scrolling alone; narrower, one column. The switch follows the window's
    // size, and the keyboard stays in its section across it.
    void columnsFollowTheWidth() {
        ScopeFixture f;
        ScreenUnderTest t(f, QSize(1280, 720));
        // Finds the view again at each call, so it also gives the right area after the layout has
        // changed.
        const auto areaOf = [&](const QString& name) { return t.screen->scrollAreaOf(sectionView(*t.screen, name)); };
        QVERIFY(t.screen->isWideLayout());
        QVERIFY(t.screen->sideBody()->isVisible());
        QCOMPARE(areaOf("timeline"), t.screen->body());
        QCOMPARE(areaOf("notes"), t.screen->sideBody());
        QCOMPARE(areaOf("todo"), t.screen->sideBody());
        QVERIFY(t.screen->sideBody()->widget()->isAncestorOf(sectionView(*t.screen, "todo")));
        // Side by side: the right column starts right of the timeline, and scrolls by itself.
        QVERIFY(t.screen->sideBody()->x() >= t.screen->body()->x() + t.screen->body()->width());
        QScrollBar* left = t.screen->body()->verticalScrollBar();
        // Noted before the right column is scrolled to its end; the two columns must not move each
        // other.
        const int leftAt = left->value();
        t.screen->sideBody()->verticalScrollBar()->setValue(t.screen->sideBody()->verticalScrollBar()->maximum());
        QCOMPARE(left->value(), leftAt);

        // QApplication::focusWidget() is null while no window of the application is active.
        QApplication::setActiveWindow(t.screen.get());
        auto* todos = qobject_cast<TodoListView*>(sectionView(*t.screen, "todo"));
        todos->addField()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), todos->addField());

        t.screen->resize(900, 720);
        QTRY_VERIFY(!t.screen->isWideLayout());
        QVERIFY(!t.screen->sideBody()->isVisible());
        for (const char* name : {"timeline", "notes", "todo"}) {
            // The side column is hidden now, so a section left behind in it could not be reached
            // by the user.
            QVERIFY2(t.screen->body()->widget()->isAncestorOf(sectionView(*t.screen, name)), name);
        }
        // Looked up again after the change of layout, here and below, instead of trusting the
        // earlier pointer.
        todos = qobject_cast<TodoListView*>(sectionView(*t.screen, "todo"));
        QTRY_COMPARE(QApplication::focusWidget(), todos->addField());

        // One pixel short of the limit. The layout is narrow already and has to stay so, and there
        // is nothing to wait for.
        t.screen->resize(1099, 720);
        QVERIFY(!t.screen->isWideLayout());
        // The first width that counts as wide; the focus has to come through the move back into
        // two columns as well.
        t.screen->resize(1100, 720);
        QTRY_VERIFY(t.screen->isWideLayout());
        QCOMPARE(areaOf("notes"), t.screen->sideBody());
        todos = qobject_cast<TodoListView*>(sectionView(*t.screen, "todo"));
        QTRY_COMPARE(QApplication::focusWidget(), todos->addField());
    }

    // Two columns need a timeline and at least one other section. When either is missing the page
    // stays in one column however wide the window is, and the right list is empty.
    void rightColumnFollowsTheSectionOrder_data() {
        QTest::addColumn<QList<DaySectionType>>("sections");
        QTest::addColumn<QStringList>("right");
        QTest::addColumn<bool>("wide");
        using T = DaySectionType;
        QTest::newRow("to-dos first") << QList<T>{T::timeline, T::todo, T::notes} << QStringList{"todo", "notes"} << true;
        // The timeline goes left wherever it stands in the list, and the other two keep their
        // order on the right.
        QTest::newRow("timeline between") << QList<T>{T::notes, T::timeline, T::todo} << QStringList{"notes", "todo"} << true;
        QTest::newRow("no timeline: one column") << QList<T>{T::todo, T::notes} << QStringList{} << false;
        QTest::newRow("timeline alone: one column") << QList<T>{T::timeline} << QStringList{} << false;
    }

    void rightColumnFollowsTheSectionOrder() {
        QFETCH(QList<DaySectionType>, sections);
        QFETCH(QStringList, right);
        QFETCH(bool, wide);
        NotebookProfile notebook = ScopeFixture::localNotebook(QStringLiteral("nb1"), QStringLiteral("one"));
        notebook.activeSections = sections;
        ScopeFixture f({notebook});
        ScreenUnderTest t(f, QSize(1280, 720));
        QCOMPARE(t.screen->isWideLayout(), wide);
        QStringList shown;
        // May be null when there is no right column, which the loop below allows for.
        QWidget* side = t.screen->sideBody()->widget();
        QList<QWidget*> inSide;
        for (QWidget* v : t.screen->sectionViews()) {
            if (side && side->isAncestorOf(v)) inSide << v;
        }
        // Top to bottom in the right column.
        std::sort(inSide.begin(), inSide.end(), [side](QWidget* a, QWidget* b) {
            // Sorted by where the views really lie, in the right column's coordinates. The order
            // of sectionViews() would only repeat the setting and not prove the layout.
            return a->mapTo(side, QPoint(0, 0)).y() < b->mapTo(side, QPoint(0, 0)).y();
        });
        for (QWidget* v : inSide) shown << v->property("sectionKey").toString().section(u'_', -1);
        QCOMPARE(shown, right);
        if (wide) {
            const auto dividers = side->findChildren<QWidget*>(QStringLiteral("sectionDivider"));
            // Counted inside the right column alone: two sections there have one divider.
            QCOMPARE(dividers.size(), right.size() - 1);
        }
    }

    // A page with nothing on it says in one line what can be done, in the user's language;
    // the line goes once the page has something, and comes back on another empty day.
    void emptyDayShowsAHint() {
        // Goes from an empty day to a to-do and on to the next empty day, back, and then to notes,
        // so the line has to come and go both by edits and by day changes.
        ScopeFixture f;
        ScreenUnderTest t(f);
        QLabel* hint = t.screen->emptyHint();
        QTRY_VERIFY(hint->isVisible());
        QCOMPARE(hint->text(), AppStrings::of().emptyDayHint());
        QVERIFY(!hint->text().isEmpty());
        // A single line of text; whether it wraps on the screen is not tested here.
        QVERIFY(!hint->text().contains(u'\n'));

        auto* todos = qobject_cast<TodoListView*>(sectionView(*t.screen, "todo"));
        QTest::keyClicks(todos->addField(), QStringLiteral("buy stamps"));
        QTest::keyClick(todos->addField(), Qt::Key_Return);
        QTRY_COMPARE(t.day.state().currentDay.todos.size(), 1);
        QTRY_VERIFY(!hint->isVisible());

        t.screen->showNextDay();
        // Today has one to-do, so an empty list means that the next day is in the state; only then
        // is the hint worth asking for.
        QTRY_VERIFY(t.day.state().currentDay.todos.isEmpty());
        QTRY_VERIFY(hint->isVisible());
        t.screen->showPreviousDay();
        // The to-do is back with its day, and the hint has to go without any new edit.
        QTRY_COMPARE(t.day.state().currentDay.todos.size(), 1);
        QTRY_VERIFY(!hint->isVisible());

        // Notes alone are content too; the line changes with the language.
        t.screen->showNextDay();
        QTRY_VERIFY(hint->isVisible());
        // Fetched only now, as the view of the day before belongs to another page.
        auto* notes = qobject_cast<NotesView*>(sectionView(*t.screen, "notes"));
        QTest::keyClicks(notes->field(), QStringLiteral("a note"));
        QTRY_VERIFY(!hint->isVisible());
    }

    void sectionViewsAreRemadeForAnotherDay() {
        ScopeFixture f;
        ScreenUnderTest t(f);
        // A QPointer turns null when its widget is destroyed. The case can therefore tell a view
        // that was deleted from one that was only hidden or taken out of the list.
        QPointer<QWidget> first = t.screen->sectionViews().first();
        const QString before = first->property("sectionKey").toString();
        QTest::mouseClick(t.screen->dateBar()->nextButton(), Qt::LeftButton);
        QTRY_VERIFY(t.screen->sectionViews().first()->property("sectionKey").toString() != before);
        QTRY_VERIFY(first.isNull());
    }

    // A user writing day after day keeps the keyboard in the same section of each new page.
    void dayKeysKeepTheFocusInItsSection_data() {
        QTest::addColumn<QString>("section");
        QTest::newRow("notes") << "notes";
        QTest::newRow("to-do add field") << "todo";
        QTest::newRow("timeline canvas") << "timeline";
    }
    // Runs once for each section that takes the keyboard. The notes row also types on two days and
    // checks that the texts do not mix.
    void dayKeysKeepTheFocusInItsSection() {
        QFETCH(QString, section);
        ScopeFixture f;
        const DateTime now = DateTime::nowLocal();
        const QString today = key(now);
        const QString tomorrow = key(now.addMicroseconds(86'400'000'000LL));
        ScreenUnderTest t(f);
        // Stored before the first move to that day, so the notes field has a text at whose end the
        // cursor can be placed.
        DayPage cached = DayPage::empty(tomorrow);
        cached.notes = QStringLiteral("first line\nlast line");
        waitForTask(f.scope().database().saveDayCache(cached));
        // The widget that takes the keyboard in the section under test. It is null while the
        // section has no view, so the loops below test for that before they compare.
        const auto target = [&]() -> QWidget* {
            QWidget* view = sectionView(*t.screen, section);
            if (auto* notes = qobject_cast<NotesView*>(view)) return notes->field();
            if (auto* todos = qobject_cast<TodoListView*>(view)) return todos->addField();
            if (auto* timeline = qobject_cast<TimelineView*>(view)) return timeline->canvas();
            return nullptr;
        };
        QWidget* focused = target();
        QVERIFY(focused);
        focused->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), focused);
        // Typed here so that the later day changes happen with a fresh edit on the page.
        if (section == QLatin1String("notes")) QTest::keyClicks(focused, QStringLiteral("written today"));

        // The day here is the key expected after the shortcut. The list visits tomorrow twice,
        // once going forward and once coming back.
        struct Step {
            QKeyCombination keys;
            QString day;
        };
        const Step steps[] = {{Qt::ALT | Qt::Key_Right, tomorrow},
                              {Qt::CTRL | Qt::Key_PageDown, key(now.addMicroseconds(2 * 86'400'000'000LL))},
                              {Qt::ALT | Qt::Key_Left, tomorrow},
                              {Qt::CTRL | Qt::Key_T, today}};
        for (const Step& step : steps) {
            // Sent to the focused widget and not to the window: the shortcuts have to work from
            // inside a text field or the canvas, which handle keys of their own.
            QTest::keyClick(QApplication::focusWidget(), step.keys.key(), step.keys.keyboardModifiers());
            QTRY_COMPARE(t.shown(), step.day);
            // Waits for the remade view first. The old page's field still has the focus for a
            // moment and would satisfy the next check.
            QTRY_VERIFY(target() && target() != focused);
            QTRY_COMPARE(QApplication::focusWidget(), target());
            focused = target();
            if (section == QLatin1String("notes") && step.day == tomorrow) {
                // The new day's notes, the cursor after their end: typing goes on from there.
                auto* field = qobject_cast<LimitedTextEdit*>(focused);
                QTRY_COMPARE(field->text(), cached.notes);
                // Cursor positions count from 0, so the position after the last character equals
                // the text's length.
                QCOMPARE(field->textCursor().position(), int(cached.notes.size()));
                QTest::keyClicks(field, QStringLiteral("+"));
                // Keeps the expected text in step. The second visit to this day starts with the
                // first "+" in place and adds another, hence the two at the end of the case.
                cached.notes += u'+';
                // The state has to take the keystroke at once; the store may follow later and is
                // polled after the loop.
                QCOMPARE(t.day.state().currentDay.notes, cached.notes);
            }
        }
        if (section == QLatin1String("notes")) {
            // What was typed stays with the day it was typed on.
            QTRY_COMPARE(cachedNotes(f, today), QStringLiteral("written today"));
            QTRY_COMPARE(cachedNotes(f, tomorrow), QStringLiteral("first line\nlast line++"));
        }

        // The month sheet (Ctrl+G, a day to the right, Enter) gives the focus back to the section.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_G, Qt::ControlModifier);
        // The last step ended on today, so one cell to the right in the sheet is tomorrow.
        QTRY_VERIFY(BottomSheet::openSheet(t.screen.get()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(t.shown(), tomorrow);
        QTRY_VERIFY(target() && target() != focused);
        QTRY_COMPARE(QApplication::focusWidget(), target());
        // Goes back to today, so that the click on the arrow below leads to tomorrow again.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::ControlModifier);
        QTRY_COMPARE(t.shown(), today);

        // The date bar's arrows keep the focus for themselves.
        QTest::mouseClick(t.screen->dateBar()->nextButton(), Qt::LeftButton);
        QTRY_COMPARE(t.shown(), tomorrow);
        QCOMPARE(QApplication::focusWidget(), t.screen->dateBar()->nextButton());
    }

    // A section that the notebook no longer shows hands the focus to the page, not the header.
    void focusStaysInThePageWhenItsSectionGoes() {
        // Removes the notes section while the user is typing in it. Both the focus and the text
        // just typed have to survive.
        ScopeFixture f;
        ScreenUnderTest t(f);
        const QString today = t.shown();
        auto* notes = qobject_cast<NotesView*>(sectionView(*t.screen, QStringLiteral("notes")));
        notes->field()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), notes->field());
        // The section goes right after these keys, so their save is checked in the store at the
        // end.
        QTest::keyClicks(notes->field(), QStringLiteral("kept"));
        NotebookProfile notebook = f.scope().settings().state().activeProfile();
        // The to-do section is put first, which is why its add field is the one expected to
        // receive the focus.
        notebook.activeSections = {DaySectionType::todo, DaySectionType::timeline};
        waitForTask(f.scope().settings().updateProfile(notebook));
        QTRY_COMPARE(t.screen->sectionViews().size(), 2);
        QWidget* now = QApplication::focusWidget();
        QVERIFY(now);
        // Being inside a scroll area means being in the page; the header lies outside both. On a
        // failure the name of the widget that got the focus is printed.
        QVERIFY2(t.screen->scrollAreaOf(now)->isAncestorOf(now), qPrintable(now->objectName()));
        QCOMPARE(now, qobject_cast<TodoListView*>(t.screen->sectionViews().first())->addField());
        QTRY_COMPARE(cachedNotes(f, today), QStringLiteral("kept"));
    }

    // Opens a stored day with four to-dos and checks the geometry of the rows, not only their
    // texts: rows without height or on top of each other would still have the right texts.
    void cachedToDosOfTheNextDayAreLaidOutInOrder() {
        ScopeFixture f;
        ScreenUnderTest t(f);
        const QString next = key(DateTime::nowLocal().addMicroseconds(86'400'000'000LL));
        DayPage page = DayPage::empty(next);
        for (int i = 0; i < 4; ++i) {
            page.todos.append(TodoItem{.id = QString::number(i), .text = QStringLiteral("item %1").arg(i)});
        }
        waitForTask(f.scope().database().saveDayCache(page));
        QTest::keyClick(t.screen.get(), Qt::Key_Right, Qt::AltModifier);
        // The key alone is not enough, as the day can be shown while its page is still loading.
        QTRY_VERIFY(t.shown() == next && !t.day.state().isLoading);
        auto* todos = t.screen->findChild<TodoListView*>();
        const QList<TodoRow*> rows = todos->rows();
        QCOMPARE(rows.size(), 4);
        // Starts at -1 so that a first row at y 0 passes. geometry().bottom() is y + height - 1: a
        // row at 0 with height 40 ends at 39, and the next may start at 40.
        int bottom = -1;
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows.at(i)->item().text, page.todos.at(i).text);
            QVERIFY(rows.at(i)->isVisible());
            QVERIFY(rows.at(i)->height() > 0);
            QVERIFY(rows.at(i)->y() > bottom);
            bottom = rows.at(i)->geometry().bottom();
        }
        // Measured in the list's coordinates, so the row's lower edge and the add field can be
        // compared directly.
        QVERIFY(rows.last()->mapTo(todos, QPoint(0, rows.last()->height())).y() <= todos->addField()->y());
    }

    // Adding to-dos one after another from the keyboard: the page grows under the add field,
    // which stays wholly in view instead of sliding off the bottom.
    void addFieldStaysInViewWhileThePageGrows() {
        ScopeFixture f;
        ScreenUnderTest t(f, kOneColumn);
        QScrollArea* body = t.screen->body();
        // Starts at the lower end, where each new to-do pushes the add field down out of the
        // window unless the body scrolls after it.
        body->verticalScrollBar()->setValue(body->verticalScrollBar()->maximum());
        auto* field = t.screen->findChild<QLineEdit*>(QStringLiteral("addTodoField"));
        QVERIFY(field);
        QApplication::setActiveWindow(t.screen.get());
        field->setFocus();
        const auto inView = [&] {
            // The whole rectangle of the field has to lie inside the viewport; a field cut off at
            // the bottom does not count.
            return body->viewport()->rect().contains(QRect(field->mapTo(body->viewport(), QPoint(0, 0)), field->size()));
        };
        QTRY_VERIFY(inView());
        for (int i = 0; i < 3; ++i) {
            // The range before the new row. Until it has grown the row is not laid out, and the
            // field would be in view simply because nothing has moved yet.
            const int grownFrom = body->verticalScrollBar()->maximum();
            QTest::keyClicks(field, QStringLiteral("task %1").arg(i));
            QTest::keyClick(field, Qt::Key_Return);
            QTRY_COMPARE(t.day.state().currentDay.todos.size(), i + 1);
            QTRY_VERIFY(body->verticalScrollBar()->maximum() > grownFrom);  // the layout has settled
            QTRY_VERIFY(inView());
        }
        // Return adds the item and leaves the focus in the field, so the next one can be typed
        // straight away.
        QVERIFY(field->hasFocus());
    }

    void headerKeepsItsActionOrder() {
        ScopeFixture f;
        ScreenUnderTest t(f);
        // A local notebook: no refresh button; its chip names the notebook.
        QVERIFY(!t.screen->headerAction(DayScreen::HeaderAction::refresh)->isVisible());
        QVERIFY(t.screen->notebookChip()->accessibleName().contains(
            f.scope().settings().state().activeProfile().label));
        // Actions placed in any order end up in the row's order.
        auto* settings = new IconButton(AppIcon::settings, QStringLiteral("Settings"));
        auto* search = new IconButton(AppIcon::search, QStringLiteral("Search"));
        // Settings goes in before search, the reverse of the order expected on the screen, so the
        // row cannot simply follow the order of the calls.
        t.screen->setHeaderAction(DayScreen::HeaderAction::settings, settings);
        t.screen->setHeaderAction(DayScreen::HeaderAction::search, search);
        QTest::mouseClick(t.screen->dateBar()->nextButton(), Qt::LeftButton);  // shows Today
        QTRY_VERIFY(t.todayButton()->isVisible());
        // Compares positions in the window, Today first, then search, then settings; the last one
        // must also end inside the screen's width.
        QTRY_VERIFY(t.todayButton()->x() < search->x());
        QVERIFY(search->x() < settings->x());
        QVERIFY(settings->geometry().right() <= t.screen->width());
        // Replacing a slot removes its old widget.
        QPointer<IconButton> old = search;
        t.screen->setHeaderAction(DayScreen::HeaderAction::search, new IconButton(AppIcon::search, QStringLiteral("S")));
        QTRY_VERIFY(old.isNull());
    }

    void monthSheetByMouseAndKeys() {
        ScopeFixture f;
        ScreenUnderTest t(f);
        const QString today = t.shown();
        // Dismissing changes nothing.
        QTest::mouseClick(t.screen->dateBar()->dateButton(), Qt::LeftButton);
        BottomSheet* sheet = BottomSheet::openSheet(t.screen.get());
        QVERIFY(sheet);
        QVERIFY(sheet->findChild<JournalDatePickerSheet*>());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!BottomSheet::openSheet(t.screen.get()));
        // Nothing should happen, so there is nothing to poll for. A day change would come a little
        // later, and the pause gives a wrong one time to show.
        QTest::qWait(50);
        QCOMPARE(t.shown(), today);
        // The day shortcuts rest while a sheet is open.
        QTest::keyClick(t.screen.get(), Qt::Key_G, Qt::ControlModifier);
        QVERIFY(BottomSheet::openSheet(t.screen.get()));
        // Sent into the open sheet. The next checks expect the same day on the page and the focus
        // still on that day's cell.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right, Qt::AltModifier);
        QTest::qWait(50);
        QCOMPARE(t.shown(), today);
        // Arrow keys move from the shown day; Enter picks.
        auto* cell = qobject_cast<DateCell*>(QApplication::focusWidget());
        QVERIFY(cell);
        QCOMPARE(cell->look().cell.dayKey(), today);
        // Down is a week ahead and Left a day back: 7 - 1 = 6 days from today. Each key goes to
        // whichever cell has the focus by then.
        QTest::keyClick(cell, Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!BottomSheet::openSheet(t.screen.get()));
        QTRY_COMPARE(t.shown(), key(DateTime::nowLocal().addMicroseconds(6 * 86'400'000'000LL)));
    }

    // Goes through the switcher twice, first by mouse onto the active notebook and then by
    // keyboard onto the other one.
    void notebookSwitcher() {
        NotebookProfile first = ScopeFixture::localNotebook(QStringLiteral("a"), QStringLiteral("alpha"));
        first.label = QStringLiteral("仕事手帳");
        NotebookProfile second = ScopeFixture::localNotebook(QStringLiteral("b"), QStringLiteral("beta"));
        second.label = QStringLiteral("Home");
        second.isDeleteProtected = true;
        ScopeFixture f({first, second});
        ScreenUnderTest t(f);
        QTest::mouseClick(t.screen->notebookChip(), Qt::LeftButton);
        BottomSheet* sheet = BottomSheet::openSheet(t.screen.get());
        QVERIFY(sheet);
        auto* list = sheet->findChild<NotebookSwitcher*>();
        QCOMPARE(list->rows().size(), 2);
        QVERIFY(list->rows().at(0)->isChecked());
        QVERIFY(!list->rows().at(1)->isChecked());
        // The label was changed to "Home", so "beta" comes from the second argument given to
        // localNotebook() and the row has to name it as well.
        QVERIFY(list->rows().at(1)->accessibleName().contains(QStringLiteral("beta")));
        QVERIFY(list->manageRow()->isVisible());
        // Focus starts on the first notebook; Tab goes down the notebooks, then to the manage row.
        QCOMPARE(QApplication::focusWidget(), list->rows().at(0));
        QTest::keyClick(list->rows().at(0), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), list->rows().at(1));
        QTest::keyClick(list->rows().at(1), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), list->manageRow());

        // The active one: the sheet closes, nothing changes.
        QTest::mouseClick(list->rows().at(0), Qt::LeftButton);
        QVERIFY(!BottomSheet::openSheet(t.screen.get()));
        QCOMPARE(f.scope().settings().state().activeProfileId, QStringLiteral("a"));

        // Another one, by keyboard.
        t.screen->notebookChip()->setFocus();
        QTest::keyClick(t.screen->notebookChip(), Qt::Key_Return);
        // The first sheet has closed, so both the sheet and the list are fetched again before use.
        // The inner parentheses keep the assignment one macro argument.
        QTRY_VERIFY((sheet = BottomSheet::openSheet(t.screen.get())));
        list = sheet->findChild<NotebookSwitcher*>();
        list->rows().at(1)->setFocus();
        QTest::keyClick(list->rows().at(1), Qt::Key_Space);
        QTRY_COMPARE(f.scope().settings().state().activeProfileId, QStringLiteral("b"));
        QTRY_VERIFY(t.screen->notebookChip()->accessibleName().contains(QStringLiteral("Home")));
        // The section key starts with the notebook's id, so this shows that the page's views were
        // remade for b and not only the chip's text.
        QTRY_VERIFY(t.screen->sectionViews().first()->property("sectionKey").toString().startsWith(QStringLiteral("b_")));
    }

    // Where a click on a reminder leads: the card's notebook becomes the active one, its day
    // is shown, and the card is selected; a notebook removed meanwhile changes nothing.
    void reminderOpensTheCardInItsNotebook() {
        // The card lies in the notebook that is not active and on a day that is not shown, so
        // openCard() has to change both before it can select anything.
        ScopeFixture f({ScopeFixture::localNotebook(QStringLiteral("a"), QStringLiteral("alpha")),
                        ScopeFixture::localNotebook(QStringLiteral("b"), QStringLiteral("beta"))});
        const QString tomorrow = addDaysToKey(key(DateTime::nowLocal()), 1);
        {
            // A separate store writes the page. The block ends before the screen is built, so this
            // store object is gone by then.
            DatabaseService beta(f.documentsDir());
            const QFuture<void> opening = beta.init(QStringLiteral("beta"));
            QTRY_VERIFY(opening.isFinished());
            DayPage page = DayPage::empty(tomorrow);
            TimelineEntry first, second;
            first.id = QStringLiteral("c1");
            first.title = QStringLiteral("Flight");
            second.id = QStringLiteral("c2");
            second.title = QStringLiteral("Taxi");
            // The wanted card is the second one and lies further down, so selecting the first card
            // by default would not pass.
            second.gridY = 30;
            page.timelineEntries = {first, second};
            waitForTask(beta.saveDayCache(page));
        }
        ScreenUnderTest t(f);
        // No notebook has this id. The task still ends, and neither the active notebook nor the
        // day may have changed, although the day given is a valid one.
        waitForTask(t.screen->openCard(QStringLiteral("gone"), tomorrow, QStringLiteral("c1")));
        QCOMPARE(f.scope().settings().state().activeProfileId, QStringLiteral("a"));
        QCOMPARE(t.shown(), key(DateTime::nowLocal()));

        waitForTask(t.screen->openCard(QStringLiteral("b"), tomorrow, QStringLiteral("c2")));
        QCOMPARE(f.scope().settings().state().activeProfileId, QStringLiteral("b"));
        QCOMPARE(t.shown(), tomorrow);
        // Compared without polling: once the task has ended, the notebook, the day and its cards
        // have to be in place, and the card selected with the keyboard on the canvas.
        QCOMPARE(t.day.state().currentDay.timelineEntries.size(), 2);
        auto* timeline = qobject_cast<TimelineView*>(sectionView(*t.screen, QStringLiteral("timeline")));
        QVERIFY(timeline);
        QCOMPARE(timeline->canvas()->selectedId(), QStringLiteral("c2"));
        QVERIFY(timeline->canvas()->hasFocus());
    }

    // The gear, Ctrl+, and the switcher's last row all lead to one settings page.
    void settingsOpensFromGearKeyAndSwitcher() {
        ScopeFixture f;
        ScreenUnderTest t(f);
        // This button was placed by the navigator, which the screen under test sets up.
        auto* gear = qobject_cast<QAbstractButton*>(t.screen->headerAction(DayScreen::HeaderAction::settings));
        QVERIFY(gear);
        QVERIFY(!gear->accessibleName().isEmpty());
        QCOMPARE(gear->toolTip(), gear->accessibleName());
        // The shortcut closes the name in parentheses, and the tooltip has to say the same, so
        // mouse users and screen reader users both learn it.
        QVERIFY(gear->accessibleName().endsWith(QStringLiteral(" (Ctrl+,)")));
        QTest::mouseClick(gear, Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<SettingsScreen*>(PageOverlay::top(t.screen.get())));
        QWidget* page = PageOverlay::top(t.screen.get());
        // The shortcut is pressed while the page is already open. It must not put a second one on
        // top: the count stays at one and the top page is the same widget.
        QTest::keyClick(t.screen.get(), Qt::Key_Comma, Qt::ControlModifier);
        QCOMPARE(t.screen->window()->findChildren<SettingsScreen*>().size(), 1);
        QCOMPARE(PageOverlay::top(t.screen.get()), page);
        page->close();
        QTRY_VERIFY(!PageOverlay::top(t.screen.get()));

        QTest::keyClick(t.screen.get(), Qt::Key_Comma, Qt::ControlModifier);
        QTRY_VERIFY(qobject_cast<SettingsScreen*>(PageOverlay::top(t.screen.get())));
        PageOverlay::top(t.screen.get())->close();
        // Waits until the page is gone, or the next check could find the old one and pass without
        // the switcher doing its part.
        QTRY_VERIFY(!PageOverlay::top(t.screen.get()));

        QTest::mouseClick(t.screen->notebookChip(), Qt::LeftButton);
        BottomSheet* sheet = BottomSheet::openSheet(t.screen.get());
        QVERIFY(sheet);
        QTest::mouseClick(sheet->findChild<NotebookSwitcher*>()->manageRow(), Qt::LeftButton);
        // The sheet has to close as well, so that the settings page is not left underneath it.
        QTRY_VERIFY(!BottomSheet::openSheet(t.screen.get()));
        QTRY_VERIFY(qobject_cast<SettingsScreen*>(PageOverlay::top(t.screen.get())));
    }

    // The counterpart of the local notebook, whose header hides the refresh button.
    void serverNotebookShowsRefreshAndIndicator() {
        SyncTestServer server;
        QVERIFY(server.start());
        ScopeFixture f({ScopeFixture::serverNotebook(QStringLiteral("s"), QStringLiteral("journal"), server.baseUrl())});
        ScreenUnderTest t(f);
        QWidget* refresh = t.screen->headerAction(DayScreen::HeaderAction::refresh);
        QWidget* light = t.screen->headerAction(DayScreen::HeaderAction::syncIndicator);
        QVERIFY(refresh->isVisible());
        QVERIFY(light->isVisible());
        QVERIFY(refresh->x() < light->x());
        QCOMPARE(refresh->toolTip(), refresh->accessibleName());
        QTRY_COMPARE(t.day.state().syncStatus, SyncStatus::synced);
        // Start-up has its own requests, so the log is emptied once the state is synced. What is
        // logged after the click then comes from the refresh.
        server.clearLog();
        QTest::mouseClick(refresh, Qt::LeftButton);
        QTRY_VERIFY(!server.requestLog().isEmpty());
    }

    // A queued change that cannot be read is named in the user's language (Japanese here).
    void unreadableQueuedChangeIsShownInTheUsersLanguage() {
        // Checks the wording on the screen; the notice it is built from carries only a kind, the
        // days and a reason.
        SyncTestServer server;
        QVERIFY(server.start());
        ScopeFixture f({ScopeFixture::serverNotebook(QStringLiteral("s"), QStringLiteral("journal"), server.baseUrl())});
        ScreenUnderTest t(f);
        QTRY_COMPARE(t.day.state().syncStatus, SyncStatus::synced);
        DatabaseService& database = f.scope().database();
        DayPage page = DayPage::empty(QStringLiteral("2030-10-02"));
        page.notes = QStringLiteral("n");
        waitForTask(database.addPendingChange(page.date, QString::fromUtf8(page.toJsonText())));
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(database.databasePath(QStringLiteral("journal")).toUtf8(), &db), SQLITE_OK);
        // Without a WHERE clause the statement changes each row of the queue, which includes the
        // page queued above.
        QCOMPARE(sqlite3_exec(db, "UPDATE pending_changes SET payload_json = '{\"date\": broken'", nullptr, nullptr,
                              nullptr),
                 SQLITE_OK);
        sqlite3_close(db);

        waitForTask(t.day.syncNow(false));
        MessageBar* bar = nullptr;
        // The message may come up after the sync has ended, so it is polled for and kept in the
        // variable by the same expression.
        QTRY_VERIFY((bar = MessageBar::current(t.screen.get())));
        QVERIFY2(bar->text().startsWith(QStringLiteral("送信待ちの変更を読み込めませんでした")), qPrintable(bar->text()));
        // The day is put into the sentence as its key, so the user can tell which page was not
        // sent.
        QVERIFY(bar->text().contains(QStringLiteral("2030-10-02")));
    }

    void damagedCachedRowShowsItsErrorAndTheRestWorks() {
        ScopeFixture f;
        ScreenUnderTest t(f);
        const QString file = QDir(f.documentsDir()).filePath(QStringLiteral("tarvik_cache_varnel_local.db"));
        // sqlite3_open() creates a database that does not exist. Without this check a wrong file
        // name would leave the real cache undamaged and fail much later.
        QVERIFY(QFile::exists(file));
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
        char* error = nullptr;
        // The stored text lacks its closing brace and has wrong types as well. OR REPLACE makes
        // the statement work whether or not the day has a row.
        const int rc = sqlite3_exec(db,
                                    "INSERT OR REPLACE INTO cached_days (date, data_json, updated_at) "
                                    "VALUES ('2030-03-03', '{\"date\": 5, \"todos\": \"x\"', '2030-03-03T00:00:00.000')",
                                    nullptr, nullptr, &error);
        // On failure SQLite's own message is printed with the check.
        QVERIFY2(rc == SQLITE_OK, error);
        sqlite3_close(db);

        // The change has to end even though the page cannot be read: the day is shown and loading
        // is over, so the screen does not wait for ever.
        waitForTask(t.day.changeDate(DateTime::local(2030, 3, 3)));
        QCOMPARE(t.shown(), QStringLiteral("2030-03-03"));
        QVERIFY(!t.day.state().isLoading);
        MessageBar* bar = MessageBar::current(t.screen.get());
        QTRY_VERIFY((bar = MessageBar::current(t.screen.get())));
        QVERIFY(bar->text().startsWith(QStringLiteral("この日のページを読み込めませんでした: ")));
        // Other days and controls go on working.
        QTest::mouseClick(t.screen->dateBar()->nextButton(), Qt::LeftButton);
        QTRY_COMPARE(t.shown(), QStringLiteral("2030-03-04"));
        auto* todos = t.screen->findChild<TodoListView*>();
        QTRY_VERIFY((todos = t.screen->findChild<TodoListView*>()));
        // Types on the day after the damaged one, to show that the error has not blocked later
        // edits.
        todos->addField()->setFocus();
        QTest::keyClicks(todos->addField(), QStringLiteral("still works"));
        QTest::keyClick(todos->addField(), Qt::Key_Return);
        QTRY_COMPARE(t.day.state().currentDay.todos.size(), 1);
    }
};

QTEST_MAIN(TestDayScreen)
#include "test_day_screen.moc"
