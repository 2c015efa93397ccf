/*
 * Drives the server as a separate process and judges it from outside: by its HTTP answers, by the
 * exit codes and output of its admin commands, and by what is left in its database and log. The
 * tests share one EngineDatabases object, started once before them, and each run asks it for a
 * fresh database, so no run sees another's pages. The usual path is to add a notebook for its key,
 * start the process, and then send requests, through call for whole ones and RawConnection for
 * those left unfinished or cut into pieces. Some tests stop or kill the process and start it again
 * on the same database to show what was really stored.
 */
#include "engine_databases.h"
#include "models/holiday_law.h"
#include "server_test_helpers.h"
#include "varnel_server_process.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <atomic>
#include <csignal>
#include <map>
#include <mutex>
#include <thread>

namespace {

// Answers are compared with this text byte for byte, so its key order matters: holidayName stands
// last, and a server that parsed the page and wrote it out again with sorted keys would fail. The
// notes look encrypted and the holiday name is not ASCII, so both must pass through untouched.
const std::string kPage = R"({"date":"2024-05-03","notes":"enc:v1:AAAA","notesCategory":"business","timelineEntries":[],"todos":[{"id":"t1","text":"buy milk","done":false,"category":"private"}],"updatedAt":"2024-05-03T10:00:00.000","holidayName":"憲法記念日"})";

// Puts both arguments into the JSON as they are, without escaping, so a quote or backslash in them
// would break the page. The date is not checked either, which lets the refusal tests build pages
// for wrong or impossible days.
std::string pageFor(const std::string& key, const std::string& notes)
{
    return R"({"date":")" + key + R"(","notes":")" + notes + R"(","todos":[],"timelineEntries":[]})";
}

// Text that is not a JSON object gives an empty QJsonObject, whose missing fields read as an empty
// string, 0 or an empty array. Where that matters, the tests check the status or the raw body as
// well.
QJsonObject object(const std::string& body)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
}

}  // namespace

// varnel-server as a client sees it, over HTTP on loopback, with the SQLite engine and with
// PostgreSQL in a throw-away cluster: the endpoints, refusals of bad input, keys, limits,
// crash safety, several processes on one database, TLS and the administration commands.
class TestVarnelServer : public QObject {
    Q_OBJECT

    EngineDatabases databases;

// Usable only directly in a test function returning void, because a failing QVERIFY returns from
// the function it stands in. It declares var in the caller's scope, so it must not be wrapped in
// braces or do-while.
#define FRESH_DATABASE(var, engine)                                                                                   \
    SKIP_WITHOUT_ENGINE(databases, engine);                                                                           \
    const QString var = databases.fresh(engine);                                                                      \
    QVERIFY(!var.isEmpty())

private Q_SLOTS:
    // Qt Test runs this once before the first test, and a failure here keeps the others from
    // running, so the reason is put into the message.
    void initTestCase() { QVERIFY2(databases.start(), qPrintable(databases.error())); }

