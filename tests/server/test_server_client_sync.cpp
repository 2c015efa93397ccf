/*
 * Runs the application's sync code against a real server process and checks both ends, once for
 * each database engine row. One scope uploads an edit and queued days, a plain API client then
 * deletes one of those days, and a second scope downloads what is left. A third scope and a second
 * API client use a wrong key to check the refusal. The steps share one server and build on each
 * other, so their order matters.
 */
#include "engine_databases.h"
#include "providers/day_notifier.h"
#include "providers/provider_scope.h"
#include "services/store/database_service.h"
#include "services/sync/api_service.h"
#include "services/tasks/task_wait.h"
#include "scope_fixture.h"
#include "server_test_helpers.h"
#include "varnel_server_process.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include "services/sync/http_transport.h"
#include <QTest>

namespace {

// The uploading and the downloading scope share this key, which is why the second can read notes
// that the server holds only as ciphertext.
const QString kEncryptionKey = QStringLiteral("notebook-encryption-key-1");

DayPage pageWithNotes(const QString& key, const QString& notes)
{
    DayPage page = DayPage::empty(key);
    page.notes = notes;
    page.updatedAt = DateTime::nowLocal();
    return page;
}

// Queues a day directly in the store, as an earlier run would have left it.
void queueDay(ProviderScope& scope, const DayPage& page)
{
    // As an edit writes it: cached and queued together.
    waitForTask(scope.database().persistEdit(scope.database().bindCurrent(), page));
}

}  // namespace

// The application's own sync (queue upload, full download, deletions, key refusal, holidays)
// against varnel-server, once with SQLite and once with PostgreSQL.
class TestServerClientSync : public QObject {
    Q_OBJECT

    EngineDatabases databases;
    // The API clients below get this as a raw pointer, so it is a member and outlives them.
    const std::unique_ptr<HttpTransport> network = HttpTransport::open();

private Q_SLOTS:
    void initTestCase() { QVERIFY2(databases.start(), qPrintable(databases.error())); }

    void clientSyncsThroughTheServer_data() { EngineDatabases::addEngineColumn(); }
    void clientSyncsThroughTheServer()
    {
        QFETCH(QString, engine);
        SKIP_WITHOUT_ENGINE(databases, engine);
        const QString db = databases.fresh(engine);
        QVERIFY(!db.isEmpty());
        VarnelServerProcess server(db);
        const QString key = server.addNotebook(QStringLiteral("journal_one"));
        QVERIFY(server.start());
        // Only the access key varies between scopes; notebook, server address and encryption key
        // stay the same, so a refusal later on can come only from the access key.
        const auto notebook = [&](const QString& accessKey) {
            return ScopeFixture::serverNotebook(QStringLiteral("srv"), QStringLiteral("journal_one"), server.baseUrl(),
                                                accessKey, kEncryptionKey);
        };

        // Upload: edits and queued days reach the server, encrypted.
        {
            ScopeFixture a({notebook(key)});
            DayNotifier& day = a.bootedDay();
            waitForTask(day.addTodo(QStringLiteral("call the bank"), CategoryType::business));
            for (const char* d : {"2030-01-01", "2030-01-02", "2030-01-03"})
                queueDay(a.scope(), pageWithNotes(QString::fromUtf8(d), QStringLiteral("notes of ") + d));
            waitForTask(day.syncNow());
            QCOMPARE(day.state().syncStatus, SyncStatus::synced);
            QVERIFY(waitForTask(a.scope().database().getPendingChanges()).isEmpty());
            // Reads the page with a plain request instead of the client, which shows the body as
            // the server stores it, before any decryption.
            const Answer stored = call(server.port(), "GET", "/api/days/2030-01-02", "journal_one", key.toStdString());
            const QString notes = QJsonDocument::fromJson(QByteArray::fromStdString(stored.body)).object().value("notes").toString();
            QVERIFY2(notes.startsWith(QStringLiteral("enc:v1:")), qPrintable(notes));
        }

        // A deletion on the server.
        const ApiService api(server.baseUrl(), key, QStringLiteral("journal_one"), network.get());
        waitForTask(api.deleteDay(QStringLiteral("2030-01-03")));
        // A deleted day reads back as a page with empty notes, not as an error.
        QCOMPARE(waitForTask(api.getDay(QStringLiteral("2030-01-03"))).notes, QString());

        // Full download on a second computer: every page, readable, and the deleted one absent.
        {
            ScopeFixture b({notebook(key)});
            DayNotifier& day = b.bootedDay();
            // Nothing here calls syncNow, so the test waits for the download started by booting to
            // raise the cache revision before it reads the local database.
            QTRY_VERIFY_WITH_TIMEOUT(day.state().cacheRevision >= 1, 10000);
            const auto first = waitForTask(b.scope().database().getDay(QStringLiteral("2030-01-01")));
            QVERIFY(first);
            QCOMPARE(first->notes, QStringLiteral("notes of 2030-01-01"));
            QVERIFY(!waitForTask(b.scope().database().getDay(QStringLiteral("2030-01-03"))));
            const auto today = waitForTask(b.scope().database().getDay(day.state().currentDay.date));
            QVERIFY(today && !today->todos.isEmpty());
            QCOMPARE(today->todos[0].text, QStringLiteral("call the bank"));
        }

        // A wrong key: refused as unauthorised, the change stays queued.
        {
            ScopeFixture c({notebook(QStringLiteral("not-the-key"))});
            DayNotifier& day = c.bootedDay();
            queueDay(c.scope(), pageWithNotes(QStringLiteral("2030-02-01"), QStringLiteral("keep me")));
            waitForTask(day.syncNow());
            QCOMPARE(day.state().syncStatus, SyncStatus::error);
            QVERIFY(day.state().isUnauthorized);
            // The refused upload must leave the queue as it was, or the user's edit would be lost.
            QCOMPARE(waitForTask(c.scope().database().getPendingChanges()).size(), 1);
        }
        const ApiService wrong(server.baseUrl(), QStringLiteral("not-the-key"), QStringLiteral("journal_one"), network.get());
        // The first flag is set only for the right key, the second only for the refused one.
        QCOMPARE(waitForTask(wrong.testConnection()), (TestConnectionResult{false, true, false}));
        QCOMPARE(waitForTask(api.testConnection()), (TestConnectionResult{true, false, false}));

        // Holidays come from the server itself.
        const QMap<QString, QString> holidays = waitForTask(api.getHolidays(2026));
        QCOMPARE(holidays.value(QStringLiteral("2026-01-01")), QStringLiteral("元日"));
        // This day is a holiday only because it falls between two others, 21 and 23 September
        // 2026, so it checks the derived rule as well as fixed dates.
        QCOMPARE(holidays.value(QStringLiteral("2026-09-22")), QStringLiteral("国民の休日"));
        QCOMPARE(server.stop(), 0);
    }
};

QTEST_MAIN(TestServerClientSync)
#include "test_server_client_sync.moc"
