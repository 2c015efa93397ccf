// The loopback sync test server, driven through its launcher and a real HTTP client, so that
// the suites built on it can rely on the protocol, the fixtures and every fault switch.

#include "models/holiday_law.h"
#include "sync_test_server.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <memory>
#include <stdexcept>

#include <signal.h>

using Headers = QList<QPair<QByteArray, QByteArray>>;

namespace {

// Default headers of call(), so a request made without explicit headers works on notebook n1. The
// storedPages("n1") checks look at that same notebook, so the two names must stay equal.
const Headers kNotebook{{"X-DB-Name", "n1"}};

// What a GET answers for a date with nothing stored. It is compared byte for byte, so field order,
// spacing and the 1970 timestamp all count. Other dates are derived from it by replacing "01-03".
const QByteArray kEmptyPage0103 =
    R"({"date":"2024-01-03","notes":"","notesCategory":"private","timelineEntries":[],"todos":[],)"
    R"("updatedAt":"1970-01-01T00:00:00.000Z","holidayName":null})";

// What one exchange left behind. The status stays 0 when the connection ended before any HTTP
// status arrived, and the fault rows use that 0 to expect a network error instead.
struct Answer {
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    qint64 elapsedMs = 0;
    int reads = 0;  // how many pieces the body arrived in
};

// JSON written with single quotes. Paths ending in "/*" are kept out of raw string literals,
// which Qt's meta-object compiler would read as the start of a comment.
QByteArray quoted(const char* text)
{
    // Every single quote is replaced, so the text must not contain an apostrophe of its own.
    return QByteArray(text).replace('\'', '"');
}

// Text that does not parse, or is no JSON object, gives an empty object. The checks on its values
// then fail with a readable comparison.
QJsonObject object(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).object();
}

}  // namespace

// Each test drives one of two long-lived servers over HTTP: begin() sends, finish() waits and
// collects, and call() joins the two. Fixtures, faults and the log are set or read through the
// SyncTestServer methods, and init() clears the shared server so that no test depends on the one
// before.
class TestSyncTestServer : public QObject {
    Q_OBJECT

    SyncTestServer server;
    // Started with an access key. init() does not reset this one, so a test that uses it has to do
    // so itself.
    SyncTestServer keyed;
    QNetworkAccessManager nam;

    // Only starts the request; nothing is waited for. The reply must be handed to finish(), which
    // takes ownership. Kept apart from call() so that a test can leave one request pending while
    // it makes others.
    QNetworkReply* begin(const QString& base, const QByteArray& method, const QString& path,
                         const QByteArray& body, const Headers& headers)
    {
        QNetworkRequest request(QUrl(base + path));
        for (const auto& [name, value] : headers)
            request.setRawHeader(name, value);
        // No body on a GET: the server would not read one.
        return nam.sendCustomRequest(request, method, method == "GET" ? QByteArray() : body);
    }

