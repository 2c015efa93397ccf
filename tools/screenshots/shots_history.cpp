// The history sheet of a day: its earlier versions, and one of them shown read-only.

#include "day/page_history_sheet.h"
#include "kit/bottom_sheet.h"
#include "main/my_app.h"
#include "providers/day_notifier.h"
#include "providers/notebook_data.h"
#include "providers/provider_scope.h"
#include "scope_fixture.h"
#include "screens/day_screen.h"
#include "services/tasks/task_wait.h"
#include "shot_registry.h"

#include <QAbstractButton>
#include <QDir>
#include <QTest>
#include <sqlite3.h>

namespace {

// Makes one day with several kept versions and pictures its history sheet, as a list or with one
// version opened. The day is first filled through the DayNotifier, then replaced twice by imported
// pages, and one earlier version is restored. After that the stored times are rewritten straight
// in the SQLite file so that the pictures do not change from run to run. Only then is the window
// made and the sheet opened, since it has to read the fixed times.
const QString kDay = QStringLiteral("2025-05-12");

DayScreen* screenOf(MyApp& window) { return qobject_cast<DayScreen*>(window.homePage()); }

// The import goes through the notebook data and not through the notifier, so the day is opened
// again afterwards.
void import(ShotContext& c, const DayPage& page) {
    waitForTask(c.fixture().scope().notebookData().importBackup(DayExportData{1, {page}}.toJsonText()));
    waitForTask(c.day().changeDay(kDay));
}

// The versions were kept a moment ago: they are given fixed times of that morning.
void fixTimes(ShotContext& c) {
    const QString file = QDir(c.fixture().documentsDir()).filePath(QStringLiteral("tarvik_cache_varnel_local.db"));
    sqlite3* db = nullptr;
    if (sqlite3_open(file.toUtf8().constData(), &db) != SQLITE_OK) qFatal("the notebook file did not open");
    const qint64 base = DateTime::local(2025, 5, 12, 8, 12).microsecondsSinceEpoch();
    // Times are in microseconds: each id adds 2537 seconds, or 42 min 17 s, to 08:12. Id 1 becomes
    // 08:54:17 and id 2 becomes 09:36:34, so a higher id stays later. With no WHERE clause the
    // update covers every row of the table.
    const QByteArray sql = QStringLiteral("UPDATE page_history SET saved_at = %1 + id * 2537000000").arg(base).toUtf8();
    sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

QImage history(AppLanguage language, bool showOne) {
    ShotContext c;
    DayNotifier& day = c.day();
    waitForTask(day.changeDay(kDay));
    const DateTime nine = DateTime::local(2025, 5, 12, 9, 0);
    waitForTask(day.addTodo(QStringLiteral("Buy milk"), CategoryType::private_));
    waitForTask(day.addTodo(QStringLiteral("Send the invoice"), CategoryType::business));
    TimelineEntry card;
    card.id = QStringLiteral("standup");
    card.title = QStringLiteral("Standup");
    card.start = nine;
    // Half an hour in microseconds, so the card ends at 09:30. Row 18 of the grid matches the
    // 09:00 start, at two rows an hour.
    card.end = nine.addMicroseconds(30LL * 60 * 1000000);
    card.gridY = 18;
    waitForTask(day.addTimelineEntry(card));
    day.updateNotes(QStringLiteral("Call the dentist before noon."));
    // Notes are held back as pending after an update; they are written out here so that the import
    // below finds them stored.
    waitForTask(day.flushPendingNotes());

    DayPage imported = DayPage::empty(kDay);
    imported.notes = QStringLiteral("Imported notes");
    // The text begins with the prefix of encrypted values, so this version holds a to-do in
    // encrypted form beside plain notes.
    imported.todos = {TodoItem{QStringLiteral("locked"), QString::fromLatin1(kEncryptedValuePrefix) + "x", false,
                               CategoryType::private_}};
    import(c, imported);
    DayPage later = DayPage::empty(kDay);
    later.notes = QStringLiteral("Only this now");
    import(c, later);
    const QList<PageVersion> versions = waitForTask(c.fixture().scope().notebookData().versionsOf(kDay));
    // Taking the first version needs a list that is not empty; the two imports over a filled day
    // come before it for that reason.
    waitForTask(c.fixture().scope().notebookData().restoreVersion(kDay, versions.first().id));
    waitForTask(day.changeDay(kDay));
    // Must follow the last step that can keep a version, or that one would show the real time of
    // the run.
    fixTimes(c);

    c.useLanguage(language);
    MyApp& window = c.window();
    window.show();
    ShotContext::settle(100);
    screenOf(window)->showHistory();
    ShotContext::settle(300);
    if (showOne) {
        auto* view = qobject_cast<PageHistoryView*>(BottomSheet::openSheet(&window)->content());
        // The sheet reads its versions in the background, so the rows are waited for before the
        // last one is clicked. The click starts another wait, until the chosen version is on show.
        if (!QTest::qWaitFor([view] { return view->isLoaded(); })) qFatal("the history was not read");
        view->rows().last()->click();
        if (!QTest::qWaitFor([view] { return view->shownVersion().has_value(); })) qFatal("the version was not shown");
    }
    return c.grabWindow(600);
}

}  // namespace

REGISTER_SHOT("day_history_ja", [] { return history(AppLanguage::ja, false); });
REGISTER_SHOT("day_history_en", [] { return history(AppLanguage::en, false); });
REGISTER_SHOT("day_history_version_ja", [] { return history(AppLanguage::ja, true); });
REGISTER_SHOT("day_history_version_en", [] { return history(AppLanguage::en, true); });
