/*
 * Exercises ApiService over loopback HTTP and checks both the requests it sends and what it makes
 * of the answers. One SyncTestServer is started before the first test and reset before each one. A
 * test scripts it with faults, pages or holidays, runs a client coroutine to its end with
 * waitForTask, then looks at the value, the exception or the server's request log. Clients are
 * built on demand and share one HttpTransport. The comparison of the two export readers works on
 * texts in memory and needs no server.
 */
#include "services/sync/api_service.h"
#include "services/tasks/task_wait.h"
#include "sync_test_server.h"

#include <QDate>
#include <QJsonDocument>
#include <QJsonObject>

#include <QElapsedTimer>
#include "services/sync/http_transport.h"
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

// Answers every request with a body chosen by its path, without announcing its length (the
// end of the body is the end of the connection).
class UnannouncedServer : public QTcpServer {
public:
    // Must be set before the first request arrives, because calling an empty std::function throws
    // std::bad_function_call.
    std::function<QByteArray(const QByteArray& path)> bodyFor;

    UnannouncedServer() {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting sockets, so the queue is
            // drained until nextPendingConnection() returns null.
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // Peeking leaves the bytes in the socket's buffer. If the request head arrives
                    // in pieces, the next readyRead sees it again from its first byte, and nothing
                    // has to be collected here.
                    const QByteArray head = socket->peek(socket->bytesAvailable());
                    if (!head.contains("\r\n\r\n")) return;
                    // In a request line such as "GET /api/export HTTP/1.1" the second word is the
                    // path. value() gives an empty array, not an assertion, if there is no second
                    // word.
                    const QByteArray path = head.split(' ').value(1);
                    // The head has no Content-Length and says Connection: close, so the client
                    // cannot refuse the answer by its announced size and has to count while
                    // reading.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n");
                    socket->write(bodyFor(path));
                    // disconnectFromHost() first sends what is still waiting to be written, so the
                    // body is not cut short.
                    socket->disconnectFromHost();
                });
                // The sockets are children of the server. Deleting each one when it disconnects
                // keeps them from piling up until the server itself goes.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
};

// Each x is one byte in UTF-8, so the text is notesLength bytes plus the JSON around them. The
// limit tests rely on the result being longer than notesLength.
QByteArray pageJson(const QString& key, int notesLength) {
    DayPage page = DayPage::empty(key);
    page.notes = QString(notesLength, u'x');
    return page.toJsonText();
}

// A null pointer, meaning that nothing failed, gives a null string. A contains() check on the
// result therefore also fails when a request unexpectedly succeeds.
QString failureText(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        // The messages contain Japanese text, so what() has to be read as UTF-8.
        return QString::fromUtf8(e.what());
    }
    return {};
}

}  // namespace

// The server client against the loopback test server: URLs, headers, status rules, error
// texts, time limits and the holiday lookup.
class TestApiService : public QObject {
    Q_OBJECT

    SyncTestServer server;
    // Clients receive this as a raw pointer and do not own it. As a member it outlives every
    // client made inside a test function.
    const std::unique_ptr<HttpTransport> network = HttpTransport::open();

    // A null base selects the test server, while an empty but non-null one is passed on as it is.
    // That is how a test can ask for a client without an address: QString("") is empty but not
    // null.
    ApiService client(const QString& apiKey = QStringLiteral("secret-key"), const QString& base = {}) {
        return ApiService(base.isNull() ? server.baseUrl() : base, apiKey, QStringLiteral("notebook_a"), network.get());
    }

