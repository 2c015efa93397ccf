#include "providers/day_editor.h"
#include "providers/day_sync.h"
#include "providers/settings_notifier.h"
#include "providers/sync_clients.h"
#include "scope_fixture.h"
#include "services/store/database_service.h"
#include "services/sync/encryption_service.h"
#include "services/tasks/task_wait.h"
#include "sync_test_server.h"

#include <QJsonArray>
#include "services/sync/http_transport.h"
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The parts the day controllers are built from, over a temporary preference file and
// documents folder, with a clock the test sets: no provider scope.
struct Parts {
    explicit Parts(const NotebookProfile& notebook) {
        const QString ini = temp.filePath(QStringLiteral("varnel.conf"));
        QSettings store(ini, QSettings::IniFormat);
        store.setValue("notebook_profiles", QString::fromUtf8(notebookProfilesToJsonText({notebook})));
        store.setValue("active_profile_id", notebook.id);
        store.sync();
        settings = std::make_unique<SettingsNotifier>(ini, QLocale(QLocale::Japanese, QLocale::Japan));
        database = std::make_unique<DatabaseService>(temp.filePath(QStringLiteral("Documents")));
        waitForTask(settings->waitUntilKeysRead());
        database->init(notebook.dbName);  // operations wait for it
        clients = std::make_unique<SyncClients>(*settings, *database, encryption, [this] { return network.get(); });
    }

    QTemporaryDir temp;
    DateTime now = DateTime::local(2031, 2, 3, 9, 30);
    Clock clock = [this] { return now; };
    std::shared_ptr<const EncryptionService> encryption = std::make_shared<const EncryptionService>();
    const std::unique_ptr<HttpTransport> network = HttpTransport::open();
    std::unique_ptr<SettingsNotifier> settings;
    std::unique_ptr<DatabaseService> database;
    std::unique_ptr<SyncClients> clients;
};

}  // namespace

// The day editor and the day sync built from just the parts they use.
class TestDayParts : public QObject {
    Q_OBJECT

    SyncTestServer server;

private Q_SLOTS:
    void initTestCase() { QVERIFY(server.start()); }
    void init() { server.reset(); }

    // An editor alone keeps every page on this device and stamps edits with its clock.
    void editorWritesEditsWithItsClock() {
        Parts p(ScopeFixture::localNotebook(QStringLiteral("l"), QStringLiteral("journal_parts")));
        DayEditor editor(*p.settings, *p.database, p.clock);
        QCOMPARE(editor.state().currentDay.date, QStringLiteral("2031-02-03"));
        waitForTask(editor.changeDate(p.now));
        QVERIFY(!editor.state().isLoading);

        const int revision = editor.editRevision();
        waitForTask(editor.addTodo(QStringLiteral("call the framer"), CategoryType::business));
        p.now = DateTime::local(2031, 2, 3, 9, 45);
        editor.updateNotes(QStringLiteral("typed"));
        QVERIFY(editor.isNotesWriteScheduled());
        QVERIFY(waitForTask(editor.hasLocalEditsSince(QStringLiteral("2031-02-03"), revision)));
        QVERIFY(!waitForTask(editor.hasLocalEditsSince(QStringLiteral("2031-02-04"), editor.editRevision())));
        waitForTask(editor.flushPendingNotes());
        QVERIFY(!editor.notesDirty());

        const std::optional<DayPage> stored = waitForTask(p.database->getDay(QStringLiteral("2031-02-03")));
        QVERIFY(stored);
        QCOMPARE(stored->todos.size(), 1);
        QCOMPARE(stored->todos.first().text, QStringLiteral("call the framer"));
        QCOMPARE(stored->notes, QStringLiteral("typed"));
        QCOMPARE(stored->updatedAt, DateTime::local(2031, 2, 3, 9, 45));
        const QList<PendingChange> queue = waitForTask(p.database->getPendingChanges());
        QCOMPARE(queue.size(), 1);
        QCOMPARE(queue.first().entityId, QStringLiteral("2031-02-03"));

        // Another day shows its own page; the edited one reads back from the store.
        waitForTask(editor.changeDay(QStringLiteral("2031-02-04")));
        QVERIFY(editor.state().currentDay.todos.isEmpty());
        waitForTask(editor.changeDay(QStringLiteral("2031-02-03")));
        QCOMPARE(editor.state().currentDay.notes, QStringLiteral("typed"));
    }

