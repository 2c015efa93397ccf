// Two computers on one server notebook, each with its own notebook file, edit the same day
// while apart and then sync in turn: against the test server with page tags, against it without
// them (a server that knows nothing of tags), and against varnel-server.
#include "database_test_helpers.h"
#include "models/page_merge.h"
#include "services/store/database_service.h"
#include "services/sync/api_service.h"
#include "services/sync/encryption_service.h"
#include "services/sync/sync_service.h"
#include "services/tasks/task_wait.h"
#include "sync_test_server.h"
#include "varnel_server_process.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include "services/sync/http_transport.h"
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

const QString kDay = QStringLiteral("2030-03-14");
const QString kDbName = QStringLiteral("journal_two");
const QString kKeyText = QStringLiteral("shared-encryption-key");

// One computer: its own store and sync service for the notebook.
class Computer {
public:
    Computer(const QString& url, const QString& apiKey, HttpTransport* network)
        : store_(dir_.path()),
          api_(std::make_shared<const ApiService>(url, apiKey, kDbName, network)),
          encryption_(std::make_shared<const EncryptionService>()),
          sync_(api_, &store_, encryption_, kKeyText, kDbName, false,
                [](const DateTime&) { return QStringLiteral("--- from the other computer ---"); }) {
        db_test::await(store_.switchDatabase(kDbName));
    }

    DatabaseService& store() { return store_; }

    // An edit as the day controller writes one: the whole page, dated now, cached and queued.
    void edit(const std::function<void(DayPage&)>& change) {
        DayPage page = waitForTask(store_.getDay(kDay)).value_or(DayPage::empty(kDay));
        change(page);
        page.updatedAt = DateTime::nowLocal();
        waitForTask(store_.persistEdit(store_.bindCurrent(), page));
    }

    // The upload pass, then the pull of the day as the day controller makes it when the day is
    // no longer queued.
    SyncResult sync() {
        const SyncResult result = waitForTask(sync_.syncPendingChanges());
        if (result.success && waitForTask(store_.getPendingChanges()).isEmpty()) {
            const DayPage fetched = waitForTask(api_->getDay(kDay));
            waitForTask(store_.saveDayCache(encryption_->decryptDayPage(fetched, kKeyText, kDbName)));
        }
        return result;
    }

    DayPage cached() { return waitForTask(store_.getDay(kDay)).value_or(DayPage::empty(kDay)); }
    DayPage onServer() { return encryption_->decryptDayPage(waitForTask(api_->getDay(kDay)), kKeyText, kDbName); }

private:
    QTemporaryDir dir_;
    DatabaseService store_;
    std::shared_ptr<const ApiService> api_;
    std::shared_ptr<const EncryptionService> encryption_;
    SyncService sync_;
};

const TodoItem* todoOf(const DayPage& page, const QString& id) {
    for (const TodoItem& t : page.todos) {
        if (t.id == id) return &t;
    }
    return nullptr;
}

const TimelineEntry* cardOf(const DayPage& page, const QString& id) {
    for (const TimelineEntry& e : page.timelineEntries) {
        if (e.id == id) return &e;
    }
    return nullptr;
}

}  // namespace

class TestTwoComputers : public QObject {
    Q_OBJECT

    const std::unique_ptr<HttpTransport> network = HttpTransport::open();
    SyncTestServer testServer;

private Q_SLOTS:
    void initTestCase() { QVERIFY(testServer.start()); }

    void editsOfBothSurvive_data() {
        QTest::addColumn<QString>("server");
        QTest::newRow("test server, page tags") << QStringLiteral("tags");
        QTest::newRow("test server, no page tags") << QStringLiteral("plain");
        QTest::newRow("varnel-server") << QStringLiteral("varnel");
    }

