// The calendar and Markdown tools of the settings screen and the print of several days from
// the day screen, through the real screens, store and dialogs.

#include "kit/bottom_sheet.h"
#include "kit/icon_button.h"
#include "kit/list_row.h"
#include "kit/window_cover.h"
#include "main/app_runner.h"
#include "main/my_app.h"
#include "message_text.h"
#include "modal_driver.h"
#include "print/print_margin_sheet.h"
#include "print/range_print_dialog.h"
#include "print/range_print_job.h"
#include "providers/day_notifier.h"
#include "providers/settings_notifier.h"
#include "scope_fixture.h"
#include "screens/day_screen.h"
#include "services/store/database_service.h"
#include "services/tasks/task_wait.h"
#include "settings/calendar_import_preview.h"
#include "settings/export_options_dialog.h"
#include "settings/settings_exchange.h"
#include "settings/settings_screen.h"

#include <QFileDialog>
#include <QListWidget>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <ctime>

namespace {

// The path is joined from string literals when the test is compiled, so the calendar files are
// read from the source tree.
QString fixture(const char* name) { return QStringLiteral(VARNEL_SOURCE_DIR "/tests/services/calendars/") + QLatin1String(name); }

// Filled by chooseFile: first the folder the dialog opened in, then any file names already chosen
// in it. It keeps its value until the next dialog.
QStringList offeredAtOpen;  // what the last file dialog held before a file was picked

// Has to be called before the action that opens the dialog, which then finds its answer ready.
void chooseFile(const QString& path) {
    chooseInFileDialog(path, [](QFileDialog* f) { offeredAtOpen = QStringList{f->directory().absolutePath()} + f->selectedFiles(); });
}

}  // namespace

class TestExchangeScreens : public QObject {
    Q_OBJECT
    QTemporaryDir home;

private Q_SLOTS:
    void initTestCase() {
        // A home without a documents folder: the file dialogs open in the home, with no
        // made-up name in their field.
        QVERIFY(home.isValid());
        // Set before any dialog is opened, so the tests do not depend on the home folder of
        // whoever runs them.
        qputenv("HOME", QFile::encodeName(home.path()));
        // The calendar's times are shown in local time, so the zone is fixed to make "10:00–11:30"
        // the same on each machine. tzset makes the C library read the changed variable.
        qputenv("TZ", "Asia/Tokyo");
        tzset();
        QLocale::setDefault(QLocale(QLocale::English));
        registerAppFonts();
    }

    void settingsOfferTheThreeTools() {
        ScopeFixture fx({ScopeFixture::localNotebook("a", "db_a")});
        fx.bootedDay();
        QWidget window;
        auto* screen = new SettingsScreen(fx.scope(), &window);
        // The rows are found by object name, and the name is also the failure message, so a
        // missing row is reported by itself.
        for (const char* name : {"exportIcsRow", "exportMdRow", "importIcsRow"}) QVERIFY2(screen->findChild<ListRow*>(name), name);
    }

    void importShowsAPreviewThenAddsOnce() {
        ScopeFixture fx({ScopeFixture::localNotebook("a", "db_a")});
        fx.bootedDay();
        QWidget window;
        window.resize(800, 700);
        window.show();
        QStringList shown;
        // The same file is imported twice. The first round adds its cards, the second has to
        // recognise them.
        for (int round = 0; round < 2; ++round) {
            chooseFile(fixture("web_calendar.ics"));
            // Armed before the import starts, because the import does not finish until the preview
            // is closed. The list is cleared each time, so after the loop it holds the second
            // preview.
            whenModal<CalendarImportPreview>([&](CalendarImportPreview* p) {
                shown.clear();
                for (int i = 0; i < p->list()->count(); ++i) shown << p->list()->item(i)->text().trimmed();
                // With nothing to add the button is disabled and a click on it would do nothing,
                // so the preview is closed by rejecting it. Without that the wait below would have
                // no end to reach.
                if (p->addButton()->isEnabled()) p->addButton()->click();
                else p->reject();
            });
            waitForTask(importCalendar(&window, &fx.scope()));
            if (round == 0) {
                QVERIFY2(shown.contains(QStringLiteral("10:00–11:30 Standup, daily")), qPrintable(shown.join(u'|')));
                QVERIFY(shown.contains(QStringLiteral("All day Day off")));
                QVERIFY(shown.contains(QStringLiteral("Cancelled lunch (2025-05-07) — cancelled")));
                // The one left out is the cancelled lunch, which the preview lists with its reason
                // but does not add.
                QCOMPARE(messageText(&window), QStringLiteral("Added 3 cards on 2 days (1 left out)"));
            }
        }
        // The second time everything is there already: nothing to add.
        QVERIFY(shown.contains(QStringLiteral("There is nothing to add")));
        const auto day = waitForTask(fx.scope().database().getDay(QStringLiteral("2025-05-06")));
        QVERIFY(day);
        // Two cards after two imports. Four would mean that the second round had added them again.
        QCOMPARE(day->timelineEntries.size(), 2);
    }