    // Runs the task to its end, drops its value and returns the exception, or null on success.
    // Because it blocks, a temporary client() in the caller's expression lives until the request
    // is over.
    template <typename T>
    static std::exception_ptr failure(QCoro::Task<T> task) {
        try {
            waitForTask(std::move(task));
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }

private Q_SLOTS:
    // The same key is the default of client(), so requests are accepted unless a test passes
    // another one.
    void initTestCase() { QVERIFY(server.start(QStringLiteral("secret-key"))); }
    // Qt Test calls this before every test function and again before every data row, so the rows
    // can count on an empty request log and on no faults from the row before.
    void init() { server.reset(); }

    void buildsUrlsAndHeaders() {
        const auto a = client(QStringLiteral("k"), QStringLiteral("http://h.example/base"));
        const auto b = client(QStringLiteral("k"), QStringLiteral("http://h.example/base/"));
        // Just one trailing slash is dropped when the path is joined: "base/" gives base/api/x,
        // but "base//" keeps one slash and gives base//api/x.
        const auto c = client(QStringLiteral("k"), QStringLiteral("http://h.example/base//"));
        QCOMPARE(a._uri("/api/x").toString(), QStringLiteral("http://h.example/base/api/x"));
        QCOMPARE(b._uri("/api/x").toString(), QStringLiteral("http://h.example/base/api/x"));
        QCOMPARE(c._uri("/api/x").toString(), QStringLiteral("http://h.example/base//api/x"));
        QUrlQuery q;
        q.addQueryItem("year", "2025");
        QCOMPARE(a._uri("/api/h", q).query(), QStringLiteral("year=2025"));
        // QString("") is not null, so it gets past the default in client(). The missing address is
        // reported by _uri itself, before a request exists.
        QVERIFY_THROWS_EXCEPTION(NetworkException, client(QStringLiteral("k"), QString(""))._uri("/api/x"));

        using H = QList<QPair<QByteArray, QByteArray>>;
        // Lists of pairs are compared in order, so this fixes the order of the headers as well as
        // their values.
        QCOMPARE(a._headers(), (H{{"Content-Type", "application/json"}, {"X-DB-Name", "notebook_a"},
                                  {"X-App-Version", "3.0.1"}, {"X-API-Key", "k"}}));
        // Without a key the X-API-Key header is left out altogether, not sent empty, which leaves
        // three of the four.
        QCOMPARE(client(QString())._headers().size(), 3);
    }

    // Plain http:// is unprotected unless the host is this machine, in any form a URL may
    // write a loopback address.
    void unprotectedRemoteUrls_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("unprotected");
        QTest::newRow("IPv4 loopback") << "http://127.0.0.1:8080/" << false;
        QTest::newRow("anywhere on 127/8") << "http://127.255.255.254/" << false;
        // In the short form the last number fills the remaining bytes, so 127.1 is 127.0.0.1.
        QTest::newRow("short IPv4") << "http://127.1/" << false;
        // 0x7f is 127.
        QTest::newRow("hexadecimal IPv4") << "http://0x7f.0.0.1/" << false;
        QTest::newRow("IPv6 loopback") << "http://[::1]:80/" << false;
        QTest::newRow("IPv6 loopback in full") << "http://[0:0:0:0:0:0:0:1]/" << false;
        // The last two groups, 7f00 and 1, hold the bytes 7f 00 00 01, which is 127.0.0.1.
        QTest::newRow("IPv4 loopback mapped into IPv6") << "http://[::FFFF:7f00:1]/" << false;
        QTest::newRow("localhost") << "http://LocalHost:9000" << false;
        QTest::newRow("a .localhost name") << "http://sync.localhost/" << false;
        QTest::newRow("https elsewhere") << "https://example.com/" << false;
        // Without a host there is no other machine that the data could travel to.
        QTest::newRow("no host") << "http://" << false;
        QTest::newRow("another machine") << "http://example.com/" << true;
        QTest::newRow("next to loopback") << "http://128.0.0.1/" << true;
        // 999 does not fit into a byte, so this is no IPv4 address. The leading 127 must not be
        // enough to count as loopback.
        QTest::newRow("not an address") << "http://127.999.1.1/" << true;
        // Comparing only the beginning of the host would take this remote name for this machine.
        QTest::newRow("a name that starts like one") << "http://127.0.0.1.example.com/" << true;
        QTest::newRow("another IPv6 address") << "http://[::2]/" << true;
        QTest::newRow("IPv4 loopback in another IPv6 block") << "http://[::ffff:0:127.0.0.1]/" << true;
    }
    void unprotectedRemoteUrls() {
        QFETCH(QString, url);
        QFETCH(bool, unprotected);
        QCOMPARE(ApiService::isUnprotectedRemote(url), unprotected);
    }