    void editsOfBothSurvive() {
        QFETCH(QString, server);
        testServer.reset();
        testServer.setPageTags(server == QStringLiteral("tags"));
        QTemporaryDir serverDir;
        std::unique_ptr<VarnelServerProcess> varnel;
        QString url = testServer.baseUrl();
        QString apiKey;
        if (server == QStringLiteral("varnel")) {
            varnel = std::make_unique<VarnelServerProcess>(serverDir.filePath(QStringLiteral("server.db")));
            apiKey = varnel->addNotebook(kDbName);
            QVERIFY(!apiKey.isEmpty());
            QVERIFY(varnel->start());
            url = varnel->baseUrl();
        }
        Computer a(url, apiKey, network.get());
        Computer b(url, apiKey, network.get());

        // The day as both know it.
        a.edit([](DayPage& p) {
            p.notes = QStringLiteral("一行目");
            p.todos = {TodoItem{QStringLiteral("t1"), QStringLiteral("牛乳"), false, CategoryType::private_},
                       TodoItem{QStringLiteral("t2"), QStringLiteral("パン"), false, CategoryType::private_}};
            TimelineEntry meeting;
            meeting.id = QStringLiteral("c1");
            meeting.title = QStringLiteral("会議");
            p.timelineEntries = {meeting};
        });
        QVERIFY(a.sync().success);
        QVERIFY(b.sync().success);
        QCOMPARE(b.cached().todos.size(), 2);

        // Apart. A adds a to-do, ticks one, adds a card and a notes line and moves the card.
        a.edit([](DayPage& p) {
            p.todos.push_back(TodoItem{QStringLiteral("tA"), QStringLiteral("Aの用事"), false, CategoryType::business});
            p.todos[0].done = true;
            TimelineEntry lunch;
            lunch.id = QStringLiteral("cA");
            lunch.title = QStringLiteral("昼食");
            p.timelineEntries.push_back(lunch);
            p.timelineEntries[0].gridY = 20;
            p.notes += QStringLiteral("\nAの行");
        });
        // B adds a to-do, deletes one, retitles the card, adds a notes line and moves the card
        // elsewhere, later than A.
        b.edit([](DayPage& p) {
            p.todos.push_back(TodoItem{QStringLiteral("tB"), QStringLiteral("Bの用事"), false, CategoryType::private_});
            p.todos.removeIf([](const TodoItem& t) { return t.id == QStringLiteral("t2"); });
            p.timelineEntries[0].title = QStringLiteral("定例会議");
            p.timelineEntries[0].gridY = 22;
            p.notes += QStringLiteral("\nBの行");
        });

        if (!varnel) testServer.clearLog();
        QVERIFY(a.sync().success);
        const SyncResult merged = b.sync();
        QVERIFY(merged.success);
        QCOMPARE(merged.merged.size(), 1);
        QCOMPARE(merged.merged.at(0).dayKey, kDay);
        QCOMPARE(merged.merged.at(0).merged, b.cached());
        QCOMPARE(merged.merged.at(0).queued.notes, QStringLiteral("一行目\nBの行"));
        {
            // A page B showed while the pass ran (built on what it had queued), edited once more:
            // rebased onto the merge as the result says, it keeps both.
            DayPage stale = merged.merged.at(0).queued;
            stale.todos.push_back(TodoItem{QStringLiteral("tC"), QStringLiteral("Bの追加"), false, CategoryType::private_});
            stale.updatedAt = DateTime::nowLocal();
            const DayPage rebased = mergeDayPages(merged.merged.at(0).queued, stale, merged.merged.at(0).merged,
                                                  DateTime::nowLocal(), QStringLiteral("---"))
                                        .page;
            QVERIFY(todoOf(rebased, QStringLiteral("tA")) && todoOf(rebased, QStringLiteral("tC")));
            QCOMPARE(rebased.notes, merged.merged.at(0).merged.notes);
        }
        QVERIFY(a.sync().success);
        if (!varnel) {
            // Writes name the version they replace exactly when the server tags its pages.
            int conditional = 0;
            for (const QJsonObject& r : testServer.requestLog()) {
                if (r.value(QStringLiteral("method")).toString() == QStringLiteral("PUT"))
                    conditional += r.value(QStringLiteral("headers")).toObject().contains(QStringLiteral("If-Match"));
            }
            QCOMPARE(conditional, server == QStringLiteral("tags") ? 2 : 0);
        }

        const DayPage final = a.onServer();
        for (const DayPage& page : {final, a.cached(), b.cached()}) {
            QCOMPARE(page.toJsonText(), final.toJsonText());
        }
        QVERIFY(todoOf(final, QStringLiteral("t1")) && todoOf(final, QStringLiteral("t1"))->done);
        QVERIFY(!todoOf(final, QStringLiteral("t2")));
        QVERIFY(todoOf(final, QStringLiteral("tA")));
        QVERIFY(todoOf(final, QStringLiteral("tB")));
        QVERIFY(cardOf(final, QStringLiteral("cA")));
        QCOMPARE(cardOf(final, QStringLiteral("c1"))->title, QStringLiteral("定例会議"));
        QCOMPARE(final.notes, QStringLiteral("一行目\nBの行\n--- from the other computer ---\nAの行"));

        // The clash: B's newer position is on the page, A's is in B's history.
        QCOMPARE(cardOf(final, QStringLiteral("c1"))->gridY, 22);
        const QList<PageVersion> versions = waitForTask(b.store().versionsOf(kDay));
        QVERIFY(!versions.isEmpty());
        QCOMPARE(versions.first().reason, VersionReason::merge);
        QCOMPARE(versions.first().page.notes, QStringLiteral("一行目\nBの行"));  // B's own page before the merge
        const QJsonArray clashes = QJsonDocument::fromJson(versions.first().clashesJson.toUtf8()).array();
        QCOMPARE(clashes.size(), 1);
        QCOMPARE(clashes[0].toObject().value(QStringLiteral("field")).toString(), QStringLiteral("gridY"));
        QCOMPARE(clashes[0].toObject().value(QStringLiteral("lost")).toInt(), 20);
        // A kept its own page when the merge replaced it.
        QCOMPARE(waitForTask(a.store().versionsOf(kDay)).first().reason, VersionReason::server);
        if (varnel) QCOMPARE(varnel->stop(), 0);
    }

