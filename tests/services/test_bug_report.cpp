/*
 * Sends problem reports through ApiService to a loopback server and checks the request as the
 * server logged it. sendBugReport answers with a plain bool, so failures are tested as false and
 * not as exceptions. The server is started once and reset before each test, which lets the tests
 * count requests from zero.
 */
#include "services/sync/api_service.h"
#include "services/tasks/task_wait.h"
#include "sync_test_server.h"

#include <QJsonDocument>
#include "services/sync/http_transport.h"
#include <QTcpServer>
#include <QTest>

// Problem reports against the loopback test server.
class TestBugReport : public QObject {
    Q_OBJECT

    SyncTestServer server;
    const std::unique_ptr<HttpTransport> network = HttpTransport::open();

    // Unlike a default address, an empty base is passed on here unchanged, which the test of
    // incomplete clients needs.
    ApiService client(const QString& base, const QString& dbName = QStringLiteral("notebook_a")) {
        return ApiService(base, QStringLiteral("secret-key"), dbName, network.get());
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(server.start(QStringLiteral("secret-key"))); }
    void init() { server.reset(); }

    void acceptedReportCarriesItsFieldsInOrder() {
        QVERIFY(waitForTask(client(server.baseUrl()).sendBugReport(QStringLiteral("  落ちました \"x\"\n "))));
        const auto log = server.requestLog();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].value("method").toString(), QStringLiteral("POST"));
        QCOMPARE(log[0].value("path").toString(), QStringLiteral("/api/bug-report"));
        const QJsonObject headers = log[0].value("headers").toObject();
        QCOMPARE(headers.value("X-DB-Name").toString(), QStringLiteral("notebook_a"));
        QCOMPARE(headers.value("X-API-Key").toString(), QStringLiteral("secret-key"));
        const QByteArray body = log[0].value("body").toString().toUtf8();
        const QJsonObject report = QJsonDocument::fromJson(body).object();
        // The white space around the message is trimmed, while the quotes inside it survive the
        // JSON encoding.
        QCOMPARE(report.value("message").toString(), QStringLiteral("落ちました \"x\""));
        QCOMPARE(report.value("appVersion").toString(), QStringLiteral("3.0.1"));
        QCOMPARE(report.value("platform").toString(), QStringLiteral("linux"));
        QVERIFY(!report.value("osVersion").toString().isEmpty());
        QVERIFY(QDateTime::fromString(report.value("reportedAt").toString(), Qt::ISODateWithMs).isValid());
        // A trailing Z would mark UTC; the time is sent as local time.
        QVERIFY(!report.value("reportedAt").toString().endsWith(u'Z'));
        // Keys in the order the server's readers expect.
        const QList<qsizetype> at{body.indexOf("\"message\""), body.indexOf("\"appVersion\""), body.indexOf("\"platform\""),
                                  body.indexOf("\"osVersion\""), body.indexOf("\"reportedAt\"")};
        // A missing key has index -1. Missing first, it fails the second condition; missing later,
        // it breaks the ascending order.
        QVERIFY(std::is_sorted(at.begin(), at.end()) && at.first() >= 0);
    }

    void anythingButOkIsAFailure_data() {
        QTest::addColumn<int>("status");
        // Even 201, a success in HTTP terms, does not count, so the check is for exactly 200.
        QTest::newRow("201") << 201;
        QTest::newRow("500") << 500;
        QTest::newRow("401") << 401;
    }
    void anythingButOkIsAFailure() {
        QFETCH(int, status);
        server.addFault(QStringLiteral("{\"path\":\"/api/bug-report\",\"status\":%1,\"times\":1}").arg(status).toUtf8());
        QVERIFY(!waitForTask(client(server.baseUrl()).sendBugReport(QStringLiteral("x"))));
    }

    void unreachableOrIncompleteSendsNothing() {
        // Borrows a free port from the system and gives it back, so that connecting to it is
        // refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QString url = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
        closed.close();
        QVERIFY(!waitForTask(client(url).sendBugReport(QStringLiteral("x"))));
        QVERIFY(!waitForTask(client(server.baseUrl(), QString()).sendBugReport(QStringLiteral("x"))));
        QVERIFY(!waitForTask(client(QString()).sendBugReport(QStringLiteral("x"))));
        // The clients without a notebook name or address must give up before sending, so the log
        // stays empty.
        QCOMPARE(server.requestLog().size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestBugReport)
#include "test_bug_report.moc"
