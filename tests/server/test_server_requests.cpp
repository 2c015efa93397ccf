/*
 * Sends hand-written bytes to a varnel-server process and judges it by what comes back and whether
 * it closes the connection. initTestCase sets up one server, notebook and key for all cases, so
 * stored pages outlast the case that wrote them. Each case therefore keeps to its own day, and
 * 2024-01-02 must stay unwritten, since an empty result there proves that the trailing request did
 * not run.
 */
#include "server_test_helpers.h"
#include "varnel_server_process.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

namespace {

// The arguments go into the JSON unescaped, so they must hold no quotes or backslashes.
std::string pageFor(const std::string& key, const std::string& notes)
{
    return R"({"date":")" + key + R"(","notes":")" + notes + R"(","todos":[],"timelineEntries":[]})";
}

// Frames a body for Transfer-Encoding: chunked, with sizes in hex and a chunk of size 0 at the
// end: 20 bytes in pieces of 16 become chunks of size 10 and 4. The piece must be above 0, or the
// loop would not advance.
std::string chunked(const std::string& body, size_t piece)
{
    std::string out;
    for (size_t at = 0; at < body.size(); at += piece) {
        const std::string part = body.substr(at, piece);
        char size[32];
        std::snprintf(size, sizeof size, "%zx", part.size());
        out += std::string(size) + "\r\n" + part + "\r\n";
    }
    return out + "0\r\n\r\n";
}

}  // namespace

// How varnel-server reads requests off the wire, with raw bytes on a socket: a request it
// cannot read exactly is answered once and its connection closed, so that nothing sent after
// it runs as a request; readable requests keep the connection for the next one.
class TestServerRequests : public QObject {
    Q_OBJECT

    QTemporaryDir temp;
    // Declared after temp, so this object is destroyed first and the directory holding its
    // database is removed after it.
    std::unique_ptr<VarnelServerProcess> server;
    std::string key;

    // A complete, valid request that must never run when it follows an unreadable one.
    std::string hiddenPut() const
    {
        // The length is taken from the body itself: the request has to be good in every respect,
        // or its failure to run would prove nothing.
        const std::string body = pageFor("2024-01-02", "smuggled");
        return "PUT /api/days/2024-01-02 HTTP/1.1\r\nHost: x\r\nX-DB-Name: journal_one\r\nX-API-Key: " + key
            + "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }

    // An answer without a notes string, such as the one for a day that is not stored, gives an
    // empty string.
    std::string storedNotes() const
    {
        const Answer a = call(server->port(), "GET", "/api/days/2024-01-02", "journal_one", key);
        return QJsonDocument::fromJson(QByteArray::fromStdString(a.body)).object().value("notes").toString().toStdString();
    }

private Q_SLOTS:
    // The notebook is added before the server starts. The body limit of 4096 is the number the
    // chunked size cases are built on.
    void initTestCase()
    {
        QVERIFY(temp.isValid());
        server = std::make_unique<VarnelServerProcess>(temp.filePath(QStringLiteral("pages.db")));
        key = server->addNotebook(QStringLiteral("journal_one")).toStdString();
        QVERIFY(!key.empty());
        QVERIFY(server->start({QStringLiteral("--max-body-bytes"), QStringLiteral("4096")}));
    }

    void unreadableRequestsGetOneAnswerAndTheConnectionEnds_data()
    {
        // "{hidden}" stands for the hidden request's length, "{nul}" for a NUL byte.
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        const QByteArray host = "Host: x\r\n";
        QTest::newRow("unknown method") << QByteArray("BREW /api/health HTTP/1.1\r\n" + host + "\r\n") << 501;
        QTest::newRow("HTTP/2.0") << QByteArray("GET /api/health HTTP/2.0\r\n" + host + "\r\n") << 505;
        QTest::newRow("not a version") << QByteArray("GET /api/health HTTQ/1.1\r\n" + host + "\r\n") << 400;
        // A real NUL would end the literal when the QByteArray is built from it, so a placeholder
        // stands here and the test puts the byte in later.
        QTest::newRow("NUL in the request line") << QByteArray("GET /api/he{nul}alth HTTP/1.1\r\n" + host + "\r\n") << 400;
        QTest::newRow("NUL in a header") << QByteArray("GET /api/health HTTP/1.1\r\nX-A: a{nul}b\r\n" + host + "\r\n")
                                         << 400;
        QTest::newRow("bare LF line ends") << QByteArray("GET /api/health HTTP/1.1\n" + host.chopped(2) + "\n\n") << 400;
        QTest::newRow("folded header") << QByteArray("GET /api/health HTTP/1.1\r\nX-A: a\r\n b\r\n" + host + "\r\n")
                                       << 400;
        QTest::newRow("space before the colon") << QByteArray("GET /api/health HTTP/1.1\r\nHost : x\r\n\r\n") << 400;
        QTest::newRow("header line over 8 KiB")
            << QByteArray("GET /api/health HTTP/1.1\r\n" + host + "X-Pad: " + QByteArray(9000, 'p') + "\r\n\r\n") << 431;
        QTest::newRow("request line over 8 KiB")
            << QByteArray("GET /api/health?" + QByteArray(9000, 'q') + " HTTP/1.1\r\n" + host + "\r\n") << 414;
        QTest::newRow("two different Content-Length")
            << QByteArray("POST /api/bug-report HTTP/1.1\r\n" + host + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}")
            << 400;
        // By Content-Length the body ends after 7 bytes, right behind the first chunk; by its
        // chunks it is 12 bytes long. As the two disagree on where the next request starts, the
        // server must not pick one.
        QTest::newRow("chunked with Content-Length")
            << QByteArray("POST /api/bug-report HTTP/1.1\r\n" + host
                          + "Transfer-Encoding: chunked\r\nContent-Length: 7\r\n\r\n2\r\n{}\r\n0\r\n\r\n")
            << 400;
        QTest::newRow("unknown transfer coding")
            << QByteArray("POST /api/bug-report HTTP/1.1\r\n" + host + "Transfer-Encoding: gzip\r\n\r\n") << 501;
        QTest::newRow("Content-Length -1") << QByteArray("PUT /api/days/2024-01-02 HTTP/1.1\r\n" + host
                                                         + "Content-Length: -1\r\n\r\n")
                                           << 400;
        QTest::newRow("broken chunk size")
            << QByteArray("POST /api/bug-report HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\nzz\r\n") << 400;
        QTest::newRow("chunk trailer") << QByteArray("POST /api/bug-report HTTP/1.1\r\n" + host
                                                     + "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\nX-T: 1\r\n\r\n")
                                       << 400;
        // Readable requests after which the connection must end all the same.
        QTest::newRow("Connection: Close") << QByteArray("GET /api/health HTTP/1.1\r\n" + host + "Connection: Close\r\n\r\n")
                                           << 200;
        QTest::newRow("HTTP/1.0") << QByteArray("GET /api/health HTTP/1.0\r\n\r\n") << 200;
        // The length covers exactly the hidden request, so those bytes are a body. Left unread on
        // an open connection, they would be taken for the next request.
        QTest::newRow("GET with a body") << QByteArray("GET /api/health HTTP/1.1\r\n" + host
                                                       + "Content-Length: {hidden}\r\n\r\n")
                                         << 200;
    }
    // Sends the row's request and the hidden PUT in one piece, then checks that the server closed
    // and that a single answer makes up all the bytes received. A last request of its own confirms
    // that the page was not stored.
    void unreadableRequestsGetOneAnswerAndTheConnectionEnds()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        const std::string hidden = hiddenPut();
        std::string bytes = request.toStdString();
        if (const size_t at = bytes.find("{hidden}"); at != std::string::npos)
            bytes.replace(at, 8, std::to_string(hidden.size()));
        // Built with a length, since a plain literal would end at the NUL and insert nothing.
        if (const size_t at = bytes.find("{nul}"); at != std::string::npos)
            bytes.replace(at, 5, std::string(1, '\0'));
        RawConnection c(server->port());
        QVERIFY(c.connected());
        c.send(bytes + hidden);
        const std::string received = c.readAll(10000);
        QVERIFY2(c.closedByServer(), received.c_str());
        QCOMPARE(RawConnection::answers(received).size(), size_t(1));
        QCOMPARE(RawConnection::answers(received).front().size(), received.size());  // and nothing else
        QCOMPARE(RawConnection::statusOf(received), status);
        QVERIFY(received.find("Connection: close") != std::string::npos);
        QCOMPARE(storedNotes(), std::string());  // the hidden request never ran
        QVERIFY(server->isRunning());
    }

