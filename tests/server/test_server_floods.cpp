#include "server_test_helpers.h"
#include "varnel_server_process.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <vector>

namespace {

std::string get(const std::string& path, const std::string& notebook, const std::string& key)
{
    return "GET " + path + " HTTP/1.1\r\nHost: x\r\nX-DB-Name: " + notebook + "\r\nX-API-Key: " + key + "\r\n\r\n";
}

// Asks on new connections until the answer has `wanted` status or 10 s have passed; the last
// status seen. (Each try is a request of its own, so the check must not ask once more.)
int statusOnceSettled(const char* from, quint16 port, const std::string& request, int wanted)
{
    QDeadlineTimer deadline(10000);
    int status = RawConnection::statusOf(ask(from, port, request));
    while (status != wanted && !deadline.hasExpired()) {
        QTest::qWait(50);
        status = RawConnection::statusOf(ask(from, port, request));
    }
    return status;
}

}  // namespace

// varnel-server under floods, with real sockets from several loopback addresses: wrong keys,
// connections held open by one client, and silent TLS connections.
class TestServerFloods : public QObject {
    Q_OBJECT

    QTemporaryDir temp;
    int databases = 0;

    QString freshDatabase() { return temp.filePath(QStringLiteral("pages%1.db").arg(++databases)); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(temp.isValid());
        std::signal(SIGPIPE, SIG_IGN);  // a server that closes must fail a write, not end the test
    }

    void failedKeyChecksAreLimitedPerAddress()
    {
        VarnelServerProcess server(freshDatabase());
        const std::string key = server.addNotebook(QStringLiteral("journal_one")).toStdString();
        QVERIFY(server.start({QStringLiteral("--key-failures-per-minute"), QStringLiteral("3")}));
        const quint16 port = server.port();
        // Wrong keys and unknown notebooks both count, per address.
        for (const std::string& request : {get("/api/export", "journal_one", "wrong"),
                                           get("/api/export", "journal_nine", key), get("/api/health", "journal_one", "")})
            QCOMPARE(RawConnection::statusOf(ask("127.0.0.1", port, request)), 401);
        const std::string held = ask("127.0.0.1", port, get("/api/export", "journal_one", "wrong"));
        QCOMPARE(RawConnection::statusOf(held), 429);
        const size_t retry = held.find("Retry-After: ");
        QVERIFY2(retry != std::string::npos, held.c_str());
        const int seconds = std::stoi(held.substr(retry + 13));
        QVERIFY(seconds >= 1 && seconds <= 20);  // one more try every 20 s
        // While held, even the right key is not checked; another address is not held.
        QCOMPARE(RawConnection::statusOf(ask("127.0.0.1", port, get("/api/export", "journal_one", key))), 429);
        QCOMPARE(RawConnection::statusOf(ask("127.0.0.2", port, get("/api/export", "journal_one", key))), 200);
        // The right key does not use up tries.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(RawConnection::statusOf(ask("127.0.0.3", port, get("/api/export", "journal_one", key))), 200);
        QCOMPARE(RawConnection::statusOf(ask("127.0.0.3", port, get("/api/export", "journal_one", "wrong"))), 401);
    }

    void oneAddressCannotTakeEveryConnection()
    {
        VarnelServerProcess server(freshDatabase());
        QVERIFY(server.start({QStringLiteral("--max-connections-per-address"), QStringLiteral("2")}));
        const quint16 port = server.port();
        // Two unfinished requests from one address hold their connections.
        RawConnection first(port, "127.0.0.1"), second(port, "127.0.0.1");
        first.send("GET /api/health HTTP/1.1\r\n");
        second.send("GET /api/health HTTP/1.1\r\n");
        // The third from that address is turned away; the first to finish makes room again,
        // and other addresses are served all along.
        const std::string health = "GET /api/health HTTP/1.1\r\nHost: x\r\n\r\n";
        QCOMPARE(RawConnection::statusOf(ask("127.0.0.2", port, health)), 200);
        QCOMPARE(statusOnceSettled("127.0.0.1", port, health, 429), 429);
        QCOMPARE(RawConnection::statusOf(ask("127.0.0.2", port, health)), 200);
        first.send("Host: x\r\nConnection: close\r\n\r\n");
        QCOMPARE(RawConnection::statusOf(first.answer()), 200);
        QCOMPARE(statusOnceSettled("127.0.0.1", port, health, 200), 200);
    }

    void idleKeptAliveConnectionsMakeRoomWhenAllAreTaken()
    {
        VarnelServerProcess server(freshDatabase());
        QVERIFY(server.start({QStringLiteral("--max-connections"), QStringLiteral("4"),
                              QStringLiteral("--max-connections-per-address"), QStringLiteral("0"),
                              QStringLiteral("--idle-timeout-seconds"), QStringLiteral("300")}));
        const quint16 port = server.port();
        // One client takes every connection with a request each and keeps them alive.
        std::vector<std::unique_ptr<RawConnection>> idle;
        for (int i = 0; i < 4; ++i) {
            idle.push_back(std::make_unique<RawConnection>(port, "127.0.0.1"));
            idle.back()->send("GET /api/health HTTP/1.1\r\nHost: x\r\n\r\n");
            QCOMPARE(RawConnection::statusOf(idle.back()->answer()), 200);
        }
        // Idle ones make room: another client is served long before the idle time-out.
        QCOMPARE(statusOnceSettled("127.0.0.2", port, "GET /api/health HTTP/1.1\r\nHost: x\r\n\r\n", 200), 200);
    }

    void aSilentTlsConnectionDoesNotHoldUpTheBusyAnswer()
    {
        const QString cert = temp.filePath(QStringLiteral("cert.pem")), privateKey = temp.filePath(QStringLiteral("key.pem"));
        QVERIFY(makeCertificate(cert, privateKey));
        VarnelServerProcess server(freshDatabase());
        QVERIFY(server.start({QStringLiteral("--tls-certificate"), cert, QStringLiteral("--tls-key"), privateKey,
                              QStringLiteral("--max-connections"), QStringLiteral("1"),
                              QStringLiteral("--max-connections-per-address"), QStringLiteral("0")}));
        // The only worker waits for a handshake that never comes; so does the next connection,
        // which is only to be turned away.
        RawConnection holding(server.port(), "127.0.0.1"), silent(server.port(), "127.0.0.1");
        QVERIFY(holding.connected() && silent.connected());
        // A real client is told "busy" within its time-out, not after the silent one's.
        httplib::SSLClient client("127.0.0.1", server.port());
        client.enable_server_certificate_verification(false);
        client.set_connection_timeout(std::chrono::seconds(5));
        client.set_read_timeout(std::chrono::seconds(5));
        const auto answer = client.Get("/api/health");
        QVERIFY(answer);
        QCOMPARE(answer->status, 503);
    }
};

QTEST_GUILESS_MAIN(TestServerFloods)
#include "test_server_floods.moc"