    void aStaleTagIsAnsweredWithTheCurrentPage() {
        testServer.reset();
        Computer a(testServer.baseUrl(), QString(), network.get());
        Computer b(testServer.baseUrl(), QString(), network.get());
        a.edit([](DayPage& p) { p.notes = QStringLiteral("A"); });
        QVERIFY(a.sync().success);  // A's agreed page now carries the server's tag
        b.edit([](DayPage& p) { p.todos = {TodoItem{QStringLiteral("b"), QStringLiteral("B"), false, CategoryType::private_}}; });
        QVERIFY(b.sync().success);

        // A's write names a version the server no longer has: the answer's page is merged in and
        // the merge is written over it, without reading the day first.
        a.edit([](DayPage& p) { p.notes += QStringLiteral("\nA2"); });
        testServer.clearLog();
        QVERIFY(a.sync().success);
        QStringList methods;
        for (const QJsonObject& r : testServer.requestLog()) methods << r.value(QStringLiteral("method")).toString();
        QCOMPARE(methods, (QStringList{QStringLiteral("PUT"), QStringLiteral("PUT"), QStringLiteral("GET")}));
        QCOMPARE(a.onServer().notes, QStringLiteral("A\nA2"));
        QCOMPARE(a.onServer().todos.size(), 1);

        // A server that keeps refusing: the pass gives up after a few writes and keeps the change.
        const QByteArray current = QJsonDocument(QJsonObject{{QStringLiteral("date"), kDay}}).toJson(QJsonDocument::Compact);
        testServer.addFault(QJsonDocument(QJsonObject{{QStringLiteral("method"), QStringLiteral("PUT")},
                                                      {QStringLiteral("status"), 412},
                                                      {QStringLiteral("body"), QString::fromUtf8(current)}})
                                .toJson(QJsonDocument::Compact));
        a.edit([](DayPage& p) { p.notes += QStringLiteral("\nA3"); });
        testServer.clearLog();
        const SyncResult refused = a.sync();
        QVERIFY(!refused.success);
        QVERIFY(refused.error->contains(QStringLiteral("412")));
        QCOMPARE(testServer.requestLog().size(), SyncService::kMaxWriteRounds);
        QCOMPARE(waitForTask(a.store().getPendingChanges()).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestTwoComputers)
#include "test_two_computers.moc"
