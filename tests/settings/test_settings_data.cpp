// The settings screen's data tools and problem report through the real screen, store and
// the loopback sync test server.
#include "kit/confirm_dialog.h"
#include "kit/list_row.h"
#include "l10n/app_strings.h"
#include "message_text.h"
#include "modal_driver.h"
#include "providers/day_notifier.h"
#include "providers/settings_notifier.h"
#include "scope_fixture.h"
#include "services/store/database_service.h"
#include "services/tasks/task_wait.h"
#include "settings/backup_text_dialogs.h"
#include "settings/bug_report_dialog.h"
#include "settings/export_options_dialog.h"
#include "settings/settings_screen.h"
#include "sync_test_server.h"

#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// The settings screen inside a window of its own, as the application pushes it.
struct ScreenInWindow {
    // The window is declared before the screen, so it is already constructed when its address is
    // passed here as the second argument. Swapping the two members would hand the screen a pointer
    // to a widget that does not exist yet.
    explicit ScreenInWindow(ScopeFixture& fx) : screen(new SettingsScreen(fx.scope(), &window)) {
        window.resize(900, 800);
        window.show();
    }
    QWidget window;
    SettingsScreen* screen;
};

// Fills in the date and the notes and leaves every other field of the page at its default, which
// is enough for tests that tell days apart by date or by note text.
DayPage page(const QString& key, const QString& notes) {
    DayPage p;
    p.date = key;
    p.notes = notes;
    return p;
}

}  // namespace

// Drives export, import, reset and problem report from the button click to the message shown. Each
// test builds its own ScopeFixture, arms whenModal handlers for the dialogs it expects, then
// starts the flow and runs its task to the end with waitForTask. Handlers are armed first because
// the test function itself is held in waitForTask while the dialogs are open. What a handler sees
// is copied into locals, which outlive the task and are compared afterwards.
class TestSettingsData : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void exportRangeAndFileName() {
        NotebookProfile nb = ScopeFixture::localNotebook("a", "db_a");
        // The colon and the slash cannot both stand in a file name: the row's subtitle must keep
        // them, while the proposed file name must turn them into underscores.
        nb.label = QStringLiteral("a:b/c");
        ScopeFixture fx({nb});
        fx.bootedDay();
        DatabaseService& db = fx.scope().database();
        // Two days sit exactly on the ends of the range chosen below and two lie one day outside
        // it. Exporting 2024-05-01 to 2024-05-31 must therefore give 2 days: both ends count, and
        // 04-30 and 06-01 stay out.
        for (const char* key : {"2024-04-30", "2024-05-01", "2024-05-31", "2024-06-01"}) {
            waitForTask(db.saveDayCache(page(key, "n")));
        }
        ScreenInWindow ui(fx);
        SettingsScreen* screen = ui.screen;
        QCOMPARE(screen->findChild<ListRow*>("exportRow")->subtitle(), QStringLiteral("『a:b/c』のデータを書き出します"));

