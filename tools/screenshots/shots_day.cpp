// The day screen: a busy page on a public holiday, in Japanese and in English, at the
// window's first size and in a larger window.

#include "main/my_app.h"
#include "providers/day_notifier.h"
#include "providers/provider_scope.h"
#include "scope_fixture.h"
#include "services/store/database_service.h"
#include "services/tasks/task_wait.h"
#include "shot_registry.h"

namespace {

// Places a card by grid cells alone and sets no start or end, so its position comes from y and h
// in half-hour rows.
TimelineEntry card(const QString& id, const QString& title, int x, int y, int w, int h, const QString& color,
                   CategoryType category = CategoryType::private_) {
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

TodoItem todo(const QString& id, const QString& text, bool done, CategoryType category) {
    return TodoItem{.id = id, .text = text, .done = done, .category = category};
}

// A full page on Constitution Day 2025 (a Saturday).
DayPage busyPage() {
    // This date has to match the one dayShot changes to, or the page shown would be another.
    DayPage page = DayPage::empty(QStringLiteral("2025-05-03"));
    page.notes = QStringLiteral(
        "午前中は公園を散歩。藤の花がちょうど見頃だった。\n"
        "午後は読書会の準備：第3章の要点を3つにまとめる。\n"
        "Remember: call the framer about the poster before Tuesday.");
    page.todos = {
        todo(QStringLiteral("t1"), QStringLiteral("読書会の資料を印刷する"), true, CategoryType::private_),
        todo(QStringLiteral("t2"), QStringLiteral("Send the quarterly figures to Sato-san"), false, CategoryType::business),
        todo(QStringLiteral("t3"), QStringLiteral("花屋で母の日の予約"), false, CategoryType::private_),
        todo(QStringLiteral("t4"), QStringLiteral("来週の出張の新幹線を予約"), false, CategoryType::business),
    };
    // The cards share columns but no rows: 18 to 21 is 09:00 to 10:30, 22 to 24 is 11:00 to 12:00,
    // and 28 to 32 is 14:00 to 16:00.
    page.timelineEntries = {
        card(QStringLiteral("c1"), QStringLiteral("散歩"), 0, 18, 2, 3, QStringLiteral("#E8F5E9")),
        card(QStringLiteral("c2"), QStringLiteral("読書会"), 1, 28, 2, 4, QStringLiteral("#FFF9C4")),
        card(QStringLiteral("c3"), QStringLiteral("Call with Tanaka"), 2, 22, 2, 2, QStringLiteral("#E1F5FE"),
             CategoryType::business),
    };
    return page;
}

// Renders the busy page in a context of its own, so settings made for one picture do not carry
// over to the next.
QImage dayShot(AppLanguage language, QSize size = {}, AppAppearance appearance = AppAppearance::light) {
    ShotContext c;
    c.useAppearance(appearance);
    // A default QSize is invalid, which leaves the window at its first size.
    if (size.isValid()) c.window().resize(size);
    DayNotifier& day = c.day();
    // The page is stored before the date changes, so that it is there when the day is loaded.
    waitForTask(c.fixture().scope().database().saveDayCache(busyPage()));
    c.useLanguage(language);
    waitForTask(day.changeDate(DateTime::local(2025, 5, 3)));
    // The holiday name arrives from the local calculation a moment later.
    for (int i = 0; i < 100 && !day.state().currentDay.holidayName; ++i) ShotContext::settle(20);
    // The wait above ends after about two seconds (100 × 20 ms) at the latest, and the picture is
    // then taken with or without the holiday name.
    return c.grabWindow();
}

}  // namespace

// Registration only stores the function under its name, before main() runs; the rendering happens
// in main's loop, once QApplication exists. The variable's name is built from the line number, so
// each registration in a file needs its own line.
REGISTER_SHOT("day_busy_holiday_ja", [] { return dayShot(AppLanguage::ja); });
REGISTER_SHOT("day_busy_holiday_en", [] { return dayShot(AppLanguage::en); });
REGISTER_SHOT("day_wide_ja", [] { return dayShot(AppLanguage::ja, QSize(1600, 900)); });
REGISTER_SHOT("day_wide_en", [] { return dayShot(AppLanguage::en, QSize(1600, 900)); });
REGISTER_SHOT("day_dark_ja", [] { return dayShot(AppLanguage::ja, {}, AppAppearance::dark); });
REGISTER_SHOT("day_dark_en", [] { return dayShot(AppLanguage::en, {}, AppAppearance::dark); });
