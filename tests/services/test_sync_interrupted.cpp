// An upload that has to merge with another computer's page, cut short at each of its points:
// before its write goes out (the store closes while the server's page is being read or while a
// refused write is answered), after the write reached the server but before its answer was taken
// (the store closes while the answer trickles in), and after the answer but before the queue
// row could be removed (the store file is locked by another connection). The queue still holds
// the edit, and the next start sends it once, with both computers' edits on the page.
#include "database_test_helpers.h"
#include "services/store/database_connection.h"
#include "services/store/database_service.h"
#include "services/sync/api_service.h"
#include "services/sync/encryption_service.h"
#include "services/sync/sync_service.h"
#include "services/store/sqlite_connection.h"
#include "services/tasks/task_wait.h"
#include "sync_test_server.h"

#include <QJsonObject>
#include "services/sync/http_transport.h"
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

const QString kDay = QStringLiteral("2031-07-07");
const QString kDbName = QStringLiteral("journal_cut");
const QString kKeyText = QStringLiteral("cut-encryption-key");

// One start of a computer: a store over the computer's directory and its sync service.
struct Start {
    Start(const QString& dir, const QString& url, HttpTransport* network)
        : store(std::make_unique<DatabaseService>(dir)),
          api(std::make_shared<const ApiService>(url, QString(), kDbName, network)),
          encryption(std::make_shared<const EncryptionService>()),
          sync(api, store.get(), encryption, kKeyText, kDbName, false) {
        db_test::await(store->switchDatabase(kDbName));
    }

    void edit(const std::function<void(DayPage&)>& change) {
        DayPage page = waitForTask(store->getDay(kDay)).value_or(DayPage::empty(kDay));
        change(page);
        page.updatedAt = DateTime::nowLocal();
        waitForTask(store->persistEdit(store->bindCurrent(), page));
    }
    // Upload, then the pull of the day once nothing is queued.
    bool syncAndPull() {
        if (!waitForTask(sync.syncPendingChanges()).success) return false;
        if (waitForTask(store->getPendingChanges()).isEmpty()) {
            waitForTask(store->saveDayCache(onServer()));
        }
        return true;
    }
    DayPage onServer() { return encryption->decryptDayPage(waitForTask(api->getDay(kDay)), kKeyText, kDbName); }

    std::unique_ptr<DatabaseService> store;
    std::shared_ptr<const ApiService> api;
    std::shared_ptr<const EncryptionService> encryption;
    SyncService sync;
};

int countOf(const DayPage& page, const QString& todoId) {
    int n = 0;
    for (const TodoItem& t : page.todos) n += t.id == todoId;
    return n;
}

int requests(SyncTestServer& server, const QString& method) {
    int n = 0;
    for (const QJsonObject& r : server.requestLog()) n += r.value(QStringLiteral("method")).toString() == method;
    return n;
}

}  // namespace

class TestSyncInterrupted : public QObject {
    Q_OBJECT

    const std::unique_ptr<HttpTransport> network = HttpTransport::open();
    SyncTestServer testServer;

private Q_SLOTS:
    void initTestCase() { QVERIFY(testServer.start()); }