        QTemporaryDir out;
        QByteArray shown;
        QString proposed;
        whenModal<ExportOptionsDialog>([](ExportOptionsDialog* d) {
            d->setCustom(true);
            d->setFrom(QDate(2024, 5, 1));
            d->setTo(QDate(2024, 5, 31));
            child<QPushButton>(d, "exportButton")->click();
        });
        whenModal<ExportResultDialog>([&](ExportResultDialog* d) {
            shown = d->json();
            // The file dialog opens from the click on the save button, so its handler has to be
            // armed before that click. The proposed name is read from the current selection, and
            // value(0) gives an empty string if nothing is selected.
            chooseInFileDialog(out.filePath("backup.json"), [&](QFileDialog* f) { proposed = f->selectedFiles().value(0); });
            child<QPushButton>(d, "saveFileButton")->click();
            QCOMPARE(messageText(d), QStringLiteral("ファイルを保存しました"));
            child<QPushButton>(d, "closeButton")->click();
        });
        waitForTask(screen->exportData());
        const QJsonObject backup = QJsonDocument::fromJson(shown).object();
        QCOMPARE(backup.value("days").toArray().size(), 2);
        QCOMPARE(backup.value("exportedRange").toObject().value("from").toString(), QStringLiteral("2024-05-01"));
        // The directory is stripped first, and only the start of the name is compared: the label
        // a:b/c has become a_b_c, and what follows the last underscore is left open.
        QVERIFY(QFileInfo(proposed).fileName().startsWith("varnel_export_a_b_c_"));
        QFile saved(out.filePath("backup.json"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // Compared byte for byte, so the file must hold just what the dialog showed, with no
        // change of line ends or encoding.
        QCOMPARE(saved.readAll(), shown);
    }

    // A text that is no backup keeps the dialog open, with the text as it was and the reason
    // under it; nothing is imported and no success is reported.
    void importKeepsWhatIsNotABackupWithTheReason_data() {
        // The reasons come from the same string table as the screen rather than being spelled out,
        // so a reworded message does not break these rows.
        const AppStrings s = AppStrings::of();
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        // The rows go through the checks in order. Text that is not a JSON object fails first,
        // even when it is valid JSON like this array; an object without a list under "days" fails
        // next; a list in which no entry can be read fails last, here a number and an object
        // without a date.
        QTest::newRow("array") << "[{\"date\":\"2024-05-01\"}]" << s.invalidJson();
        QTest::newRow("not json") << "hello" << s.invalidJson();
        QTest::newRow("no days") << "{\"foo\":1}" << s.notABackup();
        QTest::newRow("days not a list") << "{\"days\":{}}" << s.notABackup();
        QTest::newRow("no readable day") << "{\"days\":[1,{\"notes\":\"no date\"}]}" << s.noReadableDays();
    }
    void importKeepsWhatIsNotABackupWithTheReason() {
        QFETCH(QString, text);
        QFETCH(QString, reason);
        ScopeFixture fx({ScopeFixture::localNotebook("a", "db_a")});
        fx.bootedDay();
        ScreenInWindow ui(fx);
        SettingsScreen* screen = ui.screen;
        bool stayedOpen = false;
        QString kept;
        QString shown;
        whenModal<ImportDialog>([&](ImportDialog* d) {
            d->editor()->setPlainText(text);
            QSignalSpy checked(d, &ImportDialog::checked);
            child<QPushButton>(d, "nextButton")->click();
            // Runs the event loop until the dialog has judged the text, for at most ten seconds,
            // so the state read below is the state after the check.
            checked.wait(10000);
            stayedOpen = d->isVisible();
            kept = d->editor()->toPlainText();
            // The error text counts only while its label is visible. A reason that was set but
            // never shown gives an empty string and fails the comparison below.
            shown = d->errorLabel()->isVisible() ? d->errorLabel()->text() : QString();
            // Cancelling is what lets the flow end, so the comparisons wait until after the task.
            // A failed check up here would return from the handler before this click and leave the
            // dialog open.
            child<QPushButton>(d, "cancelButton")->click();
        });
        waitForTask(screen->importData());
        QVERIFY(stayedOpen);
        QCOMPARE(kept, text);
        QCOMPARE(shown, reason);
        QCOMPARE(messageText(screen), QString());
        // The screen's silence alone would not show that nothing was written, so the store is
        // asked as well.
        QVERIFY(!waitForTask(fx.scope().database().hasPendingChanges()));
    }

    void importWritesValidDaysAndSkipsBrokenOnes() {
        ScopeFixture fx({ScopeFixture::localNotebook("a", "db_a")});
        fx.bootedDay();
        // The day already exists with other notes, so the import has to replace it, not just add a
        // missing one.
        waitForTask(fx.scope().database().saveDayCache(page("2024-05-01", "old")));
        ScreenInWindow ui(fx);
        SettingsScreen* screen = ui.screen;
        whenModal<ImportDialog>([](ImportDialog* d) {
            // One readable day and one bare string. Unlike the list with no readable day at all, a
            // single good entry is enough for the import to go on, and the string is passed over
            // without an error.
            d->setLoadedText(R"({"days":[{"date":"2024-05-01","notes":"new"},"broken"]})");
            child<QPushButton>(d, "nextButton")->click();
        });
        whenModal<ConfirmDialog>([](ConfirmDialog* d) { d->confirmButton()->click(); });
        waitForTask(screen->importData());
        QCOMPARE(messageText(screen), QStringLiteral("インポートが完了しました"));
        const auto day = waitForTask(fx.scope().database().getDay("2024-05-01"));
        // Checked before the day is dereferenced, since getDay may come back empty.
        QVERIFY(day);
        QCOMPARE(day->notes, QStringLiteral("new"));
        QVERIFY(waitForTask(fx.scope().database().hasPendingChanges()));
    }

    void resetOfALocalNotebook() {
        ScopeFixture fx({ScopeFixture::localNotebook("a", "db_a")});
        DayNotifier& day = fx.bootedDay();
        day.updateNotes(QStringLiteral("typed"));
        // Flushing writes the typed note to the store. Without it the reset might find nothing
        // stored for today, and the check that the day is gone would prove little.
        waitForTask(day.flushPendingNotes());
        ScreenInWindow ui(fx);
        SettingsScreen* screen = ui.screen;
        QString question;
        whenModal<ConfirmDialog>([&](ConfirmDialog* d) {
            question = d->findChild<QLabel*>("confirmText")->text();
            d->confirmButton()->click();
        });
        waitForTask(screen->resetActiveNotebookData());
        // Only the start and the end of the question are compared: the start names the notebook it
        // is about, and the end is the warning for a local notebook, whose data cannot be
        // restored.
        QVERIFY(question.startsWith(QStringLiteral("対象: a\n\nこの手帳内のすべての記録を消去")));
        QVERIFY(question.endsWith(QStringLiteral("※ローカル専用手帳のため、消去したデータは復元できません。")));
        QCOMPARE(messageText(screen), QStringLiteral("手帳データを初期化しました"));
        // The reset has to reach both places that hold the day: the row in the store and the copy
        // the day notifier keeps in memory. If the second were left, the old note would still be
        // on display.
        QVERIFY(!waitForTask(fx.scope().database().getDay(day.state().currentDay.date)));
        QCOMPARE(day.state().currentDay.notes, QString());
    }

    void problemReport_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // Only 200 counts as accepted; 201 is reported as an error although it is a success code
        // in HTTP. Status 0 is this test's own mark for a server that cannot be reached.
        QTest::newRow("200") << 200 << "不具合報告を受け付けました。ご協力ありがとうございます。";
        QTest::newRow("201") << 201 << "エラー";
        QTest::newRow("500") << 500 << "エラー";
        QTest::newRow("unreachable") << 0 << "エラー";
    }
    void problemReport() {
        QFETCH(int, status);
        QFETCH(QString, message);
        SyncTestServer server;
        QVERIFY(server.start());
        // A fault is planted only for 201 and 500. The 200 row uses the server's normal answer,
        // and the 0 row never talks to it, because its notebook points at port 1 on the loopback
        // address instead.
        if (status != 200 && status != 0) {
            server.addFault(QStringLiteral("{\"path\":\"/api/bug-report\",\"status\":%1}").arg(status).toUtf8());
        }
        const QString url = status == 0 ? QStringLiteral("http://127.0.0.1:1") : server.baseUrl();
        ScopeFixture fx({ScopeFixture::serverNotebook("a", "journal", url, "access", "abcd")});
        ScreenInWindow ui(fx);
        SettingsScreen* screen = ui.screen;
        bool blankStayedOpen = false;
        whenModal<BugReportDialog>([&](BugReportDialog* d) {
            d->editor()->setPlainText("   ");
            child<QPushButton>(d, "submitButton")->click();
            // Three blanks must not be sent: the dialog is still open and unsent right after the
            // click.
            blankStayedOpen = d->isVisible() && !d->wasSent();
            d->editor()->setPlainText("It broke");
            child<QPushButton>(d, "submitButton")->click();
            // Looked at directly after the click, before the handler gives control back, so it
            // sees the dialog while the report is still on its way. The handler never closes the
            // dialog itself, yet the task ends for every row.
            QVERIFY(!child<QPushButton>(d, "cancelButton")->isEnabled());
        });
        waitForTask(screen->openBugReportDialog());
        QVERIFY(blankStayedOpen);
        QCOMPARE(messageText(screen), message);
    }

