#include "server_test_helpers.h"
#include "varnel_server_process.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <vector>

namespace {

// A connection from a chosen loopback address (all of 127.0.0.0/8 reaches the server), so
// that a test can be several clients.
class ClientConnection {
public:
    ClientConnection(const char* from, quint16 port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in source{};
        source.sin_family = AF_INET;
        inet_pton(AF_INET, from, &source.sin_addr);
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(port);
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source) == 0
            && ::connect(fd_, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0;
    }
    ~ClientConnection() { ::close(fd_); }
    bool connected() const { return connected_; }
    void send(const std::string& bytes) { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // Reads one answer with a Content-Length body; empty when the connection ended first.
    std::string answer(int ms = 10000)
    {
        std::string in;
        const QDeadlineTimer deadline(ms);
        for (;;) {
            const size_t headEnd = in.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                const size_t at = in.find("Content-Length: ");
                const size_t length = at < headEnd ? std::stoul(in.substr(at + 16)) : 0;
                if (in.size() >= headEnd + 4 + length)
                    return in;
            }
            pollfd p{fd_, POLLIN, 0};
            if (deadline.hasExpired() || ::poll(&p, 1, int(deadline.remainingTime())) <= 0)
                return {};
            char buffer[4096];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0)
                return {};
            in.append(buffer, size_t(n));
        }
    }
private:
    int fd_ = -1;
    bool connected_ = false;
};

std::string get(const std::string& path, const std::string& notebook, const std::string& key)
{
    return "GET " + path + " HTTP/1.1\r\nHost: x\r\nX-DB-Name: " + notebook + "\r\nX-API-Key: " + key + "\r\n\r\n";
}

// One request on a new connection from `from`; the whole answer.
std::string ask(const char* from, quint16 port, const std::string& request)
{
    ClientConnection c(from, port);
    if (!c.connected())
        return {};
    c.send(request);
    return c.answer();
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
        ClientConnection first("127.0.0.1", port), second("127.0.0.1", port);
        first.send("GET /api/health HTTP/1.1\r\n");
        second.send("GET /api/health HTTP/1.1\r\n");
        // The third from that address is turned away; the first to finish makes room again,
        // and other addresses are served all along.
        const std::string health = "GET /api/health HTTP/1.1\r\nHost: x\r\n\r\n";
        QCOMPARE(RawConnection::statusOf(ask("127.0.0.2", port, health)), 200);
        QTRY_COMPARE_WITH_TIMEOUT(RawConnection::statusOf(ask("127.0.0.1", port, health)), 429, 10000);
        QCOMPARE(RawConnection::statusOf(ask("127.0.0.2", port, health)), 200);
        first.send("Host: x\r\nConnection: close\r\n\r\n");
        QCOMPARE(RawConnection::statusOf(first.answer()), 200);
        QTRY_COMPARE_WITH_TIMEOUT(RawConnection::statusOf(ask("127.0.0.1", port, health)), 200, 10000);
    }

    void idleKeptAliveConnectionsMakeRoomWhenAllAreTaken()
    {
        VarnelServerProcess server(freshDatabase());
        QVERIFY(server.start({QStringLiteral("--max-connections"), QStringLiteral("4"),
                              QStringLiteral("--max-connections-per-address"), QStringLiteral("0"),
                              QStringLiteral("--idle-timeout-seconds"), QStringLiteral("300")}));
        const quint16 port = server.port();
        // One client takes every connection with a request each and keeps them alive.
        std::vector<std::unique_ptr<ClientConnection>> idle;
        for (int i = 0; i < 4; ++i) {
            idle.push_back(std::make_unique<ClientConnection>("127.0.0.1", port));
            idle.back()->send("GET /api/health HTTP/1.1\r\nHost: x\r\n\r\n");
            QCOMPARE(RawConnection::statusOf(idle.back()->answer()), 200);
        }
        // Idle ones make room: another client is served long before the idle time-out.
        QTRY_COMPARE_WITH_TIMEOUT(
            RawConnection::statusOf(ask("127.0.0.2", port, "GET /api/health HTTP/1.1\r\nHost: x\r\n\r\n")), 200, 10000);
    }

    void aSilentTlsConnectionDoesNotHoldUpTheBusyAnswer()
    {
        const QString cert = temp.filePath(QStringLiteral("cert.pem")), privateKey = temp.filePath(QStringLiteral("key.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-days", "1",
                       "-subj", "/CN=127.0.0.1", "-keyout", privateKey, "-out", cert});
        QVERIFY(openssl.waitForFinished(20000) && openssl.exitCode() == 0);
        VarnelServerProcess server(freshDatabase());
        QVERIFY(server.start({QStringLiteral("--tls-certificate"), cert, QStringLiteral("--tls-key"), privateKey,
                              QStringLiteral("--max-connections"), QStringLiteral("1"),
                              QStringLiteral("--max-connections-per-address"), QStringLiteral("0")}));
        // The only worker waits for a handshake that never comes; so does the next connection,
        // which is only to be turned away.
        ClientConnection holding("127.0.0.1", server.port()), silent("127.0.0.1", server.port());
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
