/*
 * Runs sync passes against a local test server and takes away or damages what they rely on: the
 * store is destroyed during an upload, the scope is settled during one, and a queued page is made
 * unparsable. Where timing matters, a case delays one PUT by a server fault and waits until the
 * request log shows its arrival, which pins the pass at a known point. The outcome is then read
 * from the request log, the queue of pending changes and the controller's state.
 */
#include "providers/day_notifier.h"
#include "providers/provider_scope.h"
#include "scope_fixture.h"
#include "services/store/database_service.h"
#include "services/sync/api_service.h"
#include "services/sync/encryption_service.h"
#include "services/sync/sync_service.h"
#include "services/tasks/task_wait.h"
#include "sync_test_server.h"

#include <QApplication>
#include "services/sync/http_transport.h"
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

namespace {

const QString kApiKey = QStringLiteral("lifetime-key");

// Method and path must both match in full. The log grows while a pass runs, so a caller polls this
// to learn that a request has arrived.
int requestCount(SyncTestServer& server, const QString& method, const QString& path) {
    int n = 0;
    for (const auto& r : server.requestLog()) {
        if (r.value("method").toString() == method && r.value("path").toString() == path) ++n;
    }
    return n;
}

QString dayPath(const QString& key) { return QStringLiteral("/api/days/") + key; }

QString pageJson(const QString& key, const QString& notes) {
    DayPage page = DayPage::empty(key);
    page.notes = notes;
    page.updatedAt = DateTime::nowLocal();
    return QString::fromUtf8(page.toJsonText());
}

QStringList queuedKeys(DatabaseService& database) {
    QStringList keys;
    for (const auto& c : waitForTask(database.getPendingChanges())) keys << c.entityId;
    return keys;
}

// A function with a static list, because a Qt message handler is a plain function pointer: the
// lambda installed below cannot capture a local list.
QStringList& logLines() {
    static QStringList lines;
    return lines;
}

}  // namespace

// Sync work that outlives what it was started with: the store, the controller, the scope.
class TestSyncLifetime : public QObject {
    Q_OBJECT

    SyncTestServer server;

    // Built on request, so that the server's address is asked for after initTestCase() has started
    // it.
    NotebookProfile notebook() {
        return ScopeFixture::serverNotebook(QStringLiteral("srv"), QStringLiteral("journal_one"), server.baseUrl(),
                                            kApiKey);
    }

    // Start-up (its upload, pull and full download) has ended.
    static bool idle(DayNotifier& day) {
        // Both conditions must hold at the same moment; after ten seconds without that the result
        // is false, which the callers turn into a failure.
        return QTest::qWaitFor([&] { return day.state().cacheRevision > 0 && day.pendingWork() == 0; }, 10000);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(server.start(kApiKey)); }
    void init() { server.reset(); }

    // A pass waiting on the server while its store goes away sends nothing more and touches
    // the store no more.
    void aPassWhoseStoreIsGoneStops() {
        QTemporaryDir dir;
        auto database = std::make_unique<DatabaseService>(dir.path());
        QFuture<void> opening = database->init(QStringLiteral("journal_one"));
        QTRY_VERIFY(opening.isFinished());
        for (const char* key : {"2030-09-01", "2030-09-02"}) {
            waitForTask(database->addPendingChange(QString::fromUtf8(key), pageJson(QString::fromUtf8(key), "n")));
        }
        const std::unique_ptr<HttpTransport> network = HttpTransport::open();
        auto api = std::make_shared<const ApiService>(server.baseUrl(), kApiKey, QStringLiteral("journal_one"),
                                                      network.get());
        SyncService sync(api, database.get(), std::make_shared<const EncryptionService>(), QStringLiteral("k"),
                         QStringLiteral("journal_one"), false);
        // Holds the first upload for a second, once. That is the gap in which the store is
        // destroyed, before the second day's turn comes.
        server.addFault(R"({"method":"PUT","path":"/api/days/2030-09-01","delayMs":1000,"times":1})");

        auto pass = sync.syncPendingChanges();
        QTRY_COMPARE(requestCount(server, "PUT", dayPath("2030-09-01")), 1);
        // The service was handed a plain pointer, which does not keep the store alive, so the pass
        // is still under way when its store is gone.
        database.reset();
        const SyncResult result = waitForTask(std::move(pass));
        QVERIFY(!result.success);
        QCOMPARE(requestCount(server, "PUT", dayPath("2030-09-02")), 0);
    }

