// The history sheet of the day page through the real day screen over a real notebook file:
// the list of earlier versions, one shown read-only, restoring it, and the keyboard.
#include "day/page_history_sheet.h"
#include "day/todo_list_view.h"
#include "kit/bottom_sheet.h"
#include "kit/icon_button.h"
#include "kit/list_row.h"
#include "main/navigator.h"
#include "providers/day_notifier.h"
#include "providers/notebook_data.h"
#include "scope_fixture.h"
#include "screens/day_screen.h"
#include "services/store/database_service.h"
#include "services/tasks/task_wait.h"
#include "sync_test_server.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <memory>

namespace {

// Today's page written here (a to-do, a card from 09:00 to 10:00, notes), then replaced by a
// backup import of a page with a to-do still encrypted, then by a second import: two versions.
struct HistoryUnderTest {
    // Binds to the scope and the booted day of the fixture, then puts a real window over them.
    // qFatal ends the whole run here, because a QVERIFY in a constructor would merely return from
    // it and let the test go on without a visible screen.
    explicit HistoryUnderTest(ScopeFixture& f) : scope(f.scope()), day(f.bootedDay()) {
        screen = std::make_unique<DayScreen>(f.scope());
        new Navigator(f.scope(), *screen);
        screen->resize(1280, 800);
        screen->show();
        if (!QTest::qWaitForWindowExposed(screen.get())) qFatal("the day screen was not shown");
    }

    // Three pages take turns on one day: "my notes", "imported", "imported again". Each import
    // pushes the page before it into the history, so the last one is shown and the first two
    // become the versions, with "imported" as the newer. Each step is waited for, since the order
    // of the versions depends on it.
    void writeVersions() {
        key = day.state().currentDay.date;
        const QDate date = calendarDateOfKey(key);
        waitForTask(day.addTodo(QStringLiteral("Buy milk"), CategoryType::private_));
        TimelineEntry card;
        card.id = QStringLiteral("card-1");
        card.title = QStringLiteral("Standup");
        // Built in local time because the version view is later expected to print the card as
        // "09:00 - 10:00  Standup".
        card.start = DateTime::local(date.year(), date.month(), date.day(), 9, 0);
        card.end = DateTime::local(date.year(), date.month(), date.day(), 10, 0);
        waitForTask(day.addTimelineEntry(card));
        day.updateNotes(QStringLiteral("my notes"));
        // The notes must be written before the copy below is taken and before the first import
        // replaces the page, or the older version would lack "my notes".
        waitForTask(day.flushPendingNotes());
        // Kept as the reference for the restore test, which compares the to-dos, the card's start
        // and updatedAt with the page stored after restoring.
        written = day.state().currentDay;

        DayPage locked = DayPage::empty(key);
        locked.notes = QStringLiteral("imported");
        // The text carries the prefix of an encrypted value, so the view has to show a protected
        // placeholder in its place.
        locked.todos = {TodoItem{QStringLiteral("t-locked"), QString::fromLatin1(kEncryptedValuePrefix) + "abc", false,
                                 CategoryType::private_}};
        import(locked);
        // This page has notes but no to-dos or cards, so every to-do and card counted in the
        // list's subtitles comes from the versions themselves.
        DayPage again = DayPage::empty(key);
        again.notes = QStringLiteral("imported again");
        import(again);
    }

    void import(const DayPage& page) {
        waitForTask(scope.notebookData().importBackup(DayExportData{1, {page}}.toJsonText()));
        // Goes to the same day again once the import is done, so that the test continues with the
        // imported page as the current one.
        waitForTask(day.changeDay(key));
    }

    // Opens the sheet with Ctrl+H from the focused widget and waits for its list.
    PageHistoryView* openWithKeys() {
        // focusWidget() is null while nothing has the focus; the screen itself then receives the
        // key.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : screen.get(), Qt::Key_H,
                        Qt::ControlModifier);
        return openedView();
    }
    // Opens nothing itself, so it also serves after a click on the history button. Returns null
    // when no sheet is open, when the sheet holds something other than the history, or when the
    // list is not loaded before qWaitFor gives up; callers check the result with QVERIFY.
    PageHistoryView* openedView() {
        BottomSheet* sheet = BottomSheet::openSheet(screen.get());
        if (!sheet) return nullptr;
        auto* view = qobject_cast<PageHistoryView*>(sheet->content());
        if (view && !QTest::qWaitFor([view] { return view->isLoaded(); })) return nullptr;
        return view;
    }