    void importOfSomethingElseSaysSo() {
        ScopeFixture fx({ScopeFixture::localNotebook("a", "db_a")});
        fx.bootedDay();
        QTemporaryDir dir;
        // The name ends in .ics but the content is a plain table, so the refusal has to come from
        // reading the file and not from its name.
        QFile csv(dir.filePath("x.ics"));
        QVERIFY(csv.open(QIODevice::WriteOnly));
        csv.write("date,title\n2025-05-01,x\n");
        csv.close();
        QWidget window;
        window.show();
        chooseFile(csv.fileName());
        waitForTask(importCalendar(&window, &fx.scope()));
        // value(0) gives an empty string if no dialog was opened, so that case fails as a
        // comparison instead of an access past the end.
        QCOMPARE(offeredAtOpen.value(0), QDir(home.path()).absolutePath());
        QVERIFY2(offeredAtOpen.filter(QStringLiteral("Documents")).isEmpty(), qPrintable(offeredAtOpen.join(u'|')));
        QVERIFY2(messageText(&window).startsWith(QStringLiteral("Not a calendar file: ")), qPrintable(messageText(&window)));
    }

    void exportWritesAnOwnerOnlyCalendar() {
        ScopeFixture fx({ScopeFixture::localNotebook("a", "db_a")});
        fx.bootedDay();
        DayPage page = DayPage::empty(QStringLiteral("2025-05-01"));
        TimelineEntry timed;
        timed.id = QStringLiteral("x");
        timed.start = DateTime::local(2025, 5, 1, 9, 0);
        timed.end = DateTime::local(2025, 5, 1, 10, 0);
        // A copy that keeps its end but has no start: a card needs its start to become an event,
        // so this one is counted as having no times.
        TimelineEntry untimed = timed;
        untimed.id = QStringLiteral("y");
        untimed.start.reset();
        page.timelineEntries = {timed, untimed};
        waitForTask(fx.scope().database().saveDayCache(page));
        QWidget window;
        window.show();
        QTemporaryDir dir;
        whenModal<ExportOptionsDialog>([&](ExportOptionsDialog* d) {
            d->setCustom(true);
            d->setFrom(QDate(2025, 5, 2));
            // The end lies before the start. The export has to stop with a message that names the
            // range, and no file dialog is prepared for it.
            d->setTo(QDate(2025, 5, 1));
            child<QPushButton>(d, "exportButton")->click();
        });
        waitForTask(exportCalendar(&window, &fx.scope()));
        QVERIFY2(messageText(&window).contains(QStringLiteral("2025-05-02..2025-05-01")), qPrintable(messageText(&window)));

        // Both answers are prepared before the export begins, the options first and then the file,
        // in the order in which they are asked for.
        whenModal<ExportOptionsDialog>([](ExportOptionsDialog* d) { child<QPushButton>(d, "exportButton")->click(); });
        chooseFile(dir.filePath("out.ics"));
        waitForTask(exportCalendar(&window, &fx.scope()));
        // Card x is the one event and y the one left out. The page has no to-dos and no notes,
        // which gives the two zeros.
        QCOMPARE(messageText(&window), QStringLiteral("Exported 1 events, 0 to-dos and the notes of 0 days (1 cards without times left out)"));
        // Qt reports the rights of the file's owner and those of the current user separately; here
        // they are the same person, so both pairs appear. Any right for the group or for others
        // would make the comparison fail.
        QCOMPARE(QFile::permissions(dir.filePath("out.ics")),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    }

    void printSeveralDaysFromTheDayScreen() {
        ScopeFixture fx({ScopeFixture::localNotebook("a", "db_a")});
        waitForTask(fx.scope().settings().updateAppLanguage(AppLanguage::en));
        fx.bootedDay();
        // From Wednesday the 8th, the week proposed in the dialog has to reach back to Monday the
        // 6th and on to Sunday the 12th.
        waitForTask(fx.scope().day().changeDate(DateTime::local(2024, 5, 8)));  // a Wednesday
        MyApp window(fx.scope());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* screen = qobject_cast<DayScreen*>(window.homePage());
        QTest::mouseClick(screen->headerAction(DayScreen::HeaderAction::print), Qt::LeftButton);
        BottomSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = BottomSheet::openSheet(&window)));
        auto* content = qobject_cast<PrintMarginPickerSheet*>(sheet->content());
        // Prepared before the row is clicked, since that click opens the dialog.
        whenModal<RangePrintDialog>([](RangePrintDialog* d) {
            const RangePrintDialog::Choice week = d->choice();  // this week is proposed
            QCOMPARE(week.from, QDate(2024, 5, 6));
            QCOMPARE(week.to, QDate(2024, 5, 12));
            d->setBinding(QStringLiteral("alternate"));
            child<QPushButton>(d, "printButton")->click();
        });
        QTest::mouseClick(content->severalDaysRow(), Qt::LeftButton);
        RangePrintJob* job = nullptr;
        // The job is created after the dialog is accepted, so it is looked up again at each try;
        // its dialog is asked for only once the job exists.
        QTRY_VERIFY((job = window.findChild<RangePrintJob*>()) && job->dialog()->isVisible());
        QTRY_COMPARE(job->lastPageCount(), 7);  // seven blank refill sheets
        // The preview lies over the day screen like the one of a single day: out of reach
        // under it until it is closed.
        QVERIFY(WindowCover::isCovered(screen));
        // Becomes null when the job is deleted, which shows that closing the preview also disposes
        // of the job. The cover is checked only after that.
        const QPointer<RangePrintJob> closing(job);
        job->dialog()->reject();
        QTRY_VERIFY(!closing);
        QVERIFY(!WindowCover::isCovered(screen));
    }
};

QTEST_MAIN(TestExchangeScreens)
#include "test_exchange_screens.moc"
