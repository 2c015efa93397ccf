// Moving a notebook that the server can read (encrypted with its access key) to an encryption
// key of its own, end to end: the days on the server, this computer's queue and record, a
// second computer, and the change resumed after a failure and after a restart.
#include "providers/day_notifier.h"
#include "providers/notebook_rekey.h"
#include "providers/settings_notifier.h"
#include "scope_fixture.h"
#include "services/store/database_service.h"
#include "services/sync/api_service.h"
#include "services/sync/encryption_service.h"
#include "services/tasks/task_wait.h"
#include "sync_test_server.h"
#include "varnel_server_process.h"

#include <QJsonObject>
#include "services/sync/http_transport.h"
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

const QString kJournal = QStringLiteral("family_journal");
const QString kNewKey = QStringLiteral("own-key-2026!");

QString dayKey(int i) { return QStringLiteral("2025-03-%1").arg(i, 2, 10, QChar(u'0')); }
QString notesOf(int i) { return QStringLiteral("日記 %1").arg(i); }

// The sync server of a test: the test server, or varnel-server with a notebook of its own.
struct Server {
    std::unique_ptr<SyncTestServer> test;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<VarnelServerProcess> real;
    QString accessKey;

    bool start(const QString& kind) {
        if (kind == QStringLiteral("test server")) {
            test = std::make_unique<SyncTestServer>();
            accessKey = QStringLiteral("access-key-1");
            return test->start(accessKey);
        }
        dir = std::make_unique<QTemporaryDir>();
        real = std::make_unique<VarnelServerProcess>(dir->filePath(QStringLiteral("pages.db")));
        accessKey = real->addNotebook(kJournal);
        return !accessKey.isEmpty() && real->start();
    }
    QString url() const { return test ? test->baseUrl() : real->baseUrl(); }
};

class Client {
public:
    explicit Client(const Server& server) : api_(server.url(), server.accessKey, kJournal, network_.get()) {}
    void save(const DayPage& page, const QString& keyText) {
        waitForTask(api_.saveDay(EncryptionService().encryptDayPage(page, keyText, kJournal)));
    }
    // The server's pages as stored, by day key.
    QMap<QString, DayPage> stored() {
        QMap<QString, DayPage> out;
        for (const DayPage& page : waitForTask(api_.exportAll()).data.days) out.insert(page.date, page);
        return out;
    }

private:
    const std::unique_ptr<HttpTransport> network_ = HttpTransport::open();
    ApiService api_;
};

DayPage page(int i) {
    DayPage p = DayPage::empty(dayKey(i));
    p.notes = notesOf(i);
    TodoItem todo;
    todo.id = QStringLiteral("t%1").arg(i);
    todo.text = QStringLiteral("やること %1").arg(i);
    p.todos = {todo};
    p.updatedAt = DateTime::nowLocal();
    return p;
}

NotebookProfile readable(const Server& server) {
    return ScopeFixture::serverNotebook(QStringLiteral("nb"), kJournal, server.url(), server.accessKey);
}

// Days 1 to `count` on the server, encrypted with the access key as such a notebook writes them.
void seed(Client& client, const Server& server, int count) {
    for (int i = 1; i <= count; ++i) client.save(page(i), server.accessKey);
}

// Every stored day is readable with `key` alone, and not with the access key.
void verifyStoredUnder(Client& client, const Server& server, const QString& key, int count) {
    const auto stored = client.stored();
    QCOMPARE(stored.size(), count);
    const EncryptionService crypto;
    for (int i = 1; i <= count; ++i) {
        const DayPage sealed = stored.value(dayKey(i));
        QVERIFY2(isEncrypted(sealed.notes), qPrintable(dayKey(i)));
        QCOMPARE(crypto.decryptDayPage(sealed, key, kJournal).notes, notesOf(i));
        QCOMPARE(crypto.decryptDayPage(sealed, key, kJournal).todos.value(0).text, QStringLiteral("やること %1").arg(i));
        QVERIFY(isEncrypted(crypto.decryptDayPage(sealed, server.accessKey, kJournal).notes));
    }
}

NotebookProfile recordOf(ProviderScope& scope) { return scope.settings().state().activeProfile(); }

}  // namespace