    QStringList todoTexts() const {
        QStringList out;
        for (const TodoItem& todo : day.state().currentDay.todos) out << todo.text;
        return out;
    }

    // Both references point into the fixture, so the fixture has to outlive this object. The tests
    // declare it first, which destroys the screen before the scope it works on.
    ProviderScope& scope;
    DayNotifier& day;
    std::unique_ptr<DayScreen> screen;
    QString key;
    DayPage written;
};

// Keeps the order of the list, so comparing the result with an expected QStringList checks the
// number and order of the items as well as their texts.
QStringList itemTexts(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

}  // namespace

class TestHistorySheet : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The expected texts are English unless a test switches the locale itself. Qt Test calls init
    // before each test and cleanup after it, even a failed one, so a switch made halfway through a
    // test does not leak into the next.
    void init() { QLocale::setDefault(QLocale(QLocale::English)); }
    void cleanup() { QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan)); }

    void listsTheVersionsNewestFirstAndEscGivesTheFocusBack() {
        ScopeFixture f;
        HistoryUnderTest t(f);
        t.writeVersions();
        auto* header = qobject_cast<IconButton*>(t.screen->headerAction(DayScreen::HeaderAction::history));
        QVERIFY(header);
        QCOMPARE(header->accessibleName(), QStringLiteral("History of this day"));
        // The add field gets the focus first, so that the test has a known place to which Escape
        // must return it.
        QLineEdit* addField = t.screen->findChild<TodoListView*>()->addField();
        addField->setFocus();
        QTRY_VERIFY(addField->hasFocus());

        PageHistoryView* view = t.openWithKeys();
        QVERIFY(view);
        // Two rows for three pages: the page shown now is not a version of itself.
        QCOMPARE(view->rows().size(), 2);
        QVERIFY(view->listStatus()->isHidden());
        // The time depends on the run, so only its form is checked, with anchors at both ends. The
        // reason after the dot tells what replaced the page, not where it came from: the page
        // written by hand is also listed under "Backup import".
        const QRegularExpression title(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d · Backup import$"));
        auto* newest = qobject_cast<ListRow*>(view->rows().at(0));
        auto* older = qobject_cast<ListRow*>(view->rows().at(1));
        QVERIFY2(title.match(newest->title()).hasMatch(), qPrintable(newest->title()));
        QVERIFY2(title.match(older->title()).hasMatch(), qPrintable(older->title()));
        // Against the page shown now (notes "imported again", nothing else).
        QCOMPARE(newest->subtitle(), QStringLiteral("1 to-do, notes differ"));
        // This is the page with "Buy milk", the 09:00 card and "my notes", each of which the shown
        // page lacks.
        QCOMPARE(older->subtitle(), QStringLiteral("1 to-do, 1 card, notes differ"));
        QCOMPARE(newest->accessibleName(), newest->title());
        QCOMPARE(newest->accessibleDescription(), newest->subtitle());
        QTRY_VERIFY(newest->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_VERIFY(older->hasFocus());

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!BottomSheet::openSheet(t.screen.get()));
        QTRY_VERIFY(addField->hasFocus());
        // The history button does nothing while a sheet is open, and opens the sheet otherwise.
        QTest::mouseClick(header, Qt::LeftButton);
        QVERIFY(t.openedView());

        // In Japanese.
        QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!BottomSheet::openSheet(t.screen.get()));
        // The sheet is opened anew after the locale change, and the pointer is taken again because
        // the earlier view belonged to a sheet that has since closed.
        view = t.openWithKeys();
        QVERIFY(view);
        QVERIFY(qobject_cast<ListRow*>(view->rows().at(0))->title().endsWith(QStringLiteral(" · バックアップの読み込み")));
        QCOMPARE(qobject_cast<ListRow*>(view->rows().at(1))->subtitle(), QStringLiteral("ToDo 1件・カード 1件・メモが異なります"));
    }

    void aDayWithoutVersionsSaysSo() {
        ScopeFixture f;
        HistoryUnderTest t(f);
        // An ordinary edit changes the page but leaves no version, so the list must still be empty
        // afterwards.
        waitForTask(t.day.addTodo(QStringLiteral("only edits here"), CategoryType::private_));
        PageHistoryView* view = t.openWithKeys();
        QVERIFY(view);
        QVERIFY(view->rows().isEmpty());
        QVERIFY(view->listStatus()->isVisible());
        QCOMPARE(view->listStatus()->text(), QStringLiteral("No earlier versions of this day"));
    }

    void showsAVersionReadOnlyAndRestoresItAsAnEdit() {
        ScopeFixture f;
        HistoryUnderTest t(f);
        t.writeVersions();
        PageHistoryView* view = t.openWithKeys();
        QVERIFY(view);
        QCOMPARE(view->rows().size(), 2);

        // The newest: its to-do is still encrypted and shows as protected.
        view->rows().at(0)->setFocus();
        QTest::keyClick(view->rows().at(0), Qt::Key_Return);
        QTRY_VERIFY(view->shownVersion());
        QCOMPARE(view->shownVersion()->page.notes, QStringLiteral("imported"));
        QCOMPARE(itemTexts(view->versionTodos()), QStringList{QStringLiteral("☐ 🔒 Protected with another key")});
        QVERIFY(view->versionNotes()->isReadOnly());
        QCOMPARE(view->versionNotes()->toPlainText(), QStringLiteral("imported"));
        // Opening a version moves the focus to the back button, and going back returns it to the
        // row the version was opened from, so the keyboard user keeps the place in the list.
        QTRY_VERIFY(view->backButton()->hasFocus());
        QTest::keyClick(view->backButton(), Qt::Key_Return);
        QTRY_VERIFY(!view->shownVersion());
        QTRY_VERIFY(view->rows().at(0)->hasFocus());

        // The older one: the page written here.
        QTest::mouseClick(view->rows().at(1), Qt::LeftButton);
        QTRY_VERIFY(view->shownVersion());
        QCOMPARE(itemTexts(view->versionTodos()), QStringList{QStringLiteral("☐ Buy milk")});
        QCOMPARE(itemTexts(view->versionCards()), QStringList{QStringLiteral("09:00 - 10:00  Standup")});
        QCOMPARE(view->versionNotes()->toPlainText(), QStringLiteral("my notes"));
        // Tab reaches the restore button inside the sheet; Enter there restores.
        QWidget* restore = view->restoreButton();
        // The limit of ten presses ends the loop if Tab goes round without reaching the button;
        // the check after it then fails.
        for (int i = 0; i < 10 && !restore->hasFocus(); ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(restore->hasFocus());
        QCOMPARE(restore->accessibleName(), QStringLiteral("Restore this version"));
        QTest::keyClick(restore, Qt::Key_Return);
        QTRY_VERIFY(!BottomSheet::openSheet(t.screen.get()));

        // On the page, in the store and in the queue; the replaced page went to the history.
        QTRY_COMPARE(t.day.state().currentDay.notes, QStringLiteral("my notes"));
        QCOMPARE(t.todoTexts(), QStringList{QStringLiteral("Buy milk")});
        QCOMPARE(t.day.state().currentDay.timelineEntries.size(), 1);
        DatabaseService& db = t.scope.database();
        // Read from the database as well as from the notifier's state, so a restore that changed
        // just the screen would not pass.
        const std::optional<DayPage> stored = waitForTask(db.getDay(t.key));
        QVERIFY(stored);
        QCOMPARE(stored->notes, QStringLiteral("my notes"));
        QCOMPARE(stored->todos, t.written.todos);
        QCOMPARE(stored->timelineEntries.size(), 1);
        QCOMPARE(stored->timelineEntries.first().title, QStringLiteral("Standup"));
        // Compared as instants, which does not depend on the time zone form in which the stored
        // value comes back.
        QCOMPARE(stored->timelineEntries.first().start->microsecondsSinceEpoch(),
                 t.written.timelineEntries.first().start->microsecondsSinceEpoch());
        // The restored page has the old content with a new, later time: it counts as a fresh edit,
        // not as the old page put back with its old time.
        QVERIFY(t.written.updatedAt.isBefore(stored->updatedAt));
        const QList<PendingChange> queue = waitForTask(db.getPendingChanges());
        // One queued change for this day must carry exactly the stored page. Other entries are
        // allowed, since the edits and imports before may have queued their own.
        QVERIFY(std::any_of(queue.begin(), queue.end(), [&](const PendingChange& c) {
            return c.entityId == t.key && c.payloadJson == QString::fromUtf8(stored->toJsonText());
        }));
        const QList<PageVersion> versions = waitForTask(t.scope.notebookData().versionsOf(t.key));
        // The two versions from the imports plus "imported again", which the restore replaced. A
        // restore can therefore itself be undone from the history.
        QCOMPARE(versions.size(), 3);
        QCOMPARE(versions.first().reason, VersionReason::restore);
        QCOMPARE(versions.first().page.notes, QStringLiteral("imported again"));

        // The sheet lists it with its reason.
        PageHistoryView* again = t.openWithKeys();
        QVERIFY(again);
        QCOMPARE(again->rows().size(), 3);
        QVERIFY(qobject_cast<ListRow*>(again->rows().at(0))->title().endsWith(QStringLiteral(" · Restore")));
    }

    void aRestoredVersionIsUploaded() {
        SyncTestServer server;
        QVERIFY(server.start());
        // The server is declared before the fixture and so outlives the notebook that talks to it.
        ScopeFixture f({ScopeFixture::serverNotebook(QStringLiteral("s"), QStringLiteral("journal"), server.baseUrl())});
        HistoryUnderTest t(f);
        QTRY_COMPARE(t.day.state().syncStatus, SyncStatus::synced);
        // Read here because writeVersions, which fills t.key, is not used in this test.
        const QString key = t.day.state().currentDay.date;
        t.day.updateNotes(QStringLiteral("mine"));
        waitForTask(t.day.flushPendingNotes());
        waitForTask(t.day.syncNow());
        QTRY_COMPARE(server.storedPages(QStringLiteral("journal")).value(key).toObject().value(QStringLiteral("notes")).toString(),
                     QStringLiteral("mine"));
        // Another computer's page replaces it.
        DayPage theirs = DayPage::empty(key);
        theirs.notes = QStringLiteral("theirs");
        // 60'000'000 microseconds put the other page a minute ahead, so it is newer than "mine"
        // and replaces it. The restored page must still reach the server afterwards, even within
        // that minute.
        theirs.updatedAt = DateTime::nowUtc().addMicroseconds(60'000'000);
        // The server is given a JSON array, so the single page is wrapped in brackets.
        server.loadPages(QStringLiteral("journal"), "[" + theirs.toJsonText() + "]");
        waitForTask(t.day.syncNow());
        QTRY_COMPARE(t.day.state().currentDay.notes, QStringLiteral("theirs"));
        // No sync left waiting from the edits above: the restore itself must lead to the upload.
        QTRY_VERIFY(!t.day.isSyncScheduled());
        QTRY_COMPARE(t.day.pendingWork(), 0);

        PageHistoryView* view = t.openWithKeys();
        QVERIFY(view);
        // The sync replaced "mine" with "theirs", so the one version is "mine", listed with the
        // server as the cause.
        QCOMPARE(view->rows().size(), 1);
        QVERIFY(qobject_cast<ListRow*>(view->rows().at(0))->title().endsWith(QStringLiteral(" · From the server")));
        QTest::keyClick(view->rows().at(0), Qt::Key_Return);
        QTRY_VERIFY(view->shownVersion());
        QTest::mouseClick(view->restoreButton(), Qt::LeftButton);
        // No syncNow follows the restore: the page must change here first and then arrive on the
        // server by itself.
        QTRY_COMPARE(t.day.state().currentDay.notes, QStringLiteral("mine"));
        QTRY_COMPARE(server.storedPages(QStringLiteral("journal")).value(key).toObject().value(QStringLiteral("notes")).toString(),
                     QStringLiteral("mine"));
        QTRY_COMPARE(t.day.state().syncStatus, SyncStatus::synced);
        QVERIFY(waitForTask(t.scope.database().getPendingChanges()).isEmpty());
    }
};

// The class with Q_OBJECT lives in this source file, so its moc output has to be included below
// it.
QTEST_MAIN(TestHistorySheet)
#include "test_history_sheet.moc"
