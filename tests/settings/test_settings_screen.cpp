// The settings screen through its real widgets and controllers: the notebook list and dialog,
// the selectors and the calendar presets.
#include "kit/app_icon.h"
#include "kit/confirm_dialog.h"
#include "kit/icon_button.h"
#include "kit/list_row.h"
#include "kit/segmented_choice.h"
#include "kit/switch_button.h"
#include "l10n/app_color_scheme.h"
#include "main/my_app.h"
#include "message_text.h"
#include "modal_driver.h"
#include "providers/day_notifier.h"
#include "providers/settings_notifier.h"
#include "scope_fixture.h"
#include "services/tasks/task_wait.h"
#include "settings/calendar_preset_dialog.h"
#include "settings/change_key_dialog.h"
#include "settings/notebook_profile_dialog.h"
#include "settings/notebook_row.h"
#include "settings/settings_screen.h"
#include "sync_test_server.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QJsonObject>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Gives the notebook rows in the order findChildren meets them, and the cases index that list as
// the order of the profiles. isVisibleTo asks whether a row would show if the screen did, so
// hidden rows drop out and don't shift the indexes.
QList<NotebookRow*> rows(const SettingsScreen& screen) {
    QList<NotebookRow*> out;
    for (auto* r : screen.findChildren<NotebookRow*>()) {
        if (r->isVisibleTo(&screen)) out.append(r);
    }
    return out;
}

// True as soon as one row of that object name is visible relative to the screen. A row that exists
// but is hidden and a row that was not made at all both give false, so callers can't tell the two
// apart.
bool visibleRow(const SettingsScreen& screen, const QString& name) {
    for (auto* r : screen.findChildren<ListRow*>(name)) {
        if (r->isVisibleTo(&screen)) return true;
    }
    return false;
}

// Fills the dialog in as a server notebook. The access key is fixed to "access-1"; the caller
// picks the fields under test. The default address is a loopback port, for the cases that need a
// well-formed URL but no server of their own.
void fillServer(NotebookProfileDialog* d, const QString& name, const QString& journal, const QString& key,
                const QString& url = QStringLiteral("http://127.0.0.1:9")) {
    // A new notebook, and the edited local one in the connection test, stand on the local kind
    // when the dialog opens. The first segment turns the dialog to the server kind.
    child<SegmentedChoice>(d, "notebookKind")->segment(0)->click();
    child<QLineEdit>(d, "notebookName")->setText(name);
    child<QLineEdit>(d, "journalId")->setText(journal);
    child<QLineEdit>(d, "serverUrl")->setText(url);
    child<QLineEdit>(d, "accessKey")->setText(QStringLiteral("access-1"));
    child<QLineEdit>(d, "encryptionKey")->setText(key);
}

}  // namespace

