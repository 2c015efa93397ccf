// The day screen's sheets: the month sheet with marks and a holiday, the notebook switcher,
// the keyboard shortcuts.

#include "kit/bottom_sheet.h"
#include "main/my_app.h"
#include "providers/day_notifier.h"
#include "providers/provider_scope.h"
#include "scope_fixture.h"
#include "screens/day_screen.h"
#include "services/store/database_service.h"
#include "services/tasks/task_wait.h"
#include "shot_registry.h"

namespace {

// Builds pictures of three sheets that open over the day screen. Each function fills a fresh
// ShotContext, sets the language before it asks for the window, shows the window, lets it settle,
// opens its sheet through the DayScreen and grabs the result. The registrations at the end pair a
// picture name with one language, size and date. The cast yields null when the home page is not a
// DayScreen, and the callers use the result directly, so the day screen must be the home page by
// then.
DayScreen* screenOf(MyApp& window) { return qobject_cast<DayScreen*>(window.homePage()); }

// The month comes from shown. Counted in weeks that start on Sunday, May 2025 has 4 leading blanks
// and 31 days, 35 cells in five rows, while August 2025 has 5 and 31, 36 cells in six.
QImage monthSheet(AppLanguage language, QSize size = {}, const DateTime& shown = DateTime::local(2025, 5, 12)) {
    ShotContext c;
    DayNotifier& day = c.day();
    // Pages with content on some days of May 2025.
    for (int d : {2, 3, 7, 12, 13, 20, 28}) {
        // The day is padded to two digits, so 2 gives "2025-05-02", the form of the day keys.
        DayPage page = DayPage::empty(QStringLiteral("2025-05-%1").arg(d, 2, 10, QLatin1Char('0')));
        page.notes = QStringLiteral("memo");
        waitForTask(c.fixture().scope().database().saveDayCache(page));
    }
    c.useLanguage(language);
    waitForTask(day.changeDate(shown));
    MyApp& window = c.window();
    // A default QSize is -1 by -1 and so not valid, which leaves the window at its own size.
    if (size.isValid()) window.resize(size);
    window.show();
    ShotContext::settle(100);
    screenOf(window)->pickDate();
    return c.grabWindow(600);
}

QImage switcher(AppLanguage language, QSize size = {}) {
    NotebookProfile work = ScopeFixture::localNotebook(QStringLiteral("w"), QStringLiteral("work_2025"));
    work.label = QStringLiteral("仕事手帳");
    work.colorHex = QStringLiteral("#2B5B84");
    work.isDeleteProtected = true;
    // The server notebook points at the loopback address, so the picture depends on no outside
    // server.
    NotebookProfile home = ScopeFixture::serverNotebook(QStringLiteral("h"), QStringLiteral("family"),
                                                        QStringLiteral("http://127.0.0.1:9"));
    home.label = QStringLiteral("Family");
    home.colorHex = QStringLiteral("#B5651D");
    // The list takes copies, so labels, colours and protection have to be set before this line.
    ShotContext c({work, home});
    c.day();
    c.useLanguage(language);
    MyApp& window = c.window();
    if (size.isValid()) window.resize(size);
    window.show();
    ShotContext::settle(100);
    screenOf(window)->showNotebookSwitcher();
    return c.grabWindow(600);
}

QImage shortcuts(AppLanguage language) {
    ShotContext c;
    DayNotifier& day = c.day();
    c.useLanguage(language);
    waitForTask(day.changeDate(DateTime::local(2025, 5, 12)));
    MyApp& window = c.window();
    window.show();
    ShotContext::settle(100);
    screenOf(window)->showShortcuts();
    return c.grabWindow(600);
}

}  // namespace

REGISTER_SHOT("day_shortcuts_ja", [] { return shortcuts(AppLanguage::ja); });
REGISTER_SHOT("day_shortcuts_en", [] { return shortcuts(AppLanguage::en); });
REGISTER_SHOT("day_month_sheet_ja", [] { return monthSheet(AppLanguage::ja); });
REGISTER_SHOT("day_month_sheet_en", [] { return monthSheet(AppLanguage::en); });
// A month of six weeks in the default window.
REGISTER_SHOT("day_month_sheet_six_weeks_en",
              [] { return monthSheet(AppLanguage::en, {}, DateTime::local(2025, 8, 11)); });
REGISTER_SHOT("day_notebook_switcher_ja", [] { return switcher(AppLanguage::ja); });
REGISTER_SHOT("day_notebook_switcher_en", [] { return switcher(AppLanguage::en); });
// A smaller window: the sheets stay whole and their bodies scroll.
REGISTER_SHOT("day_month_sheet_800x600_ja", [] { return monthSheet(AppLanguage::ja, QSize(800, 600)); });
REGISTER_SHOT("day_notebook_switcher_800x600_en", [] { return switcher(AppLanguage::en, QSize(800, 600)); });