    // The screen closed (Esc, Back) at each wait of its flows: every flow ends without touching
    // it or its dialogs again, and the notebook is left whole. (A dialog or busy note owned
    // twice, or a modal loop inside the flow, crashes here or under AddressSanitizer.)
    void flowsSurviveTheirScreenClosing_data() {
        QTest::addColumn<QString>("flow");
        QTest::addColumn<QString>("at");
        // The rows name the wait at which the screen is closed: three for export, three for
        // import, one for reset and two for the report.
        for (const char* at : {"options", "busy", "result"}) QTest::newRow(qPrintable(QStringLiteral("export/") + at)) << "export" << at;
        for (const char* at : {"input", "confirm", "busy"}) QTest::newRow(qPrintable(QStringLiteral("import/") + at)) << "import" << at;
        QTest::newRow("reset/confirm") << "reset" << "confirm";
        for (const char* at : {"dialog", "sending"}) QTest::newRow(qPrintable(QStringLiteral("report/") + at)) << "report" << at;
    }
    void flowsSurviveTheirScreenClosing() {
        QFETCH(QString, flow);
        QFETCH(QString, at);
        SyncTestServer server;
        QVERIFY(server.start());
        ScopeFixture fx({ScopeFixture::serverNotebook("a", "journal", server.baseUrl(), "access", "abcd")});
        fx.bootedDay();
        QWidget window;
        window.resize(900, 800);
        window.show();
        QPointer<SettingsScreen> screen = SettingsScreen::open(fx.scope(), &window);
        // The lambda holds its own copy of the QPointer, which turns null when the screen is
        // deleted, so a call after that does nothing.
        const auto closeScreen = [screen] {
            if (screen) screen->close();
        };
        // The busy note is closed over the moment it shows, while the work runs.
        struct CloseOnShow : QObject {
            std::function<void()> act;
            bool eventFilter(QObject* o, QEvent* e) override {
                // The action is taken out of act before it runs, so a second Show event raised
                // while the screen closes cannot start it again. Returning false lets the event go
                // on to the busy note as usual.
                if (e->type() == QEvent::Show && o->objectName() == u"busyDialog" && act) std::exchange(act, {})();
                return false;
            }
        } onBusy;
        if (at == u"busy") {
            onBusy.act = closeScreen;
            // The filter sits on the whole application because the busy note does not exist yet
            // and there is no widget to watch.
            qApp->installEventFilter(&onBusy);
        }
        // Each branch starts its own flow, and one waitForTask below takes whichever it was. A
        // QCoro task begins to run at the call, so the handlers are armed before each emplace.
        std::optional<QCoro::Task<void>> running;
        if (flow == u"export") {
            whenModal<ExportOptionsDialog>([&](ExportOptionsDialog* d) {
                if (at == u"options") return closeScreen();
                d->accept();
                // Armed only for the result row. In the busy row the screen is closed while the
                // export runs.
                if (at == u"result") whenModal<ExportResultDialog>([&](ExportResultDialog*) { closeScreen(); });
            });
            running.emplace(screen->exportData());
        } else if (flow == u"import") {
            whenModal<ImportDialog>([&](ImportDialog* d) {
                if (at == u"input") return closeScreen();
                d->setLoadedText(R"({"days":[{"date":"2024-05-01","notes":"new"}]})");
                child<QPushButton>(d, "nextButton")->click();
                whenModal<ConfirmDialog>([&](ConfirmDialog* c) {
                    if (at == u"confirm") return closeScreen();
                    c->confirmButton()->click();
                });
            });
            running.emplace(screen->importData());
        } else if (flow == u"reset") {
            whenModal<ConfirmDialog>([&](ConfirmDialog*) { closeScreen(); });
            running.emplace(screen->resetActiveNotebookData());
        } else {
            whenModal<BugReportDialog>([&](BugReportDialog* d) {
                // For "sending" the report is submitted first, so the screen closes with the
                // request under way; for "dialog" it closes with nothing sent.
                if (at == u"sending") {
                    d->editor()->setPlainText("It broke");
                    child<QPushButton>(d, "submitButton")->click();
                }
                closeScreen();
            });
            running.emplace(screen->openBugReportDialog());
        }
        waitForTask(std::move(*running));
        // Removing a filter that was never installed is ignored by Qt, so this line serves every
        // row.
        qApp->removeEventFilter(&onBusy);
        // The screen may be deleted only once the event loop runs again, so its end is waited for.
        QTRY_VERIFY(!screen);
        QVERIFY(!window.findChild<QDialog*>());
        // The store still answers; an import that went on without its screen wrote its day.
        const auto day = waitForTask(fx.scope().database().getDay("2024-05-01"));
        // In this row the import was confirmed before the screen closed, so its day has to be in
        // the store. The other rows only show that the store still answers.
        if (flow == u"import" && at == u"busy") QVERIFY(day && day->notes == u"new");
    }

    // No modal handler is armed: if a dialog did open, nothing would answer it and the wait below
    // would not end.
    void problemReportNeedsAServerNotebook() {
        ScopeFixture fx({ScopeFixture::localNotebook("a", "db_a")});
        ScreenInWindow ui(fx);
        SettingsScreen* screen = ui.screen;
        waitForTask(screen->openBugReportDialog());  // opens no dialog: ends at once
        QCOMPARE(messageText(screen), QStringLiteral("不具合報告はサーバー同期手帳からのみ送信できます"));
    }
};

// The class is declared in a .cpp file, so the moc output is included below; without it the
// functions that Q_OBJECT declares would have no definition.
QTEST_MAIN(TestSettingsData)
#include "test_settings_data.moc"