// Each case builds its own ScopeFixture, so settings made in one don't reach another. A whenModal
// handler is registered before the click that opens its dialog, because that click returns after
// the dialog has closed. Locals captured by reference therefore stay alive while the handler runs
// and can be checked right after the click. Results that arrive later, through tasks or the event
// loop, are awaited with the QTRY macros.
class TestSettingsScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every case starts in Japanese (a window switching language changes the default).
    void init() { QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan)); }

    // Walks the list from one notebook to five and back to four. The last remaining notebook can't
    // be deleted, a protected one can't be deleted at any count, and the add row is gone while
    // there are five.
    void deleteButtonsAndTheAddRowFollowTheLimits() {
        ScopeFixture fx({ScopeFixture::localNotebook("a", "db_a")});
        SettingsScreen screen(fx.scope());
        screen.resize(900, 800);
        screen.show();
        QCOMPARE(rows(screen).size(), 1);
        QVERIFY(!rows(screen)[0]->deleteButton()->isEnabled());
        QVERIFY(rows(screen)[0]->isActive());
        QVERIFY(visibleRow(screen, "addNotebookRow"));

        for (int i = 1; i < 5; ++i) {
            NotebookProfile p = ScopeFixture::localNotebook(QString("n%1").arg(i), QString("db_%1").arg(i));
            // The profiles end up as a, n1, n2, n3, n4. Protecting n4 alone lets row 0 show that
            // the button is enabled again by the count, while row 4 shows the flag overriding the
            // count.
            p.isDeleteProtected = (i == 4);
            QVERIFY(waitForTask(fx.scope().settings().addProfile(p)));
        }
        // The rows follow the settings state through the event loop, so their number is retried
        // instead of being read once.
        QTRY_COMPARE(rows(screen).size(), 5);
        QVERIFY(!visibleRow(screen, "addNotebookRow"));
        QVERIFY(rows(screen)[0]->deleteButton()->isEnabled());
        QVERIFY(!rows(screen)[4]->deleteButton()->isEnabled());  // delete-protected

        // Cancel keeps it; the red button deletes it, and the add row comes back.
        whenModal<ConfirmDialog>([](ConfirmDialog* d) { d->cancelButton()->click(); });
        // Row 1 is n1, since the fixture's own notebook "a" holds row 0.
        rows(screen)[1]->deleteButton()->click();
        QCOMPARE(fx.scope().settings().state().profiles.size(), 5);
        whenModal<ConfirmDialog>([](ConfirmDialog* d) {
            QVERIFY(d->findChild<QLabel*>("confirmText")->text().contains(u"「n1」を手帳リストから削除します。"));
            d->confirmButton()->click();
        });
        rows(screen)[1]->deleteButton()->click();
        QTRY_COMPARE(rows(screen).size(), 4);
        QVERIFY(visibleRow(screen, "addNotebookRow"));

        // A click on a row makes that notebook active.
        fx.bootedDay();
        // With n1 deleted the rows are a, n2, n3, n4, so index 2 is now n3.
        rows(screen)[2]->click();
        QTRY_COMPARE(fx.scope().settings().state().activeProfileId, QStringLiteral("n3"));
    }

    // Goes through the add dialog with input that is refused twice and then accepted, all in one
    // opening, and then checks what was stored and what the screen says about it.
    void newServerNotebookIsValidatedAndSaved() {
        ScopeFixture fx({ScopeFixture::serverNotebook("a", "Team_Notes", "http://127.0.0.1:9", "k")});
        SettingsScreen screen(fx.scope());
        screen.show();
        // Set on the handler's last line. A check that fails inside the handler leaves it early,
        // so this stays false and the check after the click fails too.
        bool checked = false;
        whenModal<NotebookProfileDialog>([&](NotebookProfileDialog* d) {
            QVERIFY(child<QWidget>(d, "notebookKind")->isVisible());
            QVERIFY(!d->findChild<QLineEdit*>("journalId")->isVisibleTo(d));  // a new notebook starts local
            // Two mistakes at once: the ID differs from the existing "Team_Notes" in letter case
            // alone, and the key has three characters where four are needed. Both errors must show
            // after a single press of save.
            fillServer(d, "Work", "team_NOTES", "abc");
            child<QPushButton>(d, "saveButton")->click();
            QCOMPARE(child<QLabel>(d, "journalIdError")->text(),
                     QStringLiteral("この同期手帳IDは既に他の手帳で使用されています"));
            QCOMPARE(child<QLabel>(d, "encryptionKeyError")->text(),
                     QStringLiteral("データ暗号化キーは4文字以上で入力してください"));
            QCOMPARE(d->focusWidget(), child<QLineEdit>(d, "journalId"));  // the first field in error
            // Typing clears the field's error.
            QTest::keyClick(child<QLineEdit>(d, "journalId"), Qt::Key_End);
            // End drops any selection and puts the cursor last, so the typed "2" gives
            // "team_NOTES2", which is free and is the dbName expected below with its case kept.
            // Key presses are used because setText does not emit textEdited.
            QTest::keyClicks(child<QLineEdit>(d, "journalId"), "2");
            QVERIFY(child<QLabel>(d, "journalIdError")->text().isEmpty());
            // Nine characters, so the length rule is met and the space is what gets refused.
            child<QLineEdit>(d, "encryptionKey")->setText("has space");
            child<QPushButton>(d, "saveButton")->click();
            QCOMPARE(child<QLabel>(d, "encryptionKeyError")->text(),
                     QStringLiteral("データ暗号化キーは半角英数・記号のみ使用できます"));
            // The ID is valid by now, so the focus goes to the key field, the one still in error.
            QCOMPARE(d->focusWidget(), child<QLineEdit>(d, "encryptionKey"));
            // Exactly four characters, the shortest key accepted, with a digit and a symbol among
            // them.
            child<QLineEdit>(d, "encryptionKey")->setText("k3y!");
            child<QPushButton>(d, "saveButton")->click();
            checked = true;
        });
        screen.findChild<ListRow*>("addNotebookRow")->click();
        QVERIFY(checked);
        QTRY_COMPARE(fx.scope().settings().state().profiles.size(), 2);
        // A new profile is appended, so it is at index 1, behind the fixture's.
        const NotebookProfile added = fx.scope().settings().state().profiles[1];
        QCOMPARE(added.label, QStringLiteral("Work"));
        QCOMPARE(added.dbName, QStringLiteral("team_NOTES2"));
        QCOMPARE(added.encryptionKey, QStringLiteral("k3y!"));
        QCOMPARE(added.apiKey, QStringLiteral("access-1"));
        QVERIFY(!added.isLocal);
        QCOMPARE(fx.scope().settings().state().activeProfileId, QStringLiteral("a"));  // not made active
        // ...so the message and the row's tooltip say how to switch to it.
        QTRY_COMPARE(messageText(&screen), QStringLiteral("「Work」を追加しました。一覧の行をクリックすると切り替わります"));
        QTRY_COMPARE(rows(screen).size(), 2);
        QCOMPARE(rows(screen)[1]->toolTip(), QStringLiteral("クリックでこの手帳に切り替え"));
        QVERIFY(rows(screen)[0]->toolTip().isEmpty());  // the active one
    }

    // Unchecks the sections down to one, shows that the last can't be unchecked, then reorders by
    // keyboard and checks that the saved list holds the checked sections in the order of their
    // rows.
    void lastSectionStaysCheckedAndOrderIsSaved() {
        ScopeFixture fx({ScopeFixture::localNotebook("a", "db_a")});
        SettingsScreen screen(fx.scope());
        screen.show();
        whenModal<NotebookProfileDialog>([&](NotebookProfileDialog* d) {
            child<QCheckBox>(d, "sectionCheck_timeline")->click();
            child<QCheckBox>(d, "sectionCheck_notes")->click();
            // Lets work queued by the two clicks run, so that to-do is the single checked section
            // when it is clicked next.
            QApplication::processEvents();
            child<QCheckBox>(d, "sectionCheck_todo")->click();
            QApplication::processEvents();
            QVERIFY(child<QCheckBox>(d, "sectionCheck_todo")->isChecked());
            QCOMPARE(messageText(d), QStringLiteral("最低1つのセクションを選択してください。"));
            // Notes is checked again so that two sections are saved; with one alone the order
            // could not be seen.
            child<QCheckBox>(d, "sectionCheck_notes")->click();
            QApplication::processEvents();
            // Alt+Down on the focused to-do row moves it below notes... it is last already;
            // move it up twice with the keyboard instead.
            auto* todo = child<QCheckBox>(d, "sectionCheck_todo");
            // The shortcut is pressed on the to-do check box itself, which takes the focus first
            // as it would for a keyboard user.
            todo->setFocus();
            QTest::keyClick(todo, Qt::Key_Up, Qt::AltModifier);
            QApplication::processEvents();
            // The check box is looked up again instead of reusing the pointer, so the test doesn't
            // depend on the same widget surviving the move.
            QTest::keyClick(child<QCheckBox>(d, "sectionCheck_todo"), Qt::Key_Up, Qt::AltModifier);
            QApplication::processEvents();
            child<QPushButton>(d, "saveButton")->click();
        });
        rows(screen)[0]->editButton()->click();
        // After the moves to-do stands before notes. Timeline was left unchecked, so it is not in
        // the saved list wherever its row stands.
        QTRY_COMPARE(fx.scope().settings().state().profiles[0].activeSections,
                     (QList<DaySectionType>{DaySectionType::todo, DaySectionType::notes}));
    }

    // An existing encryption key opens read-only and can be edited after a confirmed warning.
    // Showing the key and unlocking it are separate steps: showing alone leaves it read-only.
    void lockedKeyNeedsTheWarning() {
        NotebookProfile p = ScopeFixture::serverNotebook("a", "journal", "http://127.0.0.1:9", "access", "secret-key");
        ScopeFixture fx({p});
        SettingsScreen screen(fx.scope());
        screen.show();
        whenModal<NotebookProfileDialog>([&](NotebookProfileDialog* d) {
            auto* key = child<QLineEdit>(d, "encryptionKey");
            QVERIFY(key->isReadOnly());
            auto* accessKey = child<QLineEdit>(d, "accessKey");
            QCOMPARE(key->echoMode(), QLineEdit::Password);
            QCOMPARE(accessKey->echoMode(), QLineEdit::Password);
            // One button reveals both fields, so the echo mode of the access key is checked along
            // with that of the encryption key.
            child<IconButton>(d, "showKey")->click();
            QCOMPARE(key->echoMode(), QLineEdit::Normal);
            QCOMPARE(accessKey->echoMode(), QLineEdit::Normal);
            // This handler is registered from inside another one: the warning opens on top of the
            // notebook dialog, and the unlock click returns once the warning is answered.
            // Cancelling must leave the field locked, and the second round confirms.
            whenModal<ConfirmDialog>([](ConfirmDialog* c) { c->cancelButton()->click(); });
            child<IconButton>(d, "unlockKey")->click();
            QVERIFY(key->isReadOnly());
            whenModal<ConfirmDialog>([](ConfirmDialog* c) { c->confirmButton()->click(); });
            child<IconButton>(d, "unlockKey")->click();
            QVERIFY(!key->isReadOnly());
            QVERIFY(!child<IconButton>(d, "unlockKey")->isVisibleTo(d));
            child<QPushButton>(d, "cancelButton")->click();
        });
        rows(screen)[0]->editButton()->click();
        // The whole profile is compared, so unlocking and then cancelling may not change a single
        // field of it.
        QCOMPARE(fx.scope().settings().state().profiles[0], p);
    }

    // Editing the active server notebook's key downloads it again; its name alone does not.
    void keyChangeDownloadsAgain() {
        SyncTestServer server;
        QVERIFY(server.start());
        ScopeFixture fx({ScopeFixture::serverNotebook("a", "journal", server.baseUrl(), "access", "abcd")});
        fx.bootedDay();
        SettingsScreen screen(fx.scope());
        screen.show();
        // Counts the export requests logged so far. The comparison adds 0 or 1 for each request,
        // and the log is not cleared in this case, so the counts are totals: 1 after the start, 2
        // after the key change.
        const auto exports = [&] {
            int n = 0;
            for (const auto& r : server.requestLog()) n += r.value("path").toString() == "/api/export";
            return n;
        };
        // Waits for the download made at the start, so that it can't be taken for one caused by
        // the edits below.
        QTRY_COMPARE(exports(), 1);
        whenModal<NotebookProfileDialog>([](NotebookProfileDialog* d) {
            child<QLineEdit>(d, "notebookName")->setText("renamed");
            child<QPushButton>(d, "saveButton")->click();
        });
        rows(screen)[0]->editButton()->click();
        QTRY_COMPARE(fx.scope().settings().state().profiles[0].label, QStringLiteral("renamed"));
        // The access key is the field changed here; the encryption key keeps its value.
        whenModal<NotebookProfileDialog>([](NotebookProfileDialog* d) {
            child<QLineEdit>(d, "accessKey")->setText("access-2");
            child<QPushButton>(d, "saveButton")->click();
        });
        rows(screen)[0]->editButton()->click();
        QTRY_COMPARE(exports(), 2);
        // The last logged request carries the new access key, which shows that the repeated
        // download used the saved value and not the old one.
        QCOMPARE(server.requestLog().last().value("headers").toObject().value("X-API-Key").toString(),
                 QStringLiteral("access-2"));
    }

    // Plain http:// to another machine sends the access key unprotected: the dialog says so
    // under the URL field while such a URL is typed, and still saves it.
    void plainHttpToAnotherHostIsWarnedAbout() {
        ScopeFixture fx;
        // The dialog is only shown, not run modally, so the case drives it directly and reads
        // result() afterwards without a whenModal handler.
        NotebookProfileDialog d(std::nullopt, {}, fx.scope().serverContact());
        d.show();
        fillServer(&d, "Work", "journal", "abcd");
        auto* url = child<QLineEdit>(&d, "serverUrl");
        auto* warning = child<QLabel>(&d, "unprotectedUrlWarning");
        const QList<QPair<QString, bool>> cases{
            {"http://notes.example.org", true},     {"HTTP://192.168.1.20:8080", true},
            {" http://10.0.0.5/ ", true},           {"http://[2001:db8::1]:8080", true},
            {"https://notes.example.org", false},   {"http://127.0.0.1:8080", false},
            {"http://127.3.4.5", false},            {"http://localhost:8080", false},
            {"http://LocalHost", false},            {"http://[::1]:8080", false},
            {"notes.example.org", false},           {"", false},
        };
        // All texts go through the same field one after another, so the label has to disappear
        // again as well as appear. The message names the text that failed.
        for (const auto& [text, warned] : cases) {
            url->setText(text);
            QVERIFY2(warning->isVisibleTo(&d) == warned, qPrintable(text));
        }
        QVERIFY(warning->text().contains(u"アクセスキー"));
        url->setText("http://notes.example.org");
        child<QPushButton>(&d, "saveButton")->click();
        // A result is present after save, so the warning informs without blocking, unlike the
        // field errors of the other cases.
        QVERIFY(d.result().has_value());
        QCOMPARE(d.result()->serverUrl, QStringLiteral("http://notes.example.org"));
    }

    // A notebook encrypted with its access key says that the server can read it, in the list
    // and in its dialog, which offers to move it to a key of its own.
    void readableNotebookMovesToAKeyOfItsOwn() {
        SyncTestServer server;
        QVERIFY(server.start(QStringLiteral("access")));
        // Notebook "a" is given no encryption key, so its access key does the encrypting and the
        // server, which knows that key, could read it. Notebook "b" has a key of its own and must
        // not carry the notice.
        ScopeFixture fx({ScopeFixture::serverNotebook("a", "journal", server.baseUrl(), "access"),
                         ScopeFixture::serverNotebook("b", "other", server.baseUrl(), "access", "own-key")});
        fx.bootedDay();
        fx.scope().day().updateNotes(QStringLiteral("秘密のメモ"));
        // Writes the pending note now, so that there is exactly one day to send again. The "1 / 1"
        // of the status, the progress value 1 and the single stored page further down all rest on
        // it.
        waitForTask(fx.scope().day().flushPendingNotes());
        SettingsScreen screen(fx.scope());
        screen.resize(900, 800);
        screen.show();
        const QString readable = QStringLiteral("サーバーがこの手帳を読めます");
        QVERIFY(rows(screen)[0]->subtitle().contains(readable));
        QVERIFY(!rows(screen)[1]->subtitle().contains(readable));

        QString status;
        // Starts at a value the progress bar is not expected to report, so a handler that did not
        // get that far shows up in the comparison with 1.
        int progress = -1;
        whenModal<NotebookProfileDialog>([&](NotebookProfileDialog* d) {
            QVERIFY(child<QLabel>(d, "serverCanRead")->isVisibleTo(d));
            child<QPushButton>(d, "changeEncryptionKey")->click();
        });
        // Registered before the first dialog is opened, because the click on changeEncryptionKey
        // inside that dialog's handler opens this one.
        whenModal<ChangeKeyDialog>([&](ChangeKeyDialog* d) {
            child<QLineEdit>(d, "newKey")->setText("new-key-1");
            child<QLineEdit>(d, "repeatKey")->setText("new-key-2");
            child<QPushButton>(d, "startRekey")->click();
            QCOMPARE(child<QLabel>(d, "newKeyError")->text(), QStringLiteral("2つのキーが一致しません"));
            // Both fields hold the same text, so the mismatch rule passes and the refusal comes
            // from the rule against reusing the access key. Accepting it would leave the server
            // able to read the notebook.
            child<QLineEdit>(d, "newKey")->setText("access");
            child<QLineEdit>(d, "repeatKey")->setText("access");
            child<QPushButton>(d, "startRekey")->click();
            QCOMPARE(child<QLabel>(d, "newKeyError")->text(), QStringLiteral("アクセスキーとは別のキーにしてください"));
            child<QLineEdit>(d, "newKey")->setText("new-key-1");
            child<QLineEdit>(d, "repeatKey")->setText("new-key-1");
            child<QPushButton>(d, "startRekey")->click();
            // Sending the days again needs real round trips to the test server, hence the longer
            // limit. The check mark at the start of the status is taken as the sign that it is
            // done.
            QTRY_VERIFY_WITH_TIMEOUT(child<QLabel>(d, "rekeyStatus")->text().startsWith(u"✓"), 10000);
            // Status and progress are copied out here because the dialog is closed before they are
            // compared.
            status = child<QLabel>(d, "rekeyStatus")->text();
            progress = child<QProgressBar>(d, "rekeyProgress")->value();
            child<QPushButton>(d, "cancelButton")->click();
        });
        rows(screen)[0]->editButton()->click();
        QCOMPARE(status, QStringLiteral("✓ すべての日を新しいキーで送りました\n新しいキーで送信中: 1 / 1 日"));
        QCOMPARE(progress, 1);
        // Closing through the cancel button after completion does not undo the change: the profile
        // holds the new key.
        QCOMPARE(fx.scope().settings().state().profiles[0].encryptionKey, QStringLiteral("new-key-1"));
        QTRY_VERIFY(!rows(screen)[0]->subtitle().contains(readable));
        const QJsonObject stored = server.storedPages("journal");
        QCOMPARE(stored.size(), 1);
        // Looks at the raw page as the server stores it: the note must carry the prefix of
        // encrypted text instead of its plain words.
        QVERIFY(stored.begin()->toObject().value("notes").toString().startsWith(QStringLiteral("enc:v1:")));
    }

    // Presses the test button three times in one dialog and collects the line shown and the place
    // of the focus each time. The comparison comes after the dialog has closed.
    void connectionTestReportsTheServersAnswer() {
        SyncTestServer server;
        QVERIFY(server.start(QStringLiteral("right")));
        ScopeFixture fx({ScopeFixture::localNotebook("a", "db_a")});
        SettingsScreen screen(fx.scope());
        screen.show();
        QStringList lines;
        QList<bool> focusKept;
        const QString withoutScheme = server.baseUrl().mid(QStringLiteral("http://").size());
        whenModal<NotebookProfileDialog>([&](NotebookProfileDialog* d) {
            fillServer(d, "x", "journal", "abcd", server.baseUrl());
            auto* test = child<QPushButton>(d, "testConnection");
            for (const char* key : {"right", "wrong", "no scheme"}) {
                // The third round changes the URL alone and leaves the access key at "wrong". The
                // expected line is about the scheme, so a missing scheme is reported ahead of a
                // bad key.
                if (QString(key) == "no scheme") child<QLineEdit>(d, "serverUrl")->setText(withoutScheme);
                else child<QLineEdit>(d, "accessKey")->setText(key);
                // click() does not move the focus to a button, so it is put there first; otherwise
                // the check after the test would say nothing about keeping it.
                test->setFocus();
                test->click();
                // The click has to clear the previous round's result before it returns. If it
                // didn't, this wait would end at once and the old line would be collected again.
                QTRY_VERIFY(d->testResult().has_value());
                lines << child<QLabel>(d, "testResult")->text();
                // The button is disabled while it runs; a keyboard user is back on it after.
                focusKept << (d->focusWidget() == test);
            }
            child<QPushButton>(d, "cancelButton")->click();
        });
        rows(screen)[0]->editButton()->click();
        QCOMPARE(lines, (QStringList{"✓ サーバーに接続できています", "✕ アクセスキーが無効か、入力されていません",
                                     "✕ サーバーURLは http:// または https:// で始めてください"}));
        QCOMPARE(focusKept, (QList<bool>{true, true, true}));
    }

    // Operates each selector in the real window and reads the outcome from the settings state,
    // then switches the language while the page is open and finally closes the page.
    void selectorsWriteThroughTheController() {
        ScopeFixture fx({ScopeFixture::localNotebook("a", "db_a")});
        MyApp window(fx.scope());
        window.show();
        SettingsScreen& screen = *SettingsScreen::open(fx.scope(), &window);
        // Turns null when the page is destroyed, which is how the end of the case sees that Esc
        // closed it. The reference above must not be used after that.
        QPointer<SettingsScreen> alive(&screen);
        // The default-category choices carry the person and briefcase icons; the chosen one
        // shows the check mark instead.
        const SegmentedChoice* category = child<SegmentedChoice>(&screen, "categoryChoice");
        // QIcon has no equality operator, so both icons are drawn at 18 pixels and compared as
        // images.
        const auto image = [](const QIcon& icon) { return icon.pixmap(18).toImage(); };
        const QColor ink = AppColorScheme::current().onSurface;
        QCOMPARE(image(category->segment(1)->icon()), image(appIcon(AppIcon::work, ink, 18)));
        child<SegmentedChoice>(&screen, "fontSizeChoice")->segment(2)->click();
        child<SegmentedChoice>(&screen, "categoryChoice")->segment(1)->click();
        // Choosing business moves the check mark to segment 1, so segment 0 gets its own icon
        // back.
        QCOMPARE(image(category->segment(0)->icon()), image(appIcon(AppIcon::person, ink, 18)));
        child<SwitchButton>(&screen, "holidaysSwitch")->click();
        // Reminders: off at first; the offered lead times in order, the last 30 minutes.
        SegmentedChoice* reminder = child<SegmentedChoice>(&screen, "reminderChoice");
        QCOMPARE(reminder->count(), 6);
        // In the control "off" is the value -1, while the settings state holds it as an empty
        // optional, as the check after the click on segment 0 shows.
        QCOMPARE(reminder->currentValue().toInt(), -1);
        QCOMPARE(reminder->segment(5)->text(), QStringLiteral("30分前"));
        QCOMPARE(reminder->accessibleName(), QStringLiteral("付箋の開始前に通知"));
        reminder->segment(5)->click();
        // A reference to the live state, not a copy: the waits and comparisons below read later
        // changes through it.
        const SettingsState& st = fx.scope().settings().state();
        QTRY_COMPARE(st.fontSizeScale, FontSizeScale::large);
        QCOMPARE(st.defaultCategory, CategoryType::business);
        QVERIFY(!st.showJapaneseHolidays);
        // Each language is named in itself, in either language.
        const auto languageNames = [&] {
            // The control is looked up on each call, so the same helper works before and after the
            // screen re-texts itself.
            auto* choice = child<SegmentedChoice>(&screen, "languageChoice");
            return QStringList{choice->segment(1)->text(), choice->segment(2)->text()};
        };
        QCOMPARE(languageNames(), (QStringList{"日本語", "English"}));
        QCOMPARE(st.reminderLeadMinutes, std::optional<int>(30));
        reminder->segment(0)->click();
        QTRY_COMPARE(st.reminderLeadMinutes, std::nullopt);
        // The screen re-texts itself in the new language, from inside the control's click.
        child<SegmentedChoice>(&screen, "languageChoice")->segment(2)->click();
        QTRY_COMPARE(fx.scope().settings().state().appLanguage, AppLanguage::en);
        // Exactly one such row must be found: if new rows are made for the new language, the old
        // ones have to be gone by then.
        QTRY_VERIFY(screen.findChildren<ListRow*>("exportRow").size() == 1 &&
                    screen.findChild<ListRow*>("exportRow")->subtitle().startsWith("Exports the data in"));
        QCOMPARE(child<SegmentedChoice>(&screen, "languageChoice")->currentValue().toInt(), int(AppLanguage::en));
        QCOMPARE(languageNames(), (QStringList{"日本語", "English"}));
        // Esc closes the page.
        QTest::keyClick(&screen, Qt::Key_Escape);
        QTRY_VERIFY(!alive);
    }

    // Tab walks the screen from the top down, the notebook rows (made after the rest) first
    // among the sections, and reaches every control.
    void tabGoesDownTheScreen() {
        ScopeFixture fx({ScopeFixture::localNotebook("a", "db_a"), ScopeFixture::localNotebook("b", "db_b")});
        waitForTask(fx.scope().settings().setGoogleCalendarEnabled(true));
        // The calendar is switched on and given a preset so that the preset rows and their buttons
        // take part in the walk.
        QVERIFY(waitForTask(fx.scope().settings().addGoogleCalendarPreset({"p1", "Work", "w@example.com"})));
        SettingsScreen screen(fx.scope());
        screen.resize(900, 2400);  // all of it in view: positions compare without scrolling
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QTRY_COMPARE(rows(screen).size(), 2);
        auto* back = child<IconButton>(&screen, "backButton");
        back->setFocus(Qt::TabFocusReason);
        QList<QWidget*> visited{back};
        // The walk ends when the focus is back on the back button. The limit of 200 stops a walk
        // that doesn't get there, and the check after the loop then fails.
        for (int i = 0; i < 200; ++i) {
            // The key goes to whichever widget has the focus now, since Tab moves on from there.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            if (now == back) break;
            // Meeting another widget twice means that Tab runs in a smaller loop that leaves out
            // the back button.
            QVERIFY2(!visited.contains(now), qPrintable(now->objectName()));
            visited.append(now);
        }
        QCOMPARE(QApplication::focusWidget(), back);
        QCOMPARE(visited.at(1), static_cast<QWidget*>(rows(screen).first()));
        for (int i = 1; i < visited.size(); ++i) {
            // Tops are compared in screen coordinates, since the widgets have different parents.
            // Equal heights pass, so controls side by side in one row are fine.
            const int above = visited[i - 1]->mapTo(&screen, QPoint()).y();
            const int here = visited[i]->mapTo(&screen, QPoint()).y();
            QVERIFY2(here >= above, qPrintable(visited[i - 1]->objectName() + " before " + visited[i]->objectName()));
        }
        int reachable = 0;
        for (QWidget* w : screen.findChildren<QWidget*>()) {
            // Counts what Tab should be able to reach: visible, enabled, accepting Tab focus and
            // not handing it on to a proxy. The visited widgets are all different, so equal counts
            // mean that none was skipped.
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()) ++reachable;
        }
        QCOMPARE(visited.size(), reachable);
    }

    // A new notebook is offered a colour no other notebook has.
    void newNotebookTakesAnUnusedColour() {
        NotebookProfile green = ScopeFixture::localNotebook("a", "db_a");
        NotebookProfile blue = ScopeFixture::localNotebook("b", "db_b");
        // Compared with case, this would not match the palette's own spelling and the blue could
        // be offered as if it were free.
        blue.colorHex = "#2b5b84";  // the same colour, written in lower case
        ScopeFixture fx({green, blue});
        SettingsScreen screen(fx.scope());
        screen.show();
        QString offered;
        whenModal<NotebookProfileDialog>([&](NotebookProfileDialog* d) {
            offered = d->draft().colorHex;
            QVERIFY(child<QAbstractButton>(d, "swatch_8E44AD")->isChecked());
            QVERIFY(!child<QAbstractButton>(d, "swatch_2D4B3E")->isChecked());
            d->reject();
        });
        screen.findChild<ListRow*>("addNotebookRow")->click();
        QTRY_COMPARE(offered, QStringLiteral("#8E44AD"));
        // With every colour taken, the least used one.
        QList<NotebookProfile> eight;
        // Puts two notebooks of each palette colour next to each other, so colour i takes the
        // indexes 2i and 2i+1. Index 9 is thus the second one of colour 4, and removing it leaves
        // that colour with one use against two for the others.
        for (const QString& hex : NotebookDraft::palette()) {
            NotebookProfile n = ScopeFixture::localNotebook(hex, hex);
            n.colorHex = hex;
            eight << n << n;
        }
        eight.removeAt(9);  // one notebook of the fifth colour goes
        QCOMPARE(NotebookDraft::unusedColor(eight), NotebookDraft::palette().at(4));
    }

    // Covers the presets from the switch that reveals them, through adding, the limit of five,
    // renaming and deleting, to switching them off again.
    void presetsFollowTheSwitchAndTheLimit() {
        ScopeFixture fx({ScopeFixture::localNotebook("a", "db_a")});
        SettingsScreen screen(fx.scope());
        screen.show();
        QVERIFY(!visibleRow(screen, "addPresetRow"));
        child<SwitchButton>(&screen, "calendarSwitch")->click();
        QTRY_VERIFY(visibleRow(screen, "addPresetRow"));

        bool stayedOpen = false;
        whenModal<CalendarPresetDialog>([&](CalendarPresetDialog* d) {
            // A name of spaces alone counts as empty, so save must leave the dialog open. That is
            // recorded here and checked after the click that opened the dialog has returned.
            child<QLineEdit>(d, "presetName")->setText("   ");
            child<QLineEdit>(d, "presetCalendarId")->setText("me@example.com");
            child<QPushButton>(d, "saveButton")->click();
            stayedOpen = d->isVisible();
            // Stored as "Work": the spaces around a name are trimmed.
            child<QLineEdit>(d, "presetName")->setText(" Work ");
            child<QPushButton>(d, "saveButton")->click();
        });
        screen.findChild<ListRow*>("addPresetRow")->click();
        QVERIFY(stayedOpen);
        QTRY_COMPARE(fx.scope().settings().state().googleCalendarPresets.size(), 1);
        // A copy, so its id can still be compared after the preset in the state has been renamed.
        const GoogleCalendarPreset first = fx.scope().settings().state().googleCalendarPresets[0];
        QCOMPARE(first.name, QStringLiteral("Work"));

        // Four more on top of the one from the dialog make five, the limit, and the add row goes
        // away.
        for (int i = 0; i < 4; ++i) {
            QVERIFY(waitForTask(fx.scope().settings().addGoogleCalendarPreset({QString::number(i), "p", "c"})));
        }
        QTRY_VERIFY(!visibleRow(screen, "addPresetRow"));
        // A sixth preset saved while five exist is refused with the message.
        whenModal<CalendarPresetDialog>([](CalendarPresetDialog* d) {
            child<QLineEdit>(d, "presetName")->setText("six");
            child<QLineEdit>(d, "presetCalendarId")->setText("six@example.com");
            child<QPushButton>(d, "saveButton")->click();
        });
        // The add row is hidden at the limit, so the dialog is opened directly. This reaches the
        // refusal that comes on saving.
        screen.openCalendarPresetDialog(std::nullopt);
        QTRY_COMPARE(messageText(&screen), QStringLiteral("登録できるプリセットは最大5件までです"));
        QCOMPARE(fx.scope().settings().state().googleCalendarPresets.size(), 5);

        // Editing keeps the id and the place; deleting asks first.
        whenModal<CalendarPresetDialog>([](CalendarPresetDialog* d) {
            child<QLineEdit>(d, "presetName")->setText("Renamed");
            child<QPushButton>(d, "saveButton")->click();
        });
        // The first edit button belongs to the first preset, "Work". The delete button further
        // down is picked the same way, which is why its question names "Renamed".
        screen.findChildren<IconButton*>("editPreset").first()->click();
        QTRY_COMPARE(fx.scope().settings().state().googleCalendarPresets[0].name, QStringLiteral("Renamed"));
        QCOMPARE(fx.scope().settings().state().googleCalendarPresets[0].id, first.id);
        whenModal<ConfirmDialog>([](ConfirmDialog* d) {
            QCOMPARE(d->findChild<QLabel*>("confirmText")->text(), QStringLiteral("プリセット「Renamed」を削除しますか？"));
            d->confirmButton()->click();
        });
        screen.findChildren<IconButton*>("deletePreset").first()->click();
        QTRY_COMPARE(fx.scope().settings().state().googleCalendarPresets.size(), 4);
        QTRY_VERIFY(visibleRow(screen, "addPresetRow"));

        // Off hides the list; the presets stay.
        child<SwitchButton>(&screen, "calendarSwitch")->click();
        QTRY_VERIFY(!visibleRow(screen, "addPresetRow"));
        QCOMPARE(fx.scope().settings().state().googleCalendarPresets.size(), 4);
    }
};

// Widgets need a QApplication, which this macro creates; QTEST_GUILESS_MAIN would give a
// QCoreApplication only.
QTEST_MAIN(TestSettingsScreen)
#include "test_settings_screen.moc"