class TestNotebookRekey : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void changesTheKeyEverywhere_data() {
        QTest::addColumn<QString>("server");
        QTest::newRow("test server") << QStringLiteral("test server");
        QTest::newRow("varnel-server") << QStringLiteral("varnel-server");
    }
    void changesTheKeyEverywhere() {
        QFETCH(QString, server);
        Server srv;
        QVERIFY(srv.start(server));
        Client client(srv);
        seed(client, srv, 5);

        ScopeFixture first({readable(srv)});
        DayNotifier& day = first.bootedDay();
        QVERIFY(recordOf(first.scope()).serverCanRead());
        // Day 6 is only in this computer's queue (not sent yet) when the change starts.
        waitForTask(first.scope().database().persistEdit(first.scope().database().bindCurrent(), page(6)));

        NotebookRekey& rekey = first.scope().rekey();
        QSignalSpy progress(&rekey, &NotebookRekey::stateChanged);
        waitForTask(rekey.run(QStringLiteral("nb"), kNewKey));
        QCOMPARE(rekey.state().phase, RekeyState::Phase::done);
        QCOMPARE(rekey.state().total, 6);
        QCOMPARE(rekey.state().sent, 6);
        QVERIFY(progress.count() >= 6);  // the days were counted one by one
        QCOMPARE(recordOf(first.scope()).encryptionKey, kNewKey);
        QVERIFY(!recordOf(first.scope()).serverCanRead());
        QVERIFY(waitForTask(first.scope().database().getPendingChanges()).isEmpty());
        verifyStoredUnder(client, srv, kNewKey, 6);
        // This computer still reads its pages.
        QCOMPARE(waitForTask(first.scope().database().getDay(dayKey(2)))->notes, notesOf(2));
        QCOMPARE(day.state().syncStatus, SyncStatus::synced);

        // Another computer with the old record sees protected text until it enters the new key.
        ScopeFixture second({readable(srv)});
        DayNotifier& other = second.bootedDay();
        QTRY_VERIFY_WITH_TIMEOUT(other.state().cacheRevision > 0, 10000);
        QVERIFY(isEncrypted(waitForTask(second.scope().database().getDay(dayKey(3)))->notes));
        NotebookProfile entered = recordOf(second.scope());
        entered.encryptionKey = kNewKey;
        waitForTask(second.scope().settings().updateProfile(entered));
        const int before = other.state().cacheRevision;
        other.invalidateFullSyncState(entered.id);
        waitForTask(other.initialFullSync());
        QVERIFY(other.state().cacheRevision > before);
        QCOMPARE(waitForTask(second.scope().database().getDay(dayKey(3)))->notes, notesOf(3));
    }

    // Nothing is sent while the days are being gathered: a sync asked for meanwhile waits,
    // and every page that reaches the server is under the new key.
    void nothingLeavesUnderTheOldKeyDuringTheChange() {
        Server srv;
        QVERIFY(srv.start(QStringLiteral("test server")));
        Client client(srv);
        seed(client, srv, 3);
        ScopeFixture fx({readable(srv)});
        DayNotifier& day = fx.bootedDay();
        QTRY_VERIFY_WITH_TIMEOUT(day.state().cacheRevision > 0, 10000);  // the start-up download is over
        srv.test->clearLog();
        srv.test->addFault(R"({"method":"GET","path":"/api/export","delayMs":700})");
        waitForTask(fx.scope().database().addPendingChange(dayKey(4), QString::fromUtf8(page(4).toJsonText())));
        NotebookRekey& rekey = fx.scope().rekey();
        auto running = rekey.run(QStringLiteral("nb"), kNewKey);
        const auto exportAsked = [&] {
            for (const QJsonObject& request : srv.test->requestLog()) {
                if (request.value("path").toString() == QStringLiteral("/api/export")) return true;
            }
            return false;
        };
        QTRY_VERIFY(exportAsked());  // the export is under way
        waitForTask(day.syncNow());
        waitForTask(std::move(running));
        QCOMPARE(rekey.state().phase, RekeyState::Phase::done);
        const EncryptionService crypto;
        int puts = 0;
        for (const QJsonObject& request : srv.test->requestLog()) {
            if (request.value("method").toString() != QStringLiteral("PUT")) continue;
            ++puts;
            const DayPage sent = DayPage::fromJsonText(request.value("body").toString().toUtf8());
            QVERIFY2(crypto.decryptDayPage(sent, kNewKey, kJournal).notes == notesOf(sent.date.right(2).toInt()),
                     qPrintable(sent.date));
        }
        QCOMPARE(puts, 4);
    }

    // A failure stops the sending with the new key saved; a retry, or the next start of the
    // program, sends the rest under the new key.
    void resumesAfterAFailureAndAfterARestart() {
        Server srv;
        QVERIFY(srv.start(QStringLiteral("test server")));
        Client client(srv);
        seed(client, srv, 6);
        ScopeFixture fx({readable(srv)});
        fx.bootedDay();
        NotebookRekey& rekey = fx.scope().rekey();

        srv.test->addFault(R"({"method":"PUT","path":"/api/days/2025-03-03","status":500,"times":1})");
        waitForTask(rekey.run(QStringLiteral("nb"), kNewKey));
        QCOMPARE(rekey.state().phase, RekeyState::Phase::failed);
        QVERIFY(rekey.state().keySaved);
        QCOMPARE(rekey.state().sent, 2);
        QVERIFY2(rekey.state().error.contains(QStringLiteral("HTTP 500")), qPrintable(rekey.state().error));
        QCOMPARE(recordOf(fx.scope()).encryptionKey, kNewKey);
        waitForTask(rekey.resume());
        QCOMPARE(rekey.state().phase, RekeyState::Phase::done);
        QCOMPARE(rekey.state().sent, 6);
        verifyStoredUnder(client, srv, kNewKey, 6);

        // Again to a third key, this time stopped for good and the program quit.
        NotebookProfile back = recordOf(fx.scope());
        back.encryptionKey.clear();
        waitForTask(fx.scope().settings().updateProfile(back));
        srv.test->reset();
        seed(client, srv, 6);
        srv.test->addFault(R"({"method":"PUT","path":"/api/days/2025-03-04","status":503})");
        const QString third = QStringLiteral("third-key-3");
        waitForTask(fx.scope().rekey().run(QStringLiteral("nb"), third));
        QCOMPARE(fx.scope().rekey().state().phase, RekeyState::Phase::failed);
        QCOMPARE(fx.scope().rekey().state().sent, 3);
        srv.test->clearFaults();
        fx.restart();
        DayNotifier& restarted = fx.bootedDay();
        QCOMPARE(recordOf(fx.scope()).encryptionKey, third);
        QTRY_VERIFY_WITH_TIMEOUT(waitForTask(fx.scope().database().getPendingChanges()).isEmpty(), 10000);
        QTRY_COMPARE(restarted.state().syncStatus, SyncStatus::synced);
        verifyStoredUnder(client, srv, third, 6);
    }

    // A change that fails before the new key is saved changes nothing: the record keeps the
    // old key and whatever was queued is sent under it.
    void failureBeforeTheKeyIsSavedChangesNothing() {
        Server srv;
        QVERIFY(srv.start(QStringLiteral("test server")));
        Client client(srv);
        seed(client, srv, 2);
        ScopeFixture fx({readable(srv)});
        DayNotifier& day = fx.bootedDay();
        srv.test->addFault(R"({"method":"GET","path":"/api/export","status":500})");
        NotebookRekey& rekey = fx.scope().rekey();
        QCOMPARE(rekey.check(recordOf(fx.scope()), srv.accessKey), NotebookRekey::Refusal::sameAsAccessKey);
        QCOMPARE(rekey.check(recordOf(fx.scope()), QStringLiteral("a b c d")), NotebookRekey::Refusal::invalidKey);
        waitForTask(rekey.run(QStringLiteral("nb"), kNewKey));
        QCOMPARE(rekey.state().phase, RekeyState::Phase::failed);
        QVERIFY(!rekey.state().keySaved);
        QVERIFY(recordOf(fx.scope()).serverCanRead());
        // Uploads are no longer held.
        srv.test->clearFaults();
        waitForTask(fx.scope().database().addPendingChange(dayKey(3), QString::fromUtf8(page(3).toJsonText())));
        waitForTask(day.syncNow());
        QVERIFY(waitForTask(fx.scope().database().getPendingChanges()).isEmpty());
        QCOMPARE(EncryptionService().decryptDayPage(client.stored().value(dayKey(3)), srv.accessKey, kJournal).notes,
                 notesOf(3));
    }
};

QTEST_MAIN(TestNotebookRekey)
#include "test_notebook_rekey.moc"