    // An edit asks the sync for an upload, which reaches the server; a day picked afterwards
    // is pulled from it.
    void syncSendsEditsAndPullsTheShownDay() {
        Parts p(ScopeFixture::serverNotebook(QStringLiteral("s"), QStringLiteral("journal_parts"), server.baseUrl()));
        DayEditor editor(*p.settings, *p.database, p.clock);
        DaySync sync(editor, *p.settings, *p.database, *p.clients, p.encryption, p.clock);
        server.loadPages(QStringLiteral("journal_parts"), R"([{"date":"2031-02-04","notes":"from the server"}])");

        waitForTask(editor.changeDate(p.now));
        QCOMPARE(editor.state().syncStatus, SyncStatus::synced);
        waitForTask(editor.addTodo(QStringLiteral("sent"), CategoryType::business));
        QVERIFY(sync.isSyncScheduled());
        QTRY_VERIFY(server.storedPages(QStringLiteral("journal_parts")).contains("2031-02-03"));
        QTRY_COMPARE(editor.state().syncStatus, SyncStatus::synced);
        QVERIFY(waitForTask(p.database->getPendingChanges()).isEmpty());
        const QJsonObject sent = server.storedPages(QStringLiteral("journal_parts")).value("2031-02-03").toObject();
        QCOMPARE(sent.value("todos").toArray().size(), 1);

        waitForTask(editor.changeDay(QStringLiteral("2031-02-04")));
        QCOMPARE(editor.state().currentDay.notes, QStringLiteral("from the server"));
        QVERIFY(!editor.state().isLoading);
    }

    // A page the upload pass merged with another computer's: shown as it is while the shown page
    // is still the one queued; an edit made meanwhile stays on top of it and is queued again.
    void editorTakesMergedPages() {
        Parts p(ScopeFixture::localNotebook(QStringLiteral("l"), QStringLiteral("journal_merged")));
        DayEditor editor(*p.settings, *p.database, p.clock);
        waitForTask(editor.changeDate(p.now));
        waitForTask(editor.addTodo(QStringLiteral("mine"), CategoryType::private_));
        const DayPage queued = editor.state().currentDay;
        DayPage merged = queued;
        TodoItem theirs;
        theirs.id = QStringLiteral("theirs-1");
        theirs.text = QStringLiteral("theirs");
        merged.todos.push_back(theirs);
        merged.notes = QStringLiteral("their line");
        const auto texts = [](const DayPage& page) {
            QStringList out;
            for (const TodoItem& t : page.todos) out << t.text;
            return out;
        };

        waitForTask(editor.takeMergedPage(queued.date, queued, merged, QStringLiteral("--")));
        QCOMPARE(texts(editor.state().currentDay), (QStringList{"mine", "theirs"}));
        QCOMPARE(editor.state().currentDay.notes, QStringLiteral("their line"));

        // Edited here after it was queued: both the edit and the merge are kept, and written.
        const DayPage queuedAgain = editor.state().currentDay;
        waitForTask(editor.addTodo(QStringLiteral("mine later"), CategoryType::private_));
        DayPage mergedAgain = queuedAgain;
        mergedAgain.todos.removeIf([](const TodoItem& t) { return t.id == QStringLiteral("theirs-1"); });
        waitForTask(editor.takeMergedPage(queuedAgain.date, queuedAgain, mergedAgain, QStringLiteral("--")));
        QCOMPARE(texts(editor.state().currentDay), (QStringList{"mine", "mine later"}));
        const std::optional<DayPage> stored = waitForTask(p.database->getDay(queued.date));
        QVERIFY(stored);
        QCOMPARE(texts(*stored), (QStringList{"mine", "mine later"}));

        // Another day's merge leaves the shown page alone.
        DayPage otherDay = mergedAgain;
        otherDay.date = QStringLiteral("2031-02-04");
        waitForTask(editor.takeMergedPage(otherDay.date, otherDay, otherDay, QStringLiteral("--")));
        QCOMPARE(editor.state().currentDay.date, queued.date);
    }
};

QTEST_MAIN(TestDayParts)
#include "test_day_parts.moc"
