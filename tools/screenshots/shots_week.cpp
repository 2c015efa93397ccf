// The week view: the week of Children's Day 2025 with a few busy days, in Japanese and in
// English.

#include "main/my_app.h"
#include "providers/day_notifier.h"
#include "providers/provider_scope.h"
#include "providers/settings_notifier.h"
#include "providers/week_notifier.h"
#include "scope_fixture.h"
#include "services/store/database_service.h"
#include "services/tasks/task_wait.h"
#include "shot_registry.h"

namespace {

// Pictures the week view in two languages and two appearances. busyWeek() builds the pages from
// the small card and to-do helpers, and weekShot() saves them straight into the database before
// any day of that week is opened. The settings for holidays and the week view are written before
// the window is made. Changing the day then moves the view to the right week, and the picture is
// taken once the week notifier reports that week as loaded.
TimelineEntry card(const QString& id, const QString& title, int x, int y, int w, int h, const QString& color,
                   CategoryType category = CategoryType::private_) {
    // No start or end is set, so these cards are placed by their grid position alone. In the pages
    // below x + w stays within 4 columns.
    TimelineEntry e;
    e.id = id;
    e.title = title;
    e.gridX = x;
    e.gridY = y;
    e.gridWidth = w;
    e.gridHeight = h;
    e.color = color;
    e.category = category;
    return e;
}

TodoItem todo(const QString& id, const QString& text, bool done) {
    // Members that are not named here keep their defaults, so the to-dos get the default category.
    return TodoItem{.id = id, .text = text, .done = done};
}

// Pages run from Monday 5 May to Saturday 10 May. Sunday has none, so the week also shows a day
// without content.
QList<DayPage> busyWeek() {
    const QString yellow = QStringLiteral("#FFF9C4");
    const QString green = QStringLiteral("#E8F5E9");
    const QString blue = QStringLiteral("#E1F5FE");
    const QString pink = QStringLiteral("#FCE4EC");
    QList<DayPage> pages;
    DayPage mon = DayPage::empty(QStringLiteral("2025-05-05"));
    mon.notes = QStringLiteral("こどもの日。柏餅を買う。\nKites by the river at noon.");
    mon.todos = {todo(QStringLiteral("a1"), QStringLiteral("柏餅"), true), todo(QStringLiteral("a2"), QStringLiteral("Kite string"), false)};
    // Rows are half hours, so the walk at row 18 with height 3 covers 09:00 to 10:30, and the
    // kites at row 24 with height 4 cover 12:00 to 14:00.
    mon.timelineEntries = {card(QStringLiteral("m1"), QStringLiteral("散歩"), 0, 18, 2, 3, green),
                           card(QStringLiteral("m2"), QStringLiteral("Kites"), 0, 24, 4, 4, yellow)};
    DayPage tue = DayPage::empty(QStringLiteral("2025-05-06"));
    tue.notes = QStringLiteral("振替休日。ゆっくり読書。");
    tue.timelineEntries = {card(QStringLiteral("u1"), QStringLiteral("読書会"), 1, 28, 3, 4, pink)};
    DayPage wed = DayPage::empty(QStringLiteral("2025-05-07"));
    wed.notes = QStringLiteral("Back to work: quarterly figures due.");
    wed.todos = {todo(QStringLiteral("w1"), QStringLiteral("Figures to Sato-san"), true),
                 todo(QStringLiteral("w2"), QStringLiteral("出張の新幹線"), false),
                 todo(QStringLiteral("w3"), QStringLiteral("Book the room"), false)};
    wed.timelineEntries = {card(QStringLiteral("e1"), QStringLiteral("Stand-up"), 0, 18, 2, 2, blue, CategoryType::business),
                           card(QStringLiteral("e2"), QStringLiteral("Call with Tanaka"), 2, 20, 2, 3, blue, CategoryType::business),
                           card(QStringLiteral("e3"), QStringLiteral("ランチ"), 0, 24, 2, 2, yellow),
                           card(QStringLiteral("e4"), QStringLiteral("Review"), 1, 30, 3, 4, blue, CategoryType::business)};
    DayPage thu = DayPage::empty(QStringLiteral("2025-05-08"));
    // This page has cards but neither notes nor to-dos, as has Saturday, so the picture also
    // covers days that are only partly filled.
    thu.timelineEntries = {card(QStringLiteral("h1"), QStringLiteral("歯医者"), 0, 20, 2, 2, pink),
                           card(QStringLiteral("h2"), QStringLiteral("Design review"), 0, 28, 4, 6, blue, CategoryType::business)};
    DayPage fri = DayPage::empty(QStringLiteral("2025-05-09"));
    fri.notes = QStringLiteral("金曜の夜は映画。");
    fri.todos = {todo(QStringLiteral("f1"), QStringLiteral("Tickets"), true)};
    // A card and a to-do of this day share the id f1; they sit in separate lists of the page. The
    // film at row 38 is the latest card of the week, from 19:00 to 21:30.
    fri.timelineEntries = {card(QStringLiteral("f1"), QStringLiteral("Weekly report"), 0, 30, 2, 3, blue, CategoryType::business),
                           card(QStringLiteral("f2"), QStringLiteral("映画"), 1, 38, 3, 5, yellow)};
    DayPage sat = DayPage::empty(QStringLiteral("2025-05-10"));
    sat.timelineEntries = {card(QStringLiteral("s1"), QStringLiteral("Farmers' market"), 0, 18, 4, 4, green)};
    pages << mon << tue << wed << thu << fri << sat;
    return pages;
}

QImage weekShot(AppLanguage language, AppAppearance appearance = AppAppearance::light) {
    ShotContext c;
    c.useAppearance(appearance);
    DayNotifier& day = c.day();
    // Every save is waited for, so that all six pages are stored before the change of day below
    // causes the week to be read.
    for (const DayPage& page : busyWeek()) waitForTask(c.fixture().scope().database().saveDayCache(page));
    // Monday 5 May is Children's Day and Tuesday is its substitute holiday, so this setting
    // matters for two days of the picture.
    waitForTask(c.fixture().scope().settings().setShowJapaneseHolidays(true));
    waitForTask(c.fixture().scope().settings().setWeekView(true));
    c.useLanguage(language);
    // Any day from 5 to 11 May would lead to the same week; the notifier names it by its Monday,
    // the key waited for below.
    waitForTask(day.changeDay(QStringLiteral("2025-05-07")));
    c.window().show();
    WeekNotifier& week = c.fixture().scope().week();
    // Both conditions are needed: the notifier may be idle while it still holds another week, or
    // hold the right week and still be loading. The loop gives up after 100 rounds, so a week that
    // never loads cannot hang the run, and the grab then takes whatever is on screen.
    for (int i = 0; i < 100 && (week.state().isLoading || week.state().firstDayKey != QStringLiteral("2025-05-05")); ++i)
        ShotContext::settle(20);
    return c.grabWindow();
}

}  // namespace

REGISTER_SHOT("week_view_ja", [] { return weekShot(AppLanguage::ja); });
REGISTER_SHOT("week_view_en", [] { return weekShot(AppLanguage::en); });
REGISTER_SHOT("week_view_dark_ja", [] { return weekShot(AppLanguage::ja, AppAppearance::dark); });
REGISTER_SHOT("week_view_dark_en", [] { return weekShot(AppLanguage::en, AppAppearance::dark); });