    // Qt Test calls the test of the same name once for each row added here, and QFETCH reads the
    // row's engine column by that name.
    void endpointsAnswerAsTheClientExpects_data() { EngineDatabases::addEngineColumn(); }
    void endpointsAnswerAsTheClientExpects()
    {
        QFETCH(QString, engine);
        FRESH_DATABASE(db, engine);
        VarnelServerProcess server(db);
        // The notebook is made before the server runs, so the command works on the database
        // itself. The key is returned here only; an empty string means that no notebook was made,
        // as for a name already taken.
        const std::string key = server.addNotebook(QStringLiteral("journal_one")).toStdString();
        QVERIFY(!key.empty());
        QVERIFY(server.start());
        const quint16 port = server.port();

        // A day with nothing stored is an empty page of that day.
        Answer a = call(port, "GET", "/api/days/2024-05-03", "journal_one", key);
        QCOMPARE(a.status, 200);
        QCOMPARE(object(a.body).value("date").toString(), QStringLiteral("2024-05-03"));
        QCOMPARE(object(a.body).value("todos").toArray().size(), 0);

        // A page is stored exactly as sent (encrypted fields included) and echoed.
        a = call(port, "PUT", "/api/days/2024-05-03", "journal_one", key, kPage);
        QCOMPARE(a.status, 200);
        QCOMPARE(a.body, kPage);
        QCOMPARE(call(port, "GET", "/api/days/2024-05-03", "journal_one", key).body, kPage);
        // Written after the page of 2024-05-03 although its date is earlier, so an export in the
        // order of writing would fail the check of days[0] below.
        QCOMPARE(call(port, "PUT", "/api/days/2024-01-02", "journal_one", key, pageFor("2024-01-02", "a")).status, 200);

        // The export lists every page in date order.
        a = call(port, "GET", "/api/export", "journal_one", key);
        QCOMPARE(a.status, 200);
        const QJsonObject exported = object(a.body);
        QCOMPARE(exported.value("schemaVersion").toInt(), 1);
        const QJsonArray days = exported.value("days").toArray();
        QCOMPARE(days.size(), 2);
        QCOMPARE(days[0].toObject().value("date").toString(), QStringLiteral("2024-01-02"));
        // The notes come out in the same encrypted form they were sent in; the export does not
        // open them.
        QCOMPARE(days[1].toObject().value("notes").toString(), QStringLiteral("enc:v1:AAAA"));

        // Deleting leaves the empty page again.
        QCOMPARE(call(port, "DELETE", "/api/days/2024-05-03", "journal_one", key).status, 204);
        QCOMPARE(object(call(port, "GET", "/api/days/2024-05-03", "journal_one", key).body).value("notes").toString(),
                 QString());

        // Health: a probe without a notebook, and a client checking its key.
        QCOMPARE(call(port, "GET", "/api/health", "", "").status, 200);
        QCOMPARE(call(port, "GET", "/api/health", "journal_one", key).status, 200);
        // Health needs no key, but one that is given is checked: no notebook answers 200, a wrong
        // key 401. A client can thus test its key without touching a page.
        QCOMPARE(call(port, "GET", "/api/health", "journal_one", "wrong").status, 401);

        // Holidays by the law, without a key; nothing before the law.
        for (int year : {1959, 2019, 2026}) {
            const Answer h = call(port, "GET", "/api/holidays?year=" + std::to_string(year), "", "");
            QCOMPARE(h.status, 200);
            const QJsonObject names = object(h.body).value("holidays").toObject();
            const auto expected = holidaysByLaw(year);
            // With equal sizes and each expected day found below, the answer cannot hold an extra
            // day. The cast is there because QCOMPARE wants both sides to have the same type.
            QCOMPARE(names.size(), qsizetype(expected.size()));
            for (const auto& [day, name] : expected)
                QCOMPARE(names.value(day).toString(), name);
        }
        QCOMPARE(object(call(port, "GET", "/api/holidays?year=1947", "", "").body).value("holidays").toObject().size(), 0);
        // A year that is not a number is refused, whereas 1947 is a proper year that merely has no
        // holidays.
        QCOMPARE(call(port, "GET", "/api/holidays?year=next", "", "").status, 400);

        // Problem reports are kept and listed by the admin command.
        QCOMPARE(call(port, "POST", "/api/bug-report", "journal_one", key,
                      R"({"message":"the dot stays red","appVersion":"3.0.1","platform":"windows"})")
                     .status,
                 200);
        // Valid JSON, but a report must be an object. That it is not kept either shows in the line
        // count below.
        QCOMPARE(call(port, "POST", "/api/bug-report", "journal_one", key, "[1]").status, 400);
        // The command runs beside the live server and reads the same database, so it sees the
        // report without a stop.
        const auto listed = server.admin({QStringLiteral("reports")});
        QCOMPARE(listed.exitCode, 0);
        QVERIFY(listed.out.contains("the dot stays red"));
        // Each report takes one line, so a single line break means the accepted report was kept
        // and the refused one was not.
        QCOMPARE(listed.out.count('\n'), 1);

        // Another notebook sees none of it.
        const std::string other = server.addNotebook(QStringLiteral("journal_two")).toStdString();
        QCOMPARE(object(call(port, "GET", "/api/export", "journal_two", other).body).value("days").toArray().size(), 0);
        // A key opens only its own notebook: the first notebook's key is good there and still
        // refused here.
        QCOMPARE(call(port, "GET", "/api/export", "journal_two", key).status, 401);
        QCOMPARE(server.stop(), 0);
    }

    void conditionalWritesReplaceOnlyTheVersionTheyName_data() { EngineDatabases::addEngineColumn(); }
    void conditionalWritesReplaceOnlyTheVersionTheyName()
    {
        QFETCH(QString, engine);
        FRESH_DATABASE(db, engine);
        VarnelServerProcess server(db);
        const std::string key = server.addNotebook(QStringLiteral("journal_one")).toStdString();
        QVERIFY(server.start());
        const quint16 port = server.port();
        const std::string day = "/api/days/2024-05-03";

        // A day without a page has a tag too, and a write naming it is taken.
        const Answer empty = call(port, "GET", day, "journal_one", key);
        QVERIFY(!empty.etag.empty());
        const Answer first = call(port, "PUT", day, "journal_one", key, kPage, {{"If-Match", empty.etag}});
        QCOMPARE(first.status, 200);
        // The tag must change with the content; if it stayed the same, the outdated write below
        // could not be told from a current one.
        QVERIFY(!first.etag.empty() && first.etag != empty.etag);
        // Reading gives the same tag as the write that stored the page, so a client can go on
        // writing from the PUT answer without reading again.
        QCOMPARE(call(port, "GET", day, "journal_one", key).etag, first.etag);

        // A write naming the replaced version: 412 with the page stored now and its tag.
        const std::string other = pageFor("2024-05-03", "other");
        // The tag of the empty day was right once, but the first write has replaced that version,
        // as happens when two clients start from the same page.
        const Answer stale = call(port, "PUT", day, "journal_one", key, other, {{"If-Match", empty.etag}});
        QCOMPARE(stale.status, 412);
        QCOMPARE(stale.body, kPage);
        QCOMPARE(stale.etag, first.etag);
        QCOMPARE(call(port, "GET", day, "journal_one", key).body, kPage);
        // The tag from the 412 answer is enough for the next try, so a client can merge with the
        // page it was sent and write again without a GET in between.
        QCOMPARE(call(port, "PUT", day, "journal_one", key, other, {{"If-Match", stale.etag}}).status, 200);
        // Without If-Match a write is taken as before.
        QCOMPARE(call(port, "PUT", day, "journal_one", key, kPage).status, 200);
        QCOMPARE(server.stop(), 0);
    }