    // Walks one day through save, fetch, export and delete, then reads the request log. The save
    // has to stay the first request, since log.at(0) is checked as the PUT.
    void savesFetchesAndExports() {
        const auto api = client();
        DayPage page = DayPage::empty(QStringLiteral("2025-01-02"));
        page.notes = QStringLiteral("メモ");
        const DayPage echoed = waitForTask(api.saveDay(page));
        QCOMPARE(echoed.notes, page.notes);
        QCOMPARE(waitForTask(api.getDay(QStringLiteral("2025-01-02"))).notes, QStringLiteral("メモ"));
        // A day the server does not have comes back empty.
        QCOMPARE(waitForTask(api.getDay(QStringLiteral("2025-01-03"))).notes, QString());
        // A count of 1 also shows that asking for the missing 2025-01-03 did not create a page.
        const ServerExport all = waitForTask(api.exportAll());
        QCOMPARE(all.elementCount, 1);
        QCOMPARE(all.data.days.at(0).date, QStringLiteral("2025-01-02"));
        waitForTask(api.deleteDay(QStringLiteral("2025-01-02")));

        const auto log = server.requestLog();
        QCOMPARE(log.at(0).value("method").toString(), QStringLiteral("PUT"));
        QCOMPARE(log.at(0).value("path").toString(), QStringLiteral("/api/days/2025-01-02"));
        const auto headers = log.at(0).value("headers").toObject();
        QCOMPARE(headers.value("X-DB-Name").toString(), QStringLiteral("notebook_a"));
        QCOMPARE(headers.value("X-App-Version").toString(), QStringLiteral("3.0.1"));
        QCOMPARE(headers.value("Content-Type").toString(), QStringLiteral("application/json"));
        // A key that is not a plain date cannot leave its path segment.
        server.clearLog();
        // The slash and the question mark have to be percent-encoded inside the path segment.
        // Otherwise the request would go to /api/export with a query.
        QVERIFY(failure(api.getDay(QStringLiteral("../export?x=1"))));
        const auto sent = server.requestLog().at(0);
        QCOMPARE(sent.value("path").toString(), QStringLiteral("/api/days/../export?x=1"));  // as decoded there
        // An empty query shows that the "?" in the key stayed part of the path.
        QCOMPARE(sent.value("query").toString(), QString());
    }