    void aCutMergeUploadLosesNothing_data() {
        QTest::addColumn<bool>("tags");
        QTest::addColumn<QString>("point");
        for (const bool tags : {true, false}) {
            for (const char* point : {"before the write", "answer not taken", "row not removed"}) {
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(tags ? "tags" : "no tags", point)))
                    << tags << QString::fromUtf8(point);
            }
        }
    }

    void aCutMergeUploadLosesNothing() {
        QFETCH(bool, tags);
        QFETCH(QString, point);
        testServer.reset();
        testServer.setPageTags(tags);
        QTemporaryDir dirA;
        QTemporaryDir dirB;
        auto a = std::make_unique<Start>(dirA.path(), testServer.baseUrl(), network.get());
        Start b(dirB.path(), testServer.baseUrl(), network.get());

        // Both know the day; then B adds a to-do and a notes line and sends them, and A, which has
        // not seen them, does the same: A's upload must merge.
        a->edit([](DayPage& p) {
            p.notes = QStringLiteral("共通");
            p.todos = {TodoItem{QStringLiteral("t0"), QStringLiteral("共通の用事"), false, CategoryType::private_}};
        });
        QVERIFY(a->syncAndPull());
        QVERIFY(b.syncAndPull());
        b.edit([](DayPage& p) {
            p.todos.push_back(TodoItem{QStringLiteral("tB"), QStringLiteral("B"), false, CategoryType::private_});
            p.notes += QStringLiteral("\nBの行");
        });
        QVERIFY(b.syncAndPull());
        a->edit([](DayPage& p) {
            p.todos.push_back(TodoItem{QStringLiteral("tA"), QStringLiteral("A"), false, CategoryType::private_});
            p.notes += QStringLiteral("\nAの行");
        });

        // With tags the first write is refused (B wrote meanwhile) and the merge is written
        // second; without them the page is read and the merge is the only write.
        const int mergedWrite = tags ? 2 : 1;
        if (point == QStringLiteral("before the write")) {
            testServer.addFault(tags ? R"({"method":"PUT","delayMs":1500,"times":1})"
                                     : R"({"method":"GET","delayMs":1500,"times":1})");
        } else {
            // Stored at once, answered a byte at a time.
            if (tags) testServer.addFault(R"({"method":"PUT","times":1})");
            testServer.addFault(R"({"method":"PUT","trickleMs":4,"times":1})");
        }
        testServer.clearLog();
        std::unique_ptr<SqliteConnection> lock;
        auto pass = a->sync.syncPendingChanges();
        if (point == QStringLiteral("before the write")) {
            // Held in the read (or the refused write) that comes before the merge is written.
            QTRY_COMPARE(requests(testServer, tags ? QStringLiteral("PUT") : QStringLiteral("GET")), 1);
            a->store.reset();
        } else {
            QTRY_COMPARE(requests(testServer, QStringLiteral("PUT")), mergedWrite);
            QTRY_COMPARE(countOf(b.onServer(), QStringLiteral("tA")), 1);  // stored, answer on its way
            if (point == QStringLiteral("answer not taken")) {
                a->store.reset();
            } else {
                lock = std::make_unique<SqliteConnection>(DatabaseConnection::path(dirA.path(), kDbName));
                lock->exec("BEGIN EXCLUSIVE");
            }
        }
        QVERIFY(!waitForTask(std::move(pass)).success);
        QCOMPARE(requests(testServer, QStringLiteral("PUT")), point == QStringLiteral("before the write") ? (tags ? 1 : 0)
                                                                                                        : mergedWrite);
        if (point == QStringLiteral("before the write")) QCOMPARE(countOf(b.onServer(), QStringLiteral("tA")), 0);
        if (lock) {
            lock->exec("ROLLBACK");
            lock.reset();
        }

        // The next start: the edit is still queued and is sent once.
        a = std::make_unique<Start>(dirA.path(), testServer.baseUrl(), network.get());
        const QList<PendingChange> queued = waitForTask(a->store->getPendingChanges());
        QCOMPARE(queued.size(), 1);
        QVERIFY(queued.first().payloadJson.contains(QStringLiteral("\"tA\"")));
        testServer.clearLog();
        QVERIFY(a->syncAndPull());
        QVERIFY(waitForTask(a->store->getPendingChanges()).isEmpty());
        // A stale tag is refused once more before the write that is taken.
        QCOMPARE(requests(testServer, QStringLiteral("PUT")), tags ? 2 : 1);

        const DayPage final = a->onServer();
        QCOMPARE(countOf(final, QStringLiteral("t0")), 1);
        QCOMPARE(countOf(final, QStringLiteral("tA")), 1);
        QCOMPARE(countOf(final, QStringLiteral("tB")), 1);
        // The merge that reached the server is not the agreed page after the cut: the restart
        // merges the queued page with it over the old agreed page, and this computer's notes
        // line, already in it, is still written once.
        QCOMPARE(final.notes.count(QStringLiteral("Aの行")), 1);
        QCOMPARE(final.notes.count(QStringLiteral("Bの行")), 1);
        QCOMPARE(waitForTask(a->store->getDay(kDay))->toJsonText(), final.toJsonText());

        // Nothing is left to send.
        testServer.clearLog();
        QVERIFY(a->syncAndPull());
        QCOMPARE(requests(testServer, QStringLiteral("PUT")), 0);
    }
};

QTEST_GUILESS_MAIN(TestSyncInterrupted)
#include "test_sync_interrupted.moc"