    // The PUT has no Connection header, and HTTP/1.1 keeps the connection open by default; the GET
    // asks for close, which lets readAll() end. Finding the PUT's text in the second answer shows
    // that the two ran in order and the chunks were joined.
    void readableRequestsShareTheConnection()
    {
        // Pipelined: a chunked PUT in small chunks, then a GET; both answered on one connection.
        const std::string body = pageFor("2024-02-02", "pipelined");
        RawConnection c(server->port());
        c.send("PUT /api/days/2024-02-02 HTTP/1.1\r\nHost: x\r\nX-DB-Name: journal_one\r\nX-API-Key: " + key
               + "\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked(body, 7)
               + "GET /api/days/2024-02-02 HTTP/1.1\r\nHost: x\r\nX-DB-Name: journal_one\r\nX-API-Key: " + key
               + "\r\nConnection: close\r\n\r\n");
        const std::string bytes = c.readAll(10000);
        QVERIFY(c.closedByServer());
        const auto answers = RawConnection::answers(bytes);
        QCOMPARE(answers.size(), size_t(2));
        QCOMPARE(RawConnection::statusOf(answers[0]), 200);
        QCOMPARE(RawConnection::statusOf(answers[1]), 200);
        QVERIFY(answers[1].find("pipelined") != std::string::npos);
    }

    void chunkedBodiesCountExactlyAgainstTheLimit_data()
    {
        QTest::addColumn<int>("dataBytes");
        QTest::addColumn<int>("status");
        QTest::newRow("at the limit") << 4096 << 200;
        QTest::newRow("one byte over") << 4097 << 413;
    }
    void chunkedBodiesCountExactlyAgainstTheLimit()
    {
        QFETCH(int, dataBytes);
        QFETCH(int, status);
        // A page of exactly `dataBytes`, sent in chunks of 16 bytes: the framing adds about
        // a third again, which must not count.
        const std::string shell = pageFor("2024-03-03", "");
        // The shell with empty notes is 64 bytes, so 4096 needs 4032 letters, one byte each. That
        // makes 256 chunks with 6 framing bytes each plus 5 for the end, 5637 bytes on the wire,
        // of which only the 4096 may count.
        const std::string body = pageFor("2024-03-03", std::string(size_t(dataBytes) - shell.size(), 'n'));
        QCOMPARE(int(body.size()), dataBytes);
        RawConnection c(server->port());
        c.send("PUT /api/days/2024-03-03 HTTP/1.1\r\nHost: x\r\nX-DB-Name: journal_one\r\nX-API-Key: " + key
               + "\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked(body, 16));
        const std::string bytes = c.readAll(10000);
        QCOMPARE(RawConnection::answers(bytes).size(), size_t(1));
        QCOMPARE(RawConnection::statusOf(bytes), status);
    }
};

QTEST_GUILESS_MAIN(TestServerRequests)
#include "test_server_requests.moc"