    // Runs a local event loop until the reply ends, then copies out all that the tests compare.
    // The clock must have been started by the caller before sending, or the measured time would
    // miss part of a delay.
    Answer finish(QNetworkReply* reply, const QElapsedTimer& clock)
    {
        // Declared before the loop, so it is destroyed after it. The connections and the timer
        // below use the loop as context and are gone by the time the reply is deleted.
        std::unique_ptr<QNetworkReply> owner(reply);
        Answer answer;
        QEventLoop loop;
        // Counts deliveries, not bytes: data that arrives close together can be reported by a
        // single signal.
        QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&answer] { ++answer.reads; });
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Keeps a server that never answers from hanging the suite. After 15 seconds abort() makes
        // the reply finish, which quits the loop and leaves an error in the answer.
        QTimer::singleShot(15000, &loop, [reply] { reply->abort(); });
        // A reply that ended earlier, while another call ran its own loop, has already emitted
        // finished(). Entering the loop then would leave nothing to quit it.
        if (!reply->isFinished())
            loop.exec();
        // Without an HTTP answer the attribute is an invalid variant, and toInt() turns that into
        // 0.
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.body = reply->readAll();
        answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        answer.error = reply->error();
        answer.elapsedMs = clock.elapsed();
        return answer;
    }

    // One complete exchange, blocking until the answer is there. A null target means the server
    // without a key.
    Answer call(const QByteArray& method, const QString& path, const QByteArray& body = {},
                const Headers& headers = kNotebook, SyncTestServer* target = nullptr)
    {
        QElapsedTimer clock;
        clock.start();
        return finish(begin((target ? target : &server)->baseUrl(), method, path, body, headers), clock);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(server.start());
        QVERIFY(keyed.start(QStringLiteral("s3cret")));
        QVERIFY(server.port() != keyed.port());
        QCOMPARE(server.baseUrl(), QStringLiteral("http://127.0.0.1:%1").arg(server.port()));
    }

    // Qt Test runs this before every test function and again before every data row, so the log
    // counts and sequence numbers in the tests can start from nothing.
    void init()
    {
        server.reset();
    }

    // Compares raw bytes throughout, because a server that parsed a page and wrote it out again
    // could return equal JSON in a different form.
    void pagesAreKeptAsSentAndExportedInDateOrder()
    {
        // The keys are out of alphabetical order and the notes hold escaped quotes and non-ASCII
        // text. Passing this through a QJsonObject would already move "alpha" before "zeta".
        const QByteArray second = "{\"date\":\"2024-01-02\",\"notes\":\"日記 \\\"quoted\\\"\",\"zeta\":1,\"alpha\":[2]}";
        // The uneven spaces would be lost if the page were written out anew.
        const QByteArray first = R"({"date":"2024-01-01", "notes" : "spaced"})";
        const QByteArray elsewhere = R"({"date":"2024-01-01","notes":"other notebook"})";

        Answer a = call("GET", "/api/days/2024-01-03");
        QCOMPARE(a.status, 200);
        QCOMPARE(a.body, kEmptyPage0103);

        // The later date is stored first. An export in order of arrival would therefore put
        // 2024-01-02 ahead of 2024-01-01 and fail the comparison below.
        a = call("PUT", "/api/days/2024-01-02", second);
        QCOMPARE(a.status, 200);
        QCOMPARE(a.body, second);
        QCOMPARE(call("PUT", "/api/days/2024-01-01", first).status, 200);
        // Same date, other notebook: if pages were keyed by date alone, this would overwrite the
        // page just stored in n1.
        QCOMPARE(call("PUT", "/api/days/2024-01-01", elsewhere, {{"X-DB-Name", "n2"}}).status, 200);
        QCOMPARE(call("GET", "/api/days/2024-01-02").body, second);

        a = call("GET", "/api/export");
        QCOMPARE(a.status, 200);
        QCOMPARE(a.body, R"({"schemaVersion":1,"days":[)" + first + "," + second + "]}");
        QCOMPARE(call("GET", "/api/export", {}, {{"X-DB-Name", "n2"}}).body,
                 R"({"schemaVersion":1,"days":[)" + elsewhere + "]}");
        // A notebook that was never written to exports an empty list, not an error.
        QCOMPARE(call("GET", "/api/export", {}, {{"X-DB-Name", "n3"}}).body, R"({"schemaVersion":1,"days":[]})");

        // A later PUT replaces the page.
        QCOMPARE(call("PUT", "/api/days/2024-01-01", elsewhere).status, 200);
        QCOMPARE(server.storedPages("n1").value("2024-01-01").toObject().value("notes").toString(),
                 QStringLiteral("other notebook"));

        // The first call removes the page and the second finds none, yet both answer 204: deleting
        // is repeatable.
        QCOMPARE(call("DELETE", "/api/days/2024-01-02").status, 204);
        QCOMPARE(call("DELETE", "/api/days/2024-01-02").status, 204);
        // The deleted day reads like one never written. Only the date differs from the constant,
        // and "01-03" occurs in it just once.
        QCOMPARE(call("GET", "/api/days/2024-01-02").body, QByteArray(kEmptyPage0103).replace("01-03", "01-02"));
        // Deleting touched one date of one notebook: the other page of n1 and the page of n2 are
        // still there.
        QCOMPARE(server.storedPages("n1").keys(), QStringList{"2024-01-01"});
        QCOMPARE(server.storedPages("n2").keys(), QStringList{"2024-01-01"});
    }

    // One request per row with the status and error code it must get. Each row has a single thing
    // wrong with it, so the code shows which check refused it.
    void rejectsBadRequests_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("withDbName");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");

        const QString day = "/api/days/2024-01-02";
        QTest::newRow("day without X-DB-Name") << QByteArray("GET") << day << QByteArray() << false << 400 << "MISSING_DB_NAME";
        QTest::newRow("export without X-DB-Name") << QByteArray("GET") << "/api/export" << QByteArray() << false << 400 << "MISSING_DB_NAME";
        QTest::newRow("PUT of another date") << QByteArray("PUT") << day << QByteArray(R"({"date":"2024-01-03"})") << true << 400 << "BAD_REQUEST";
        QTest::newRow("PUT with a date that is no text") << QByteArray("PUT") << day << QByteArray(R"({"date":20240102})") << true << 400 << "BAD_REQUEST";
        QTest::newRow("PUT without a date") << QByteArray("PUT") << day << QByteArray(R"({"notes":"x"})") << true << 400 << "BAD_REQUEST";
        // The element would be a valid page, but the body itself has to be an object.
        QTest::newRow("PUT of a list") << QByteArray("PUT") << day << QByteArray(R"([{"date":"2024-01-02"}])") << true << 400 << "BAD_REQUEST";
        // The closing brace is left out.
        QTest::newRow("PUT of broken JSON") << QByteArray("PUT") << day << QByteArray(R"({"date":"2024-01-02")") << true << 400 << "BAD_REQUEST";
        // The byte 0xff cannot occur in UTF-8 at all, so the text is invalid although its JSON
        // structure is complete.
        QTest::newRow("PUT of invalid UTF-8") << QByteArray("PUT") << day << QByteArray("{\"date\":\"2024-01-02\",\"notes\":\"\xff\"}") << true << 400 << "BAD_REQUEST";
        QTest::newRow("bug report that is no object") << QByteArray("POST") << "/api/bug-report" << QByteArray("hello") << true << 400 << "BAD_REQUEST";
        // Sent without X-DB-Name as well, yet the expected complaint is about the year: this
        // endpoint does not ask for a notebook.
        QTest::newRow("holidays without a year") << QByteArray("GET") << "/api/holidays?year=twenty" << QByteArray() << false << 400 << "BAD_REQUEST";
        QTest::newRow("unknown endpoint") << QByteArray("GET") << "/api/nothing" << QByteArray() << true << 404 << "NOT_FOUND";
        // The extra slash means the path is no day path, so it counts as unknown (404) and not as
        // a day with a bad date (400).
        QTest::newRow("day path with a slash") << QByteArray("GET") << "/api/days/2024/01" << QByteArray() << true << 404 << "NOT_FOUND";
        // The path is known and only the method is not, hence 405 instead of 404.
        QTest::newRow("wrong method") << QByteArray("POST") << day << QByteArray("{}") << true << 405 << "METHOD_NOT_ALLOWED";
    }

    void rejectsBadRequests()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(bool, withDbName);
        QFETCH(int, status);
        QFETCH(QString, code);

        const Answer a = call(method, path, body, withDbName ? kNotebook : Headers{});
        QCOMPARE(a.status, status);
        const QJsonObject error = object(a.body);
        QCOMPARE(error.value("error").toString(), code);
        QVERIFY(!error.value("message").toString().isEmpty());
        // Matters for the PUT rows: a refused page must leave no trace in the notebook.
        QVERIFY(server.storedPages("n1").isEmpty());
        // Rejected requests are logged like any other.
        QCOMPARE(server.requestLog().size(), 1);
    }

    void accessKey_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("key");  // null: no X-API-Key header
        QTest::addColumn<int>("status");

        QTest::newRow("health without key") << QByteArray("GET") << "/api/health" << QByteArray() << 401;
        // The real key without its last letter. A comparison that accepted a matching beginning
        // would let it through.
        QTest::newRow("health with wrong key") << QByteArray("GET") << "/api/health" << QByteArray("s3cre") << 401;
        // An empty array is not a null one, so this row does send the header, with nothing in it.
        QTest::newRow("health with empty key") << QByteArray("GET") << "/api/health" << QByteArray("") << 401;
        QTest::newRow("health with key") << QByteArray("GET") << "/api/health" << QByteArray("s3cret") << 200;
        QTest::newRow("day without key") << QByteArray("GET") << "/api/days/2024-01-02" << QByteArray() << 401;
        QTest::newRow("day with key") << QByteArray("GET") << "/api/days/2024-01-02" << QByteArray("s3cret") << 200;
        // Differs from the real key in case only.
        QTest::newRow("PUT with wrong key") << QByteArray("PUT") << "/api/days/2024-01-02" << QByteArray("S3CRET") << 401;
        QTest::newRow("bug report without key") << QByteArray("POST") << "/api/bug-report" << QByteArray() << 401;
        // Expects 401 and not 404: without the key a client does not learn whether a path exists.
        QTest::newRow("unknown path without key") << QByteArray("GET") << "/api/nothing" << QByteArray() << 401;
        QTest::newRow("holidays need no key") << QByteArray("GET") << "/api/holidays?year=2025" << QByteArray() << 200;
    }

    void accessKey()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, key);
        QFETCH(int, status);

        // Needed for every row, since a row that is answered with 200 may leave state behind and
        // init() clears only the other server.
        keyed.reset();
        Headers headers = kNotebook;
        if (!key.isNull())
            headers.append({"X-API-Key", key});
        // The body is a valid page for the PUT row's date, so the key is the only reason left to
        // refuse it. begin() drops it for the GET rows.
        const Answer a = call(method, path, R"({"date":"2024-01-02"})", headers, &keyed);
        QCOMPARE(a.status, status);
        if (status == 401)
            QCOMPARE(a.body, QByteArray(R"({"error":"UNAUTHORIZED","message":"Invalid API key"})"));
        QVERIFY(keyed.storedPages("n1").isEmpty() || status == 200);
    }

    // Two sources are told apart: a table set for a year wins for that year, and every year
    // without one gets the result of holidaysByLaw().
    void holidaysComeFromTheTableTestsSet()
    {
        // Without an answer set for the year: the application's holiday law.
        const auto lawOf = [](int year) {
            // Builds the expected answer in the shape the endpoint uses, an object of date keys
            // and names under "holidays".
            QJsonObject holidays;
            for (const auto& [key, name] : holidaysByLaw(year)) holidays.insert(key, name);
            return QJsonObject{{"holidays", holidays}};
        };
        const auto answerOf = [&](const char* query) {
            return QJsonDocument::fromJson(call("GET", QString::fromLatin1(query), {}, {}).body).object();
        };
        QCOMPARE(answerOf("/api/holidays?year=2025"), lawOf(2025));
        // Comparing with lawOf() alone would still pass if holidaysByLaw() were wrong. This date
        // is written out, so it does not depend on that function.
        QCOMPARE(answerOf("/api/holidays?year=2021").value("holidays").toObject().value("2021-07-22"),
                 QJsonValue(QStringLiteral("海の日")));
        QCOMPARE(answerOf("/api/holidays?year=1900"), lawOf(1900));
        // The number does not fit a 32-bit int. The request is still answered, with the holidays
        // of year 0.
        QCOMPARE(answerOf("/api/holidays?year=99999999999"), lawOf(0));
        // Only two days are set for 2025, so this answer cannot be mistaken for the full list by
        // law.
        server.setHolidays(2025, {{"2025-01-01", "元日"}, {"2025-01-13", "成人の日"}});
        server.setHolidays(2026, {{"2026-01-01", "元日"}});
        const Answer a = call("GET", "/api/holidays?year=2025", {}, {{"Accept", "application/json"}});
        QCOMPARE(a.status, 200);
        QCOMPARE(a.body, QByteArray(R"({"holidays":{"2025-01-01":"元日","2025-01-13":"成人の日"}})"));
        // Setting 2025 and 2026 must not change a year that has no table of its own.
        QCOMPARE(answerOf("/api/holidays?year=2024"), lawOf(2024));
    }

    void requestLogRecordsEveryApiRequest()
    {
        // Non-ASCII text, so that the comparison with the logged body also shows that UTF-8
        // survives the way through the log.
        const QByteArray report = R"({"message":"落ちました","appVersion":"3.0.1"})";
        Answer a = call("POST", "/api/bug-report", report, {{"X-DB-Name", "n1"}, {"X-App-Version", "3.0.1"}});
        QCOMPARE(a.status, 200);
        QCOMPARE(object(a.body), QJsonObject({{"ok", true}}));
        // The log splits this at the question mark. The query is kept as sent, so "%20" must not
        // come back as a space.
        QCOMPARE(call("GET", "/api/days/2024-01-02?x=1&y=%20z").status, 200);
        server.storedPages("n1");  // admin calls are not logged

        QList<QJsonObject> log = server.requestLog();
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[0].value("seq").toInt(), 1);
        QCOMPARE(log[0].value("method").toString(), QStringLiteral("POST"));
        QCOMPARE(log[0].value("path").toString(), QStringLiteral("/api/bug-report"));
        QCOMPARE(log[0].value("body").toString().toUtf8(), report);
        const QJsonObject headers = log[0].value("headers").toObject();
        QCOMPARE(headers.value("X-DB-Name").toString(), QStringLiteral("n1"));
        QCOMPARE(headers.value("X-App-Version").toString(), QStringLiteral("3.0.1"));
        // The client sent no such header, and the log is to show the headers of the request, not
        // details of the connection.
        QVERIFY(!headers.contains("REMOTE_ADDR"));
        QCOMPARE(log[1].value("seq").toInt(), 2);
        QCOMPARE(log[1].value("path").toString(), QStringLiteral("/api/days/2024-01-02"));
        QCOMPARE(log[1].value("query").toString(), QStringLiteral("x=1&y=%20z"));
        QCOMPARE(log[1].value("body").toString(), QString());

        server.clearLog();
        QVERIFY(server.requestLog().isEmpty());
        call("GET", "/api/health");
        log = server.requestLog();
        QCOMPARE(log.size(), 1);
        // Clearing the log also restarts the numbering: this is the third API request of the test,
        // yet its number is 1.
        QCOMPARE(log[0].value("seq").toInt(), 1);
    }

    void fixturePagesAndReset()
    {
        // The later date comes first. QJsonObject sorts its keys by itself, so keys() below proves
        // nothing about order; the export check does.
        server.loadPages("n1", R"([{"date":"2024-03-01","notes":"b"},{"date":"2024-02-01","notes":"a"}])");
        const QJsonObject pages = server.storedPages("n1");
        QCOMPARE(pages.keys(), (QStringList{"2024-02-01", "2024-03-01"}));
        QCOMPARE(pages.value("2024-03-01").toObject().value("notes").toString(), QStringLiteral("b"));
        const QJsonArray days = object(call("GET", "/api/export").body).value("days").toArray();
        QCOMPARE(days.size(), 2);
        QCOMPARE(days[0].toObject().value("date").toString(), QStringLiteral("2024-02-01"));
        QCOMPARE(object(call("GET", "/api/days/2024-02-01").body).value("notes").toString(), QStringLiteral("a"));

        // A list with one bad page stores nothing, and the launcher reports the refusal.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 server.loadPages("n2", R"([{"date":"2024-01-01"},{"notes":"no date"}])"));
        QVERIFY(server.storedPages("n2").isEmpty());

        server.addFault(R"({"status":500})");
        // The law's 2025 list has 2025-01-13 and this table does not, so finding that date after
        // reset() shows the table is gone.
        server.setHolidays(2025, {{"2025-01-01", "元日"}});
        server.reset();
        QVERIFY(server.storedPages("n1").isEmpty());
        QVERIFY(server.requestLog().isEmpty());
        QVERIFY(call("GET", "/api/holidays?year=2025").body.contains("2025-01-13"));  // the law again
        QCOMPARE(call("GET", "/api/health").status, 200);
    }

    // Each row installs one fault, sends one request and describes the answer. Columns that do not
    // apply are switched off with a null array, a zero or false.
    void faults_data()
    {
        QTest::addColumn<QByteArray>("fault");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");  // null: not compared
        QTest::addColumn<QByteArray>("contentType");  // prefix; null: not compared
        QTest::addColumn<QNetworkReply::NetworkError>("error");  // compared when no status is expected
        QTest::addColumn<int>("minElapsedMs");
        QTest::addColumn<bool>("inPieces");

        // Null, which skips a comparison. QByteArray("") is not null and demands an empty body, so
        // the two must not be swapped.
        const QByteArray none;
        const auto ok = QNetworkReply::NoError;
        const auto any = QNetworkReply::NoError;  // HTTP answers: the status is what counts
        const QByteArray okBody = R"({"status":"ok"})";
        QTest::newRow("status with text body")
            << QByteArray(R"({"method":"GET","path":"/api/days/2024-01-03","status":500,"body":"boom"})")
            << QByteArray("GET") << "/api/days/2024-01-03" << 500 << QByteArray("boom") << QByteArray("text/plain")
            << any << 0 << false;
        // With no body given the server builds one itself, and its error code follows the status:
        // 426 becomes UPDATE_REQUIRED.
        QTest::newRow("status alone gives an error object")
            << QByteArray(R"({"path":"/api/export","status":426})") << QByteArray("GET") << "/api/export" << 426
            << QByteArray(R"x({"error":"UPDATE_REQUIRED","message":"Injected fault (HTTP 426)"})x")
            << QByteArray("application/json") << any << 0 << false;
        QTest::newRow("JSON body with chosen content type")
            << QByteArray("{\"path\":\"/api/health\",\"status\":400,\"body\":\"{\\\"error\\\":\\\"UPDATE_REQUIRED\\\"}\",\"contentType\":\"text/x-odd\"}")
            << QByteArray("GET") << "/api/health" << 400 << QByteArray(R"({"error":"UPDATE_REQUIRED"})")
            << QByteArray("text/x-odd") << any << 0 << false;
        // The body is empty but present, and that is enough to replace the normal answer. The
        // status then defaults to 200.
        QTest::newRow("body alone answers 200")
            << QByteArray(R"({"method":"PUT","path":"/api/days/2024-01-03","body":""})") << QByteArray("PUT")
            << "/api/days/2024-01-03" << 200 << QByteArray("") << none << ok << 0 << false;
        QTest::newRow("path prefix")
            << quoted("{'path':'/api/days/*','status':503}") << QByteArray("GET") << "/api/days/2031-12-31"
            << 503 << none << none << any << 0 << false;
        QTest::newRow("any method, any path, lower-case method")
            << QByteArray(R"({"method":"*","path":"*","status":418})") << QByteArray("DELETE")
            << "/api/days/2024-01-03" << 418 << none << none << any << 0 << false;
        QTest::newRow("other method is served normally")
            << quoted("{'method':'put','path':'/api/days/*','status':500}") << QByteArray("GET")
            << "/api/days/2024-01-03" << 200 << kEmptyPage0103 << QByteArray("application/json") << ok << 0 << false;
        QTest::newRow("other path is served normally")
            << QByteArray(R"({"path":"/api/days/2024-01-02","status":500})") << QByteArray("GET")
            << "/api/days/2024-01-03" << 200 << kEmptyPage0103 << none << ok << 0 << false;
        QTest::newRow("garbage")
            << quoted("{'path':'/api/days/*','garbage':true}") << QByteArray("GET") << "/api/days/2024-01-03"
            << 200 << none << none << ok << 0 << false;
        // No "times" here, so the fault stays in force and a repeated attempt by the client would
        // be closed too.
        QTest::newRow("close without answer")
            << QByteArray(R"({"path":"/api/health","close":true})") << QByteArray("GET") << "/api/health" << 0
            << QByteArray("") << none << QNetworkReply::RemoteHostClosedError << 0 << false;
        // The fault is used up by one request. If the client sent the PUT again, it would be
        // served normally and give a status, so the expected 0 also requires that there is no
        // second attempt.
        QTest::newRow("close a PUT")
            << quoted("{'method':'PUT','path':'/api/days/*','close':true,'times':1}") << QByteArray("PUT")
            << "/api/days/2024-01-03" << 0 << QByteArray("") << none << QNetworkReply::RemoteHostClosedError << 0
            << false;
        QTest::newRow("delay, then the normal answer")
            << QByteArray(R"({"path":"/api/health","delayMs":300})") << QByteArray("GET") << "/api/health" << 200
            << okBody << none << ok << 300 << false;
        QTest::newRow("delay, then a fault answer")
            << QByteArray(R"({"path":"/api/health","delayMs":200,"status":500})") << QByteArray("GET")
            << "/api/health" << 500 << none << none << any << 200 << false;
        // The body is 15 bytes long and goes out byte by byte, which leaves 14 pauses of 20 ms: at
        // least 280 ms.
        QTest::newRow("trickled normal answer")
            << QByteArray(R"({"path":"/api/health","trickleMs":20})") << QByteArray("GET") << "/api/health" << 200
            << okBody << QByteArray("application/json") << ok << 14 * 20 << true;
        // Also 15 bytes, so the same 280 ms hold. The given body takes the place of the generated
        // garbage.
        QTest::newRow("trickled garbage")
            << QByteArray(R"({"path":"/api/health","garbage":true,"body":"not json at all","trickleMs":20})")
            << QByteArray("GET") << "/api/health" << 200 << QByteArray("not json at all") << QByteArray("text/html")
            << ok << 14 * 20 << true;
    }

    void faults()
    {
        QFETCH(QByteArray, fault);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QNetworkReply::NetworkError, error);
        QFETCH(int, minElapsedMs);
        QFETCH(bool, inPieces);

        server.addFault(fault);
        // The date matches the path of the PUT rows. If the fault failed to step in, the page
        // would be stored and the check at the end would notice.
        const Answer a = call(method, path, R"({"date":"2024-01-03"})");
        QCOMPARE(a.status, status);
        if (status == 0)
            QCOMPARE(a.error, error);
        if (!body.isNull())
            QCOMPARE(a.body, body);
        if (!contentType.isNull())
            QVERIFY2(a.contentType.startsWith(contentType), a.contentType.constData());
        QVERIFY2(a.elapsedMs >= minElapsedMs, QByteArray::number(a.elapsedMs).constData());
        // More than one is all that can be asked: 15 single bytes need not produce 15 signals.
        if (inPieces)
            QVERIFY2(a.reads > 1, QByteArray::number(a.reads).constData());
        // Here the body is generated by the server, so only its nature is checked: not empty and
        // not JSON.
        if (QTest::currentDataTag() == QByteArray("garbage"))
            QVERIFY(QJsonDocument::fromJson(a.body).isNull() && !a.body.isEmpty());
        // A faulted request is logged but never handled: nothing is stored.
        QVERIFY(!server.requestLog().isEmpty());
        if (method == "PUT")
            QVERIFY(server.storedPages("n1").isEmpty());
    }

    // Both faults match the same path and the older one goes first. Its count of 2 covers calls
    // one and two with 500; the next has no count, so calls three and four both get 503 until the
    // faults are cleared.
    void faultsApplyInOrderAndForTheirCount()
    {
        server.addFault(R"({"path":"/api/health","status":500,"times":2})");
        server.addFault(R"({"path":"/api/health","status":503})");
        QCOMPARE(call("GET", "/api/health").status, 500);
        QCOMPARE(call("GET", "/api/health").status, 500);
        QCOMPARE(call("GET", "/api/health").status, 503);
        QCOMPARE(call("GET", "/api/health").status, 503);
        server.clearFaults();
        QCOMPARE(call("GET", "/api/health").status, 200);
    }

    void rejectsMalformedFaults()
    {
        // Covers wrong types, values out of range, an unknown key, a list in place of an object
        // and text that is no JSON. Refusing the misspelt key matters to other suites: a typo
        // would otherwise leave a fault that does nothing.
        const QByteArray bad[] = {
            R"({"status":"500"})", R"({"status":99})", R"({"times":0})", R"({"delayMs":-1})",
            R"({"garbage":1})", R"({"statsu":500})", R"([{"status":500}])", "not json",
        };
        for (const QByteArray& fault : bad)
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, server.addFault(fault));
        // No status fault from the refused list may have been installed.
        QCOMPARE(call("GET", "/api/health").status, 200);
    }

    void delayedRequestDoesNotHoldUpOthers()
    {
        server.addFault(quoted("{'path':'/api/days/*','delayMs':2500}"));
        QElapsedTimer clock;
        clock.start();
        // begin() and not call(), which would block until the delayed answer had arrived.
        QNetworkReply* slow = begin(server.baseUrl(), "GET", "/api/days/2024-01-03", {}, kNotebook);
        // The admin endpoints and other API requests answer while the slow one waits.
        QTRY_COMPARE(server.requestLog().size(), 1);
        QCOMPARE(call("GET", "/api/health").status, 200);
        // Holds only while the steps above take less than the 2500 ms delay, so shortening that
        // delay makes the test depend on timing.
        QVERIFY(!slow->isFinished());
        const Answer a = finish(slow, clock);
        QCOMPARE(a.status, 200);
        QCOMPARE(a.body, kEmptyPage0103);
    }

    void fileDatabaseOutlivesTheServer()
    {
        // Declared before the server object, so the folder is removed only after that object is
        // destroyed.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath("server.sqlite");
        const QByteArray page = R"({"date":"2024-05-06","notes":"kept"})";
        SyncTestServer own;
        QVERIFY(own.start({}, file));
        QCOMPARE(call("PUT", "/api/days/2024-05-06", page, kNotebook, &own).status, 200);
        own.stop();
        QVERIFY(!own.isRunning());
        // Same file, new process: the page can only come from the database on disk, and it must
        // match byte for byte.
        QVERIFY(own.start({}, file));
        QCOMPARE(call("GET", "/api/days/2024-05-06", {}, kNotebook, &own).body, page);
    }

    void processEnds_data()
    {
        QTest::addColumn<int>("how");  // 0: standard input closed, else the signal sent
        QTest::newRow("end of standard input") << 0;
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    // Starts the program directly, without the launcher, because its output and its exit code are
    // what is tested.
    void processEnds()
    {
        QFETCH(int, how);
        QProcess process;
        // Port 0 lets the system choose a free port. The printed line must name the real one, so
        // the pattern below refuses a leading zero.
        process.start(VARNEL_SYNC_SERVER, {"--port", "0"});
        QVERIFY(process.waitForStarted(5000));
        // Output may arrive in parts, so this waits in short steps until a whole line is there,
        // for 10 seconds at most.
        const QDeadlineTimer deadline(10000);
        while (!process.canReadLine() && !deadline.hasExpired())
            process.waitForReadyRead(100);
        const QByteArray line = process.readLine();
        QVERIFY2(QRegularExpression("^LISTENING [1-9][0-9]*\n$").match(QString::fromLatin1(line)).hasMatch(),
                 line.constData());
        if (how == 0)
            process.closeWriteChannel();
        else
            ::kill(pid_t(process.processId()), how);
        QVERIFY(process.waitForFinished(5000));
        // A process killed by the default action of a signal would be reported as a crash. A
        // normal exit with code 0 shows that the signal was handled.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(process.readAll(), QByteArray());  // the port line is all it prints
    }

    void badCommandLineFails()
    {
        QProcess process;
        // The highest TCP port is 65535, so this must fail as a usage error with code 2 and print
        // no port line that a launcher could wait for.
        process.start(VARNEL_SYNC_SERVER, {"--port", "70000"});
        QVERIFY(process.waitForFinished(5000));
        QCOMPARE(process.exitCode(), 2);
        QVERIFY(process.readAllStandardOutput().isEmpty());
        QTemporaryDir dir;
        SyncTestServer unusable;
        // The folders in this path do not exist, so no database can be created there. start() has
        // to report that by returning false and leave no process running.
        QVERIFY(!unusable.start({}, dir.filePath("missing/folder/server.sqlite")));
        QVERIFY(!unusable.isRunning());
    }
};

// Needs an event loop and networking but no display, so no GUI application object is created.
QTEST_GUILESS_MAIN(TestSyncTestServer)
#include "test_sync_test_server.moc"