    // A sync that waits for a running one (here the one an edit schedules) ends with it when
    // the scope settles, instead of holding the end up until its time runs out.
    void aWaitingSyncEndsAtQuit() {
        ScopeFixture f({notebook()});
        DayNotifier& day = f.bootedDay();
        QVERIFY(idle(day));
        const QString key = QStringLiteral("2030-09-09");
        // Eight seconds keep the first pass open while the edit's sync lines up behind it.
        server.addFault(R"({"method":"PUT","path":"/api/days/2030-09-09","delayMs":8000,"times":1})");
        waitForTask(f.scope().database().addPendingChange(key, pageJson(key, "slow")));
        // The future is kept, not waited for: the case has to go on while this pass hangs on the
        // server.
        auto running = day.syncNow(false);
        QTRY_COMPARE(requestCount(server, "PUT", dayPath(key)), 1);
        waitForTask(day.addTodo(QStringLiteral("edit"), CategoryType::private_));
        // The running pass and the debounced sync waiting for it.
        QTRY_COMPARE(day.pendingWork(), 2);

        waitForTask(f.scope().settle());
        QCOMPARE(day.pendingWork(), 0);
        waitForTask(std::move(running));
        // The change is still queued after the early end, so cutting the pass short has not lost
        // it.
        QVERIFY(queuedKeys(f.scope().database()).contains(key));
    }

    // A queued change whose page does not read is passed over and kept; the changes after it
    // are sent; it is reported once, as a notice naming its day for the view to word.
    void anUnreadableQueuedPageIsSkippedKeptAndReportedOnce() {
        ScopeFixture f({notebook()});
        DayNotifier& day = f.bootedDay();
        QVERIFY(idle(day));
        DatabaseService& database = f.scope().database();
        for (const char* key : {"2030-10-01", "2030-10-02", "2030-10-03"}) {
            waitForTask(database.addPendingChange(QString::fromUtf8(key), pageJson(QString::fromUtf8(key), "n")));
        }
        sqlite3* db = nullptr;
        // The row is damaged through a second connection to the same file. The new payload has a
        // bare word as its value and no closing brace, so it cannot parse as JSON.
        QCOMPARE(sqlite3_open(database.databasePath(QStringLiteral("journal_one")).toUtf8(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db,
                              "UPDATE pending_changes SET payload_json = '{\"date\": broken' "
                              "WHERE entity_id = '2030-10-02'",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(db);

        logLines().clear();
        const auto previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& msg) { logLines().push_back(msg); });
        QList<DayNotice> notices;
        // Looks at each state change, so a notice left standing in the state over a further change
        // would be counted again and break the size check below.
        connect(&day, &DayNotifier::stateChanged, this, [&] {
            if (day.state().notice) notices << *day.state().notice;
        });
        // The second pass meets the same broken row again and must add neither a notice nor a log
        // line.
        for (int pass = 0; pass < 2; ++pass) waitForTask(day.syncNow());
        qInstallMessageHandler(previous);
        // The lambda refers to the local list, and its context object outlives this function, so
        // the connection has to end here.
        disconnect(&day, &DayNotifier::stateChanged, this, nullptr);

        const QJsonObject stored = server.storedPages(QStringLiteral("journal_one"));
        QVERIFY(stored.contains("2030-10-01") && stored.contains("2030-10-03"));
        QVERIFY(!stored.contains("2030-10-02"));
        QCOMPARE(queuedKeys(database), QStringList{QStringLiteral("2030-10-02")});
        // The status is synced although one change stays in the queue.
        QCOMPARE(day.state().syncStatus, SyncStatus::synced);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().kind, DayNotice::Kind::queuedChangesUnreadable);
        QCOMPARE(notices.first().days, QStringList{QStringLiteral("2030-10-02")});
        QVERIFY(!notices.first().reason.isEmpty());
        QCOMPARE(logLines().filter(QStringLiteral("2030-10-02")).size(), 1);
    }
};

QTEST_MAIN(TestSyncLifetime)
#include "test_sync_lifetime.moc"