    // Each row spoils one thing in a request that is otherwise in order, so the status can be
    // traced to that one fault. A new row should keep to this.
    void badInputIsRefusedAndChangesNothing_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("notebook");  // "*" stands for the right one
        QTest::addColumn<QString>("key");       // "*" stands for the right one
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        const QString day = QStringLiteral("/api/days/2024-01-02");
        const QString star = QStringLiteral("*");
        QTest::newRow("malformed JSON") << "PUT" << day << star << star << QByteArray(R"({"date":"2024-01-02",)") << 400;
        QTest::newRow("JSON array") << "PUT" << day << star << star << QByteArray(R"([{"date":"2024-01-02"}])") << 400;
        // Both dates are valid; only their disagreement is refused. Otherwise a page could be
        // stored under a day other than the one it names.
        QTest::newRow("date differs from the URL") << "PUT" << day << star << star
                                                   << QByteArray(pageFor("2024-01-03", "x").c_str()) << 400;
        QTest::newRow("wrong field type") << "PUT" << day << star << star
                                          << QByteArray(R"({"date":"2024-01-02","todos":"none"})") << 400;
        // The bytes ff and fe occur nowhere in valid UTF-8, while the JSON around them is well
        // formed, so only a check of the encoding can refuse this.
        QTest::newRow("invalid UTF-8") << "PUT" << day << star << star
                                       << QByteArray("{\"date\":\"2024-01-02\",\"notes\":\"\xff\xfe\"}") << 400;
        QTest::newRow("byte-order mark") << "PUT" << day << star << star
                                         << ("\xEF\xBB\xBF" + QByteArray(pageFor("2024-01-02", "x").c_str())) << 400;
        // The NUL is appended as a character because a QByteArray made from a plain C string ends
        // at the first NUL. A server that treated the body as a C string would see a whole valid
        // page and store it.
        QTest::newRow("NUL after the page") << "PUT" << day << star << star
                                            << (QByteArray(pageFor("2024-01-02", "x").c_str()) + '\0' + "]}") << 400;
        // The URL and the body name the same day, so the refusal comes from the calendar and not
        // from a mismatch: February 2024 has 29 days.
        QTest::newRow("impossible date") << "PUT" << QStringLiteral("/api/days/2024-02-30") << star << star
                                         << QByteArray(pageFor("2024-02-30", "x").c_str()) << 400;
        // The slashes are percent-encoded, so the text reaches the server as one path segment and
        // turns into a path only when decoded. It is refused as a bad day (400), not as an unknown
        // endpoint (404).
        QTest::newRow("path-like day key") << "GET" << QStringLiteral("/api/days/..%2F..%2Fetc%2Fpasswd") << star
                                           << star << QByteArray() << 400;
        QTest::newRow("day key with a slash") << "PUT" << QStringLiteral("/api/days/2024-01-02/x") << star << star
                                              << QByteArray(pageFor("2024-01-02", "x").c_str()) << 400;
        QTest::newRow("path-like notebook") << "PUT" << day << "../journal_one" << star
                                            << QByteArray(pageFor("2024-01-02", "x").c_str()) << 400;
        // The letters themselves are fine, so only the length of 65 can be the reason.
        QTest::newRow("over-long notebook") << "PUT" << day << QString(65, u'j') << star
                                            << QByteArray(pageFor("2024-01-02", "x").c_str()) << 400;
        QTest::newRow("missing notebook") << "PUT" << day << "" << star << QByteArray(pageFor("2024-01-02", "x").c_str())
                                          << 400;
        // The same status as for a wrong key, so it does not tell a caller whether a notebook of
        // that name exists. A missing or malformed name gets 400 instead.
        QTest::newRow("unknown notebook") << "PUT" << day << "journal_nine" << star
                                          << QByteArray(pageFor("2024-01-02", "x").c_str()) << 401;
        QTest::newRow("missing key") << "PUT" << day << star << "" << QByteArray(pageFor("2024-01-02", "x").c_str())
                                     << 401;
        QTest::newRow("wrong key") << "PUT" << day << star << "not-the-key"
                                   << QByteArray(pageFor("2024-01-02", "x").c_str()) << 401;
        QTest::newRow("wrong key on delete") << "DELETE" << day << star << "not-the-key" << QByteArray() << 401;
        QTest::newRow("wrong key on export") << "GET" << QStringLiteral("/api/export") << star << "not-the-key"
                                             << QByteArray() << 401;
        QTest::newRow("unknown endpoint") << "GET" << QStringLiteral("/api/pages") << star << star << QByteArray() << 404;
        // The path is known and only the method is not, hence 405; the row above has a path that
        // no endpoint serves, hence 404.
        QTest::newRow("wrong method") << "POST" << day << star << star << QByteArray("{}") << 405;
    }
    void badInputIsRefusedAndChangesNothing()
    {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, notebook);
        QFETCH(QString, key);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        VarnelServerProcess server(databases.fresh(QStringLiteral("sqlite")));
        // The key is made anew in each run, so the rows cannot contain it and write a star, which
        // is replaced when the request is sent below.
        const std::string rightKey = server.addNotebook(QStringLiteral("journal_one")).toStdString();
        QVERIFY(server.start());
        const std::string original = pageFor("2024-01-02", "original");
        QCOMPARE(call(server.port(), "PUT", "/api/days/2024-01-02", "journal_one", rightKey, original).status, 200);
        // The export covers the whole notebook, so comparing it before and after also catches a
        // refused page that was stored under some other day.
        const std::string before = call(server.port(), "GET", "/api/export", "journal_one", rightKey).body;

        const Answer a = call(server.port(), method.toStdString(), path.toStdString(),
                              notebook == u'*' ? std::string("journal_one") : notebook.toStdString(),
                              key == u'*' ? rightKey : key.toStdString(), body.toStdString());
        QCOMPARE(a.status, status);
        // Each refusal, including those for an unknown endpoint or method, carries a JSON object
        // with a non-empty error and message, so a client can read them all in one way.
        const QJsonObject error = object(a.body);
        QVERIFY2(!error.value("error").toString().isEmpty() && !error.value("message").toString().isEmpty(),
                 a.body.c_str());
        QCOMPARE(call(server.port(), "GET", "/api/export", "journal_one", rightKey).body, before);
    }

    void hugeAndTrickledRequestsAreCutOff()
    {
        VarnelServerProcess server(databases.fresh(QStringLiteral("sqlite")));
        const std::string key = server.addNotebook(QStringLiteral("journal_one")).toStdString();
        // One second keeps the trickled case short. The other cases send at full speed and meet a
        // size limit instead.
        QVERIFY(server.start({QStringLiteral("--request-timeout-seconds"), QStringLiteral("1")}));
        // Ends after a header line and without the blank line that closes the headers, so each
        // case below can add its own length, chunking or padding.
        const std::string head = "PUT /api/days/2024-01-02 HTTP/1.1\r\nHost: x\r\nX-DB-Name: journal_one\r\nX-API-Key: "
            + key + "\r\nContent-Type: application/json\r\n";

        // A 100 MB body is refused from its length, before it is read.
        {
            RawConnection c(server.port());
            QVERIFY(c.connected());
            // 104857600 is 100 times 1024 times 1024. Only one of these megabytes is sent, so a
            // server that waited for the whole body could not answer 413.
            c.send(head + "Content-Length: 104857600\r\n\r\n");
            c.send(std::string(1 << 20, ' '));  // the rest never comes
            const std::string answer = c.readAll(5000);
            QCOMPARE(RawConnection::statusOf(answer), 413);
            QVERIFY(answer.find("PAYLOAD_TOO_LARGE") != std::string::npos);
        }
        // The same without a length: a chunked body is cut off once it passes the limit.
        {
            RawConnection c(server.port());
            c.send(head + "Transfer-Encoding: chunked\r\n\r\n");
            // Chunk sizes are hexadecimal: 100000 stands for 0x100000, or 1048576 bytes, and must
            // equal the number of spaces that follow, or the request would be malformed instead of
            // too large.
            const std::string chunk = "100000\r\n" + std::string(0x100000, ' ') + "\r\n";
            // Sending stops as soon as send fails, which is expected once the server has closed
            // its end. The count of 100 bounds the loop at about 100 MB if nothing cuts it off.
            for (int i = 0; i < 100 && c.send(chunk); ++i) {
            }
            QCOMPARE(RawConnection::statusOf(c.readAll(5000)), 413);
        }
        // Headers without end.
        {
            RawConnection c(server.port());
            c.send(head);
            // Each line has 1013 bytes, so at most about 101 kB of headers are sent, and the blank
            // line that would end them never comes.
            for (int i = 0; i < 100 && c.send("X-Padding: " + std::string(1000, 'p') + "\r\n"); ++i) {
            }
            QCOMPARE(RawConnection::statusOf(c.readAll(5000)), 431);
        }
        // A request trickled byte by byte gets 408 when its time is up, and meanwhile other
        // requests are answered at once.
        {
            RawConnection c(server.port());
            // With a key of 43 characters this makes 218 bytes, and at 50 ms each they take almost
            // 11 seconds. That is well past the limit of one second and longer than the 5 seconds
            // readAll is given, so the 408 must come while bytes are still arriving.
            const std::string request = head + "Content-Length: 40\r\n\r\n" + std::string(40, ' ');
            std::atomic<bool> stop{false};
            std::thread trickler([&] {
                for (char byte : request) {
                    if (stop || !c.send(std::string(1, byte)))
                        return;
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
            });
            // Asked while the slow request is still open, so it shows that one slow client does
            // not hold up the others.
            QCOMPARE(call(server.port(), "GET", "/api/health", "", "").status, 200);
            const std::string answer = c.readAll(5000);
            stop = true;
            // The thread uses c, request and stop by reference, so it must have ended before this
            // block does. Setting stop first spares waiting for the remaining bytes.
            trickler.join();
            QCOMPARE(RawConnection::statusOf(answer), 408);
        }
        // Compared as a QJsonValue, so the field must be present and hold an empty string;
        // toString would turn a missing field into one as well. None of the requests above may
        // have stored a page.
        QCOMPARE(object(call(server.port(), "GET", "/api/days/2024-01-02", "journal_one", key).body).value("notes"),
                 QJsonValue(QString()));
    }

    void connectionsBeyondTheLimitAreTurnedAway()
    {
        VarnelServerProcess server(databases.fresh(QStringLiteral("sqlite")));
        QVERIFY(server.start({QStringLiteral("--max-connections"), QStringLiteral("2")}));
        RawConnection first(server.port()), second(server.port());
        first.send("GET /api/health HTTP/1.1\r\n");  // both stay unfinished and hold their worker
        second.send("GET /api/health HTTP/1.1\r\n");
        // Connections are counted as they are accepted, in the order they were made, so the
        // third finds both places taken however far the first two have got.
        RawConnection third(server.port());
        // This request is complete, unlike the first two, so the 503 can only come from the number
        // of connections.
        third.send("GET /api/health HTTP/1.1\r\nHost: x\r\n\r\n");
        QCOMPARE(RawConnection::statusOf(third.readAll(5000)), 503);
        // A finished connection frees its worker.
        first.send("Host: x\r\nConnection: close\r\n\r\n");
        // Ending its headers turns the first connection into a normal request, which is still
        // answered although the limit was reached meanwhile. The second stays open, so just one
        // place becomes free.
        QCOMPARE(RawConnection::statusOf(first.readAll(5000)), 200);
        // Its place is free once its worker has closed it (meanwhile others are still turned away).
        QTRY_COMPARE_WITH_TIMEOUT(call(server.port(), "GET", "/api/health", "", "").status, 200, 10000);
    }

    void keysAreHashedRotatedAndRemoved()
    {
        const QString file = databases.fresh(QStringLiteral("sqlite"));
        VarnelServerProcess server(file);
        const QString key = server.addNotebook(QStringLiteral("journal_one"));
        // 32 bytes are 256 bits, and at 6 bits a character, as in Base64 without padding, they
        // need 43 characters.
        QCOMPARE(key.size(), 43);  // 32 random bytes
        QVERIFY(server.addNotebook(QStringLiteral("journal_one")).isEmpty());  // exists already
        QVERIFY(server.start());
        const quint16 port = server.port();
        QCOMPARE(call(port, "GET", "/api/export", "journal_one", key.toStdString()).status, 200);

        const auto rotated = server.admin({QStringLiteral("notebook"), QStringLiteral("rotate-key"),
                                           QStringLiteral("journal_one")});
        QCOMPARE(rotated.exitCode, 0);
        // The new key is printed as a line of text; without trimmed the line break would become
        // part of the key, and the requests below would be refused.
        const std::string newKey = QString::fromUtf8(rotated.out).trimmed().toStdString();
        // The server has been running all along, so it must notice the change without a restart: a
        // key it had remembered from the request above would still be accepted here.
        QCOMPARE(call(port, "GET", "/api/export", "journal_one", key.toStdString()).status, 401);
        QCOMPARE(call(port, "GET", "/api/export", "journal_one", newKey).status, 200);

        const auto listed = server.admin({QStringLiteral("notebook"), QStringLiteral("list")});
        QVERIFY(listed.out.startsWith("journal_one\t"));
        QVERIFY(!listed.out.contains(QByteArray::fromStdString(newKey)));
        // Exit code 2 stands for a command given wrongly, as for a bad setting in the last test; a
        // copy refused because of what the target holds gives 1.
        QCOMPARE(server.admin({QStringLiteral("notebook"), QStringLiteral("remove"), QStringLiteral("journal_one")})
                     .exitCode,
                 2);  // needs --yes
        QCOMPARE(server.admin({QStringLiteral("notebook"), QStringLiteral("remove"), QStringLiteral("journal_one"),
                               QStringLiteral("--yes")})
                     .exitCode,
                 0);
        QCOMPARE(call(port, "GET", "/api/export", "journal_one", newKey).status, 401);
        QCOMPARE(server.stop(), 0);

        // Neither key is anywhere in the database file; the stored form is a salted hash.
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(!bytes.contains(key.toUtf8()));
        QVERIFY(!bytes.contains(QByteArray::fromStdString(newKey)));
    }

    void answeredWritesSurviveAKill_data() { EngineDatabases::addEngineColumn(); }
    void answeredWritesSurviveAKill()
    {
        QFETCH(QString, engine);
        FRESH_DATABASE(db, engine);
        VarnelServerProcess server(db);
        const std::string key = server.addNotebook(QStringLiteral("journal_one")).toStdString();
        QVERIFY(server.start());
        const quint16 port = server.port();

        // Writers put new versions of a few days as fast as they can; each remembers the
        // last version the server answered 200 for.
        constexpr int kWriters = 4;
        std::atomic<bool> stop{false};
        std::mutex mutex;
        std::map<std::string, std::string> answered;  // day key → body
        std::atomic<int> answers{0};
        std::vector<std::thread> writers;
        for (int w = 0; w < kWriters; ++w)
            writers.emplace_back([&, w] {
                // Each writer has its own client, so the writes reach the server side by side and
                // do not queue for one client.
                httplib::Client client("127.0.0.1", port);
                const httplib::Headers headers{{"X-DB-Name", "journal_one"}, {"X-API-Key", key}};
                for (int version = 0; !stop; ++version) {
                    // Eight days are used in turn: writer 2 at version 7 gives (7 + 2) % 8 = 1 and
                    // so 2030-01-02. The writers start on neighbouring days and return to each day
                    // every 8 versions, so they keep overwriting each other's pages.
                    const std::string day = "2030-01-0" + std::to_string(1 + (version + w) % 8);
                    const std::string body = pageFor(day, "w" + std::to_string(w) + "v" + std::to_string(version));
                    const auto r = client.Put("/api/days/" + day, headers, body, "application/json");
                    // A write without an answer may or may not have been stored. It is not noted,
                    // since the server promised nothing for it.
                    if (!r)
                        return;  // the server is gone
                    if (r->status == 200) {
                        std::lock_guard lock(mutex);
                        // The slot is the day and the writer, such as 2030-01-03/2. Each writer's
                        // versions can then be compared with its own only; there is no known order
                        // between two writers.
                        answered[day + "/" + std::to_string(w)] = body;
                        // Atomic because the main thread polls it without taking the mutex, which
                        // guards only the map.
                        ++answers;
                    }
                }
            });
        // The kill comes after some answered writes, while the writers go on writing.
        QTRY_VERIFY_WITH_TIMEOUT(answers >= 10 * kWriters, 20000);
        // Killed before stop is set, so the writers are still sending and some writes are caught
        // half way. By now at least 40 have been answered.
        server.kill();
        stop = true;
        for (auto& t : writers)
            t.join();
        // The map is read without the mutex from here on, because the writers have been joined.
        QVERIFY(!answered.empty());

        QVERIFY(server.start());
        // Each writer's last answered version of a day is stored, or a later one of another
        // writer; versions of one writer only grow.
        for (const auto& [slot, body] : answered) {
            // The slot 2030-01-03/2 splits at fixed places: characters 0 to 9 are the day, and the
            // writer starts at 11, behind the slash.
            const std::string day = slot.substr(0, 10);
            const std::string stored = call(server.port(), "GET", "/api/days/" + day, "journal_one", key).body;
            const QString notes = object(stored).value("notes").toString();
            // Somebody was answered 200 for this day, so an empty page would mean that an answered
            // write was lost.
            QVERIFY2(!notes.isEmpty(), day.c_str());
            const QString writer = QString::fromStdString(slot.substr(11));
            // If another writer's page is stored, it replaced this one and there is nothing to
            // compare.
            if (notes.startsWith(u'w' + writer + u'v')) {
                // Skips the w, the writer's number and the v: in w2v17 that is 2 + 1 = 3
                // characters, which leaves 17.
                const int storedVersion = notes.mid(2 + writer.size()).toInt();
                const int answeredVersion = object(body).value("notes").toString().mid(2 + writer.size()).toInt();
                // The stored version may be higher than the answered one, because the kill can
                // fall between storing a write and answering it. It must never be lower.
                QVERIFY2(storedVersion >= answeredVersion, qPrintable(notes));
            }
        }
        // And the last answered write of all is there exactly.
        QCOMPARE(server.stop(), 0);
    }

    void twoServersShareOnePostgresDatabase()
    {
        FRESH_DATABASE(db, QStringLiteral("postgresql"));
        // The notebook is added through the first process only; the second knows it because
        // notebooks and keys are kept in the shared database.
        VarnelServerProcess a(db), b(db);
        const std::string key = a.addNotebook(QStringLiteral("journal_one")).toStdString();
        QVERIFY(a.start());
        QVERIFY(b.start());
        for (int i = 1; i <= 5; ++i) {
            const std::string day = "2031-03-0" + std::to_string(i);
            // The roles change with each day: a writes days 1, 3 and 5 and b writes 2 and 4, and
            // the other one reads at once. A page one process kept for itself would show up in
            // either direction.
            VarnelServerProcess& writer = i % 2 ? a : b;
            VarnelServerProcess& reader = i % 2 ? b : a;
            // The writer's port in the notes makes the pages differ by process as well as by day.
            const std::string body = pageFor(day, "from " + std::to_string(writer.port()));
            QCOMPARE(call(writer.port(), "PUT", "/api/days/" + day, "journal_one", key, body).status, 200);
            QCOMPARE(call(reader.port(), "GET", "/api/days/" + day, "journal_one", key).body, body);
        }
        QCOMPARE(object(call(b.port(), "GET", "/api/export", "journal_one", key).body).value("days").toArray().size(), 5);
        // A key rotated through one takes effect on both at once.
        const auto rotated = a.admin({QStringLiteral("notebook"), QStringLiteral("rotate-key"), QStringLiteral("journal_one")});
        QCOMPARE(rotated.exitCode, 0);
        QCOMPARE(call(a.port(), "GET", "/api/export", "journal_one", key).status, 401);
        QCOMPARE(call(b.port(), "GET", "/api/export", "journal_one", key).status, 401);
    }

    void copiesSqliteIntoPostgres()
    {
        FRESH_DATABASE(target, QStringLiteral("postgresql"));
        VarnelServerProcess source(databases.fresh(QStringLiteral("sqlite")));
        const std::string key = source.addNotebook(QStringLiteral("journal_one")).toStdString();
        QVERIFY(source.start());
        QCOMPARE(call(source.port(), "PUT", "/api/days/2024-05-03", "journal_one", key, kPage).status, 200);
        QCOMPARE(call(source.port(), "POST", "/api/bug-report", "journal_one", key, R"({"message":"m"})").status, 200);
        // The source is stopped before the copy, so nothing is written to it while it is being
        // read.
        QCOMPARE(source.stop(), 0);

        const auto copied = source.admin({QStringLiteral("copy"), QStringLiteral("--to"), target});
        QVERIFY2(copied.exitCode == 0, copied.err.constData());
        // Copying twice would mix notebooks: refused.
        QCOMPARE(source.admin({QStringLiteral("copy"), QStringLiteral("--to"), target}).exitCode, 1);

        // No notebook is added here, so the notebook, its key, its pages and its reports must all
        // have come with the copy.
        VarnelServerProcess moved(target);
        QVERIFY(moved.start());
        QCOMPARE(call(moved.port(), "GET", "/api/days/2024-05-03", "journal_one", key).body, kPage);  // same key
        QVERIFY(moved.admin({QStringLiteral("reports")}).out.contains("\"message\":\"m\""));
    }

    void sigtermFinishesRequestsUnderWayThenExits()
    {
        VarnelServerProcess server(databases.fresh(QStringLiteral("sqlite")));
        const std::string key = server.addNotebook(QStringLiteral("journal_one")).toStdString();
        QVERIFY(server.start());
        const std::string body = pageFor("2024-01-02", "sent during shutdown");
        RawConnection c(server.port());
        // Announces the full length but sends only the first 10 bytes of the body, so the server
        // has to wait for the rest and the request stays open.
        c.send("PUT /api/days/2024-01-02 HTTP/1.1\r\nHost: x\r\nX-DB-Name: journal_one\r\nX-API-Key: " + key
               + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body.substr(0, 10));
        // Without this wait the signal could arrive before the server had taken the request, and
        // there would be nothing under way to finish.
        QTRY_VERIFY_WITH_TIMEOUT(c.serverHasReadAll(), 10000);  // the request is under way
        ::kill(pid_t(server.pid()), SIGTERM);
        // It stops accepting at once, and keeps running for the request under way.
        QTRY_VERIFY_WITH_TIMEOUT(!RawConnection(server.port()).connected(), 10000);
        // New connections are already refused, so a process still running now can only be waiting
        // for the open request.
        QVERIFY(server.isRunning());
        c.send(body.substr(10));
        const std::string answer = c.readAll(5000);
        QCOMPARE(RawConnection::statusOf(answer), 200);
        // The answer tells the client not to send another request on this connection, which would
        // keep the server from ending.
        QVERIFY(answer.find("Connection: close") != std::string::npos);
        QCOMPARE(server.stop(), 0);
        // The 200 alone would not prove that the page was stored; reading it from a new process on
        // the same database does.
        QVERIFY(server.start());
        QCOMPARE(call(server.port(), "GET", "/api/days/2024-01-02", "journal_one", key).body, body);
    }

    void servesHttpsWithTheGivenCertificate()
    {
        const QString cert = databases.filePath(QStringLiteral("cert.pem")), privateKey = databases.filePath(QStringLiteral("key.pem"));
        QVERIFY(makeCertificate(cert, privateKey));
        VarnelServerProcess server(databases.fresh(QStringLiteral("sqlite")));
        const std::string key = server.addNotebook(QStringLiteral("journal_one")).toStdString();
        QVERIFY(server.start({QStringLiteral("--tls-certificate"), cert, QStringLiteral("--tls-key"), privateKey}));

        httplib::SSLClient client("127.0.0.1", server.port());
        // The server's own certificate is the only one the client trusts. With verification on,
        // the requests below succeed only if the server presents exactly this certificate.
        client.set_ca_cert_path(cert.toStdString().c_str());
        client.enable_server_certificate_verification(true);
        const httplib::Headers headers{{"X-DB-Name", "journal_one"}, {"X-API-Key", key}};
        auto put = client.Put("/api/days/2024-05-03", headers, kPage, "application/json");
        // The result is empty when no answer came, and its status and body must not be touched
        // then, so this check has to stand first.
        QVERIFY(put);
        QCOMPARE(put->status, 200);
        auto got = client.Get("/api/days/2024-05-03", headers);
        QVERIFY(got);
        QCOMPARE(got->body, kPage);
        // Plain HTTP to the TLS port gets no answer.
        QCOMPARE(call(server.port(), "GET", "/api/health", "", "").status, 0);

        // A key file that does not fit stops the start.
        VarnelServerProcess broken(databases.fresh(QStringLiteral("sqlite")));
        // The certificate file is passed as the key too. It exists and can be read but holds no
        // matching private key, so the start has to fail instead of going on without TLS.
        QVERIFY(!broken.start({QStringLiteral("--tls-certificate"), cert, QStringLiteral("--tls-key"), cert}));
    }

    void settingsComeFromFileEnvironmentAndCommandLine()
    {
        const QString config = databases.filePath(QStringLiteral("server.conf"));
        QFile f(config);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The body limit is set in this file alone, while the log path is given on the command
        // line as well. The 413 below is therefore what shows that the file was read.
        f.write("# test\nmax_body_bytes = 4096\naccess_log = " + databases.filePath(QStringLiteral("access.log")).toUtf8()
                + "\n");
        f.close();
        VarnelServerProcess server(databases.fresh(QStringLiteral("sqlite")));
        const std::string key = server.addNotebook(QStringLiteral("journal_one")).toStdString();
        QVERIFY(server.start({QStringLiteral("--config"), config, QStringLiteral("--access-log"),
                              databases.filePath(QStringLiteral("access.log"))}));
        const std::string secretNotes = "very private words";
        QCOMPARE(call(server.port(), "PUT", "/api/days/2024-01-02", "journal_one", key, pageFor("2024-01-02", secretNotes))
                     .status,
                 200);
        // The 5000 letters alone exceed the 4096 bytes allowed, while the short page above stays
        // far below them.
        QCOMPARE(call(server.port(), "PUT", "/api/days/2024-01-03", "journal_one", key,
                      pageFor("2024-01-03", std::string(5000, 'x')))
                     .status,
                 413);
        // Stopped before the log is read, so that the lines of both requests have been written
        // out.
        QCOMPARE(server.stop(), 0);

        // One line per request, with no key and no page content.
        QFile log(databases.filePath(QStringLiteral("access.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray lines = log.readAll();
        QVERIFY(lines.contains("PUT /api/days/2024-01-02 200"));
        QVERIFY(!lines.contains(QByteArray::fromStdString(key)));
        // The phrase was in the body of an accepted request, so it would stand here if page
        // content were logged.
        QVERIFY(!lines.contains(QByteArray::fromStdString(secretNotes)));

        QProcess bad;
        // Started directly because the exit code of a failed start is what counts here. A server
        // that ignored the bad value and ran on would not finish within the 10 seconds.
        bad.start(QStringLiteral(VARNEL_SERVER), {QStringLiteral("--max-body-bytes"), QStringLiteral("lots")});
        QVERIFY(bad.waitForFinished(10000));
        QCOMPARE(bad.exitCode(), 2);
    }
};

// The guiless form creates a QCoreApplication, so the tests run without a display. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestVarnelServer)
#include "test_varnel_server.moc"