    // The expected message is the operation's own text with the status in brackets, unless the
    // server sends UPDATE_REQUIRED together with a message that is a text.
    void statusRules_data() {
        QTest::addColumn<QByteArray>("fault");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("unauthorized");
        QTest::addColumn<bool>("updateRequired");
        QTest::newRow("401 unreadable body") << QByteArray("{\"path\":\"/api/days/*\",\"status\":401,\"body\":\"nope\"}")
                                             << "get" << "Day取得に失敗しました (HTTP 401)" << true << false;
        QTest::newRow("500 on save") << QByteArray("{\"path\":\"/api/days/*\",\"status\":500}") << "save"
                                     << "Day保存に失敗しました (HTTP 500)" << false << false;
        // A save is accepted by its exact status and not by the 2xx range, so 201 fails even
        // though its body is valid JSON.
        QTest::newRow("201 on save fails") << QByteArray("{\"path\":\"/api/days/*\",\"status\":201,\"body\":\"{}\"}") << "save"
                                           << "Day保存に失敗しました (HTTP 201)" << false << false;
        // Status 426 marks the update as required by itself. The body "x" is not JSON and must not
        // get in the way.
        QTest::newRow("426 any body") << QByteArray("{\"path\":\"/api/export\",\"status\":426,\"body\":\"x\"}") << "export"
                                      << "エクスポートに失敗しました (HTTP 426)" << false << true;
        // The body is JSON inside a JSON string inside a C++ literal, hence the three backslashes
        // before its quotes. The status is a plain 400, so the flag comes from the error code in
        // the body.
        QTest::newRow("UPDATE_REQUIRED with message")
            << QByteArray("{\"path\":\"/api/days/*\",\"status\":400,\"body\":\"{\\\"error\\\":\\\"UPDATE_REQUIRED\\\",\\\"message\\\":\\\"更新してください\\\"}\"}")
            << "get" << "更新してください" << false << true;
        // A message that is the number 5 cannot be shown, so the general text takes its place
        // while the flag stays set.
        QTest::newRow("UPDATE_REQUIRED without text message")
            << QByteArray("{\"path\":\"/api/days/*\",\"status\":400,\"body\":\"{\\\"error\\\":\\\"UPDATE_REQUIRED\\\",\\\"message\\\":5}\"}")
            << "delete" << "Day削除に失敗しました (HTTP 400)" << false << true;
    }
    void statusRules() {
        QFETCH(QByteArray, fault);
        QFETCH(QString, op);
        QFETCH(QString, message);
        QFETCH(bool, unauthorized);
        QFETCH(bool, updateRequired);
        server.addFault(fault);
        const auto api = client();
        const QString key = QStringLiteral("2025-02-03");
        std::exception_ptr error;
        if (op == "get") error = failure(api.getDay(key));
        if (op == "save") error = failure(api.saveDay(DayPage::empty(key)));
        if (op == "delete") error = failure(api.deleteDay(key));
        if (op == "export") error = failure(api.exportAll());
        // Also stops a row whose op matches none of the names above, because error is then still
        // null.
        QVERIFY(error);
        // The exception is thrown again so that its type can be tested. An exception other than
        // ApiException ends in the second handler and fails with its own text.
        try {
            std::rethrow_exception(error);
        } catch (const ApiException& e) {
            QCOMPARE(e.message, message);
            QCOMPARE(QString::fromUtf8(e.what()), message);
            QCOMPARE(e.isUnauthorized, unauthorized);
            QCOMPARE(e.isUpdateRequired, updateRequired);
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
    }

    // Unlike a save, a delete has no page to read back, so 204 with an empty body counts as
    // success.
    void deleteAnswered204Succeeds() {
        server.addFault("{\"method\":\"DELETE\",\"path\":\"/api/days/*\",\"status\":204,\"body\":\"\"}");
        QVERIFY(!failure(client().deleteDay(QStringLiteral("2025-01-01"))));
    }

    void wrongKeyAndBadBodies() {
        const auto wrong = client(QStringLiteral("wrong"));
        QVERIFY(failure(wrong.getDay(QStringLiteral("2025-01-01"))));
        // testConnection() reports a refused key through the second flag and does not throw,
        // whereas getDay above fails with an exception for the same key.
        QCOMPARE(waitForTask(wrong.testConnection()), (TestConnectionResult{false, true, false}));
        QCOMPARE(waitForTask(client().testConnection()), (TestConnectionResult{true, false, false}));

        server.addFault("{\"path\":\"/api/days/*\",\"garbage\":true}");
        auto error = failure(client().getDay(QStringLiteral("2025-01-01")));
        QVERIFY(error);
        try {
            std::rethrow_exception(error);
        } catch (const ApiException&) {
            QFAIL("a body that is not JSON is a parse failure, not a status failure");
        } catch (const std::exception&) {
        }
        // Removes the garbage fault first, as it covers the same path as the one added next.
        server.clearFaults();
        // The status is right, but a save decodes the page echoed by the server, and an empty body
        // holds none.
        server.addFault("{\"path\":\"/api/days/*\",\"status\":200,\"body\":\"\"}");
        QVERIFY(failure(client().saveDay(DayPage::empty(QStringLiteral("2025-01-01")))));
    }

    void networkFailures() {
        // A port nobody listens on.
        QTcpServer probe;
        // Listening without a port number lets the system pick a free one. Once the probe is
        // closed, connections to that port are refused.
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 closed = probe.serverPort();
        probe.close();
        const auto refused = client(QStringLiteral("k"), QStringLiteral("http://127.0.0.1:%1").arg(closed));
        QVERIFY_THROWS_EXCEPTION(NetworkException, waitForTask(refused.getDay(QStringLiteral("2025-01-01"))));
        // A result with no flag set separates an unreachable server from one that refuses the key.
        QCOMPARE(waitForTask(refused.testConnection()), TestConnectionResult{});

        server.addFault("{\"path\":\"/api/days/*\",\"close\":true}");
        QVERIFY_THROWS_EXCEPTION(NetworkException, waitForTask(client().getDay(QStringLiteral("2025-01-01"))));
    }

    // The body has 29 bytes, so at 400 ms each it takes about 11.6 seconds. A limit on silence
    // would start afresh with each byte and never trigger.
    void healthGivesUpAfterFiveSecondsEvenWhenTrickled() {
        // The server answers slowly, a byte at a time: only a limit on the whole exchange ends it.
        server.addFault("{\"path\":\"/api/health\",\"status\":200,\"body\":\"{\\\"status\\\":\\\"okokokokokokokok\\\"}\",\"trickleMs\":400}");
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(waitForTask(client().testConnection()), TestConnectionResult{});
        // The 200 ms below five seconds leave room for a timer that fires slightly early.
        QVERIFY2(clock.elapsed() >= 4800, "gave up before the limit");
    }

    // An answer is read up to a limit far above real use (16 MB for a day, 512 MB for the whole
    // notebook), whether the server announces its length or just sends; beyond it the request
    // fails with a message that says so.
    void answersAboveTheLimitAreRefused() {
        const QString day = QStringLiteral("2025-01-01");
        // A stored page of just over 16 MB, announced by its length.
        server.loadPages("notebook_a", "[" + pageJson(day, int(ApiService::kMaxAnswerBytes)) + "]");
        // The notes alone are as long as the limit, so the JSON around them pushes the answer over
        // it.
        const QString bigDay = failureText(failure(client().getDay(day)));
        QVERIFY2(bigDay.contains(QStringLiteral("larger than 16 MB")), qPrintable(bigDay));

        // The export has its own limit.
        server.reset();
        QByteArray pages = "[";
        // Ten days, 2025-01-01 to 2025-01-10, with 1000 bytes of notes each: more than 10,000
        // bytes together, above the 4096 tried first and within the 64 KB tried next.
        for (int i = 1; i <= 10; ++i) pages += (i > 1 ? "," : "") + pageJson(QStringLiteral("2025-01-%1").arg(i, 2, 10, QChar(u'0')), 1000);
        server.loadPages("notebook_a", pages + "]");
        auto api = client();
        // The first limit is for a day and the second for the export. The day limit stays at its
        // full size, so the refusal below comes from the second.
        api.setAnswerLimits(ApiService::kMaxAnswerBytes, 4096);
        QVERIFY(failureText(failure(api.exportAll())).contains(QStringLiteral("larger than")));
        api.setAnswerLimits(ApiService::kMaxAnswerBytes, 64 * 1024);
        QCOMPARE(waitForTask(api.exportAll()).data.days.size(), 10);

        // Without a length the answer is counted as it arrives.
        UnannouncedServer raw;
        // Captures day by reference, which is fine because the server is a local declared after it
        // and is destroyed first.
        raw.bodyFor = [&](const QByteArray& path) {
            return path == "/api/export" ? "{\"days\":[" + pageJson(day, 3000) + "]}" : pageJson(day, 3000);
        };
        QVERIFY(raw.listen(QHostAddress::LocalHost));
        auto unannounced = client(QStringLiteral("k"), QStringLiteral("http://127.0.0.1:%1").arg(raw.serverPort()));
        // The notes alone have 3000 bytes, so 2000 is passed while the body is still arriving.
        // With 8000 the same answers fit.
        unannounced.setAnswerLimits(2000, 2000);
        QVERIFY_THROWS_EXCEPTION(NetworkException, waitForTask(unannounced.getDay(day)));
        QVERIFY(failureText(failure(unannounced.exportAll())).contains(QStringLiteral("larger than")));
        unannounced.setAnswerLimits(8000, 8000);
        QCOMPARE(waitForTask(unannounced.getDay(day)).notes.size(), 3000);
        QCOMPARE(waitForTask(unannounced.exportAll()).data.days.value(0).notes.size(), 3000);
    }

    // The export is read one day at a time; it reads exactly what the whole-text reader does.
    void streamedExportReadsLikeTheWholeReader_data() {
        QTest::addColumn<QByteArray>("json");
        const QByteArray a = R"({"date":"2025-01-01","notes":"a"})";
        const QByteArray b = R"({"date":"2025-01-02","todos":[{"id":"t","text":"b"}]})";
        QTest::newRow("plain") << QByteArray(R"({"schemaVersion":1,"days":[)" + a + "," + b + "]}");
        // The list has seven elements, of which a is the one page with a well-formed key. The
        // element count is that of the list, not of the pages kept.
        QTest::newRow("unreadable elements") << QByteArray(R"({"days":[1,"x",[1,2],{"date":5},)" + a + R"(,null,{"date":"bad"}]})");
        // The days list inside meta lies one level deeper and must not be taken for the notebook's
        // own.
        QTest::newRow("nested members around") << QByteArray(R"({"meta":{"days":[)" + b + R"(]},"days":[)" + a + R"(],"x":[[1]]})");
        QTest::newRow("days repeated") << QByteArray(R"({"days":[)" + a + R"(],"days":[)" + b + "]}");
        QTest::newRow("days null") << QByteArray(R"({"days":null})");
        QTest::newRow("no days") << QByteArray(R"({"schemaVersion":3})");
        QTest::newRow("empty days") << QByteArray(R"({"days":[]})");
        QTest::newRow("days not a list") << QByteArray(R"({"days":{"a":1}})");
        QTest::newRow("top level list") << QByteArray("[" + a + "]");
        QTest::newRow("schemaVersion wrong type") << QByteArray(R"({"schemaVersion":"1","days":[]})");
        // The text ends right after the first complete day. A streaming reader has seen a good
        // page by then, yet must fail like the whole reader.
        QTest::newRow("truncated") << QByteArray(R"({"days":[)" + a);
    }
    void streamedExportReadsLikeTheWholeReader() {
        QFETCH(QByteArray, json);
        std::optional<DayExportData> whole;
        // Stays -1 when days is absent or not a list, which tells those cases apart from an empty
        // list with its count of 0.
        qsizetype wholeCount = -1;
        try {
            whole = DayExportData::fromJsonText(json);
            // Pages without a well-formed day key are never cached, so neither reader keeps them.
            whole->days.removeIf([](const DayPage& page) { return !isDayKey(page.date); });
            const auto parsed = nlohmann::ordered_json::parse(json.constBegin(), json.constEnd());
            if (parsed.contains("days") && parsed["days"].is_array()) wholeCount = qsizetype(parsed["days"].size());
        } catch (const std::exception&) {
        }
        std::istringstream in(json.toStdString());
        std::optional<ServerExport> streamed;
        try {
            streamed = readServerExport(in);
        } catch (const std::exception&) {
        }
        // Success is compared first: both readers must accept or both must reject. After that,
        // streamed is known to hold a value whenever whole does.
        QCOMPARE(streamed.has_value(), whole.has_value());
        if (!whole) return;
        QCOMPARE(streamed->data.schemaVersion, whole->schemaVersion);
        QCOMPARE(streamed->data.days, whole->days);
        QCOMPARE(streamed->elementCount, wholeCount);
    }

    void holidays() {
        server.setHolidays(2025, QJsonObject{{"2025-01-01", "元日"}, {"2025-01-13", "成人の日"}});
        const auto map = waitForTask(client().getHolidays(2025));
        QCOMPARE(map.size(), 2);
        QCOMPARE(map.value("2025-01-13"), QStringLiteral("成人の日"));
        // Asked of the notebook's own server, without its key or notebook name.
        const auto request = server.requestLog().last();
        QCOMPARE(request.value("path").toString(), QStringLiteral("/api/holidays"));
        QCOMPARE(request.value("query").toString(), QStringLiteral("year=2025"));
        QVERIFY(!request.value("headers").toObject().contains("X-API-Key"));
        QVERIFY(!request.value("headers").toObject().contains("X-DB-Name"));
        QCOMPARE(request.value("headers").toObject().value("Accept").toString(), QStringLiteral("application/json"));
        // The server's own answer from the holiday law when nothing was set for the year.
        QCOMPARE(waitForTask(client().getHolidays(2021)).value("2021-07-22"), QStringLiteral("海の日"));
    }

    // Every answer that is not a plain list of this year's holidays counts as no answer.
    void unacceptableHolidayAnswers_data() {
        QTest::addColumn<QByteArray>("body");  // the "holidays" member; empty for a fault of its own
        QTest::addColumn<QByteArray>("fault");
        QTest::newRow("status 500") << QByteArray() << QByteArray(R"({"path":"/api/holidays","status":500})");
        QTest::newRow("not json") << QByteArray() << QByteArray(R"({"path":"/api/holidays","garbage":true})");
        QTest::newRow("no holidays member") << QByteArray(R"({"other":{}})") << QByteArray();
        QTest::newRow("name not a text") << QByteArray(R"({"holidays":{"2025-01-01":1}})") << QByteArray();
        // The first entry is good. One entry of another year is enough to refuse the whole answer.
        QTest::newRow("another year") << QByteArray(R"({"holidays":{"2025-01-01":"元日","2024-12-31":"x"}})") << QByteArray();
        QTest::newRow("not a day key") << QByteArray(R"({"holidays":{"2025-1-1":"元日"}})") << QByteArray();
        // The key has the right form, but February has no 30th, so checking the pattern alone is
        // not enough.
        QTest::newRow("no such date") << QByteArray(R"({"holidays":{"2025-02-30":"x"}})") << QByteArray();
        QTest::newRow("path in key") << QByteArray(R"({"holidays":{"../2025-01-01":"x"}})") << QByteArray();
        QTest::newRow("empty name") << QByteArray(R"({"holidays":{"2025-01-01":""}})") << QByteArray();
        QTest::newRow("name of 101") << QByteArray(R"({"holidays":{"2025-01-01":")" + QByteArray(101, 'a') + R"("}})")
                                     << QByteArray();
        QByteArray many = R"({"holidays":{)";
        for (int day = 1; day <= 61; ++day) {
            // Counts on from January 1st, so entry 61 is 2025-03-02. Every date is real and in the
            // right year, which leaves the number of entries as the reason for refusal.
            const QDate date = QDate(2025, 1, 1).addDays(day - 1);
            many += (day > 1 ? "," : "") + ("\"" + date.toString(Qt::ISODate).toLatin1() + "\":\"x\"");
        }
        QTest::newRow("61 entries") << many + "}}" << QByteArray();
    }
    void unacceptableHolidayAnswers() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, fault);
        // The server does have a valid holiday for the year, so an empty map comes from the answer
        // being refused.
        server.setHolidays(2025, QJsonObject{{"2025-01-01", "元日"}});
        if (fault.isEmpty()) {
            // A row without a fault of its own has its body wrapped into one with status 200, so
            // that the content alone decides.
            QJsonObject f{{"path", "/api/holidays"}, {"status", 200}, {"body", QString::fromUtf8(body)}};
            fault = QJsonDocument(f).toJson(QJsonDocument::Compact);
        }
        server.addFault(fault);
        QVERIFY(waitForTask(client().getHolidays(2025)).isEmpty());
    }

    void acceptableHolidayAnswerLimits() {
        QJsonObject sixty;
        for (int day = 0; day < 60; ++day) {
            // The character takes three bytes in UTF-8, so a name has 300 bytes but 100
            // characters. It is accepted, which shows that the limit of 100 counts characters.
            sixty.insert(QDate(2025, 1, 1).addDays(day).toString(Qt::ISODate), QString(100, QChar(u'祝')));
        }
        server.setHolidays(2025, sixty);
        QCOMPARE(waitForTask(client().getHolidays(2025)).size(), 60);
    }
};

QTEST_GUILESS_MAIN(TestApiService)
#include "test_api_service.moc"
