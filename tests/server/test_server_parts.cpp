/*
 * Runs Qt Test cases that call the server's classes and functions directly. Where HTTP matters, a
 * storage object is created first and an InProcessServer is put on top of it, so the test can look
 * into the same storage between requests. Most SQLite files live in a temporary directory that
 * goes away with the case. The upgrade case instead gets its databases from the shared
 * EngineDatabases member, which initTestCase has to start first.
 */
#include "api_handler.h"
#include "engine_databases.h"
#include "failure_limiter.h"
#include "guarded_server.h"
#include "key_hash.h"
#include "pg_storage.h"
#include "server_config.h"
#include "sqlite_storage.h"
#include "sync_protocol.h"

#include <QTemporaryDir>
#include <QTest>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>
#include <tuple>

namespace {

// Storage whose notebook is removed right after its key is looked up, as an administrator's
// "notebook remove" landing while a request is under way.
class RemovedWhileServing : public SqliteStorage {
public:
    using SqliteStorage::SqliteStorage;
    // The looked-up hash is returned although the notebook is gone by then, so the caller can
    // still match the key and meets the missing notebook only later. An unknown notebook gives no
    // hash and nothing is removed.
    std::optional<std::string> keyHash(const std::string& notebook) override
    {
        std::optional<std::string> hash = SqliteStorage::keyHash(notebook);
        if (hash && removeAfterLookup)
            removeNotebook(notebook);
        return hash;
    }
    bool removeAfterLookup = false;
};

// The API over a real socket in this process, on storage the test holds.
class InProcessServer {
public:
    // Binding happens before the thread starts, so port_ is known once the constructor returns.
    // The storage is passed on by reference and used from the server's threads, so it must outlive
    // this object.
    explicit InProcessServer(Storage& storage)
        : api_(storage, {})
    {
        api_.install(http_);
        port_ = http_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { http_.listen_after_bind(); });
    }
    // drain() has to come before join(), as the thread sits in listen_after_bind() until the
    // server stops. Destroying a thread that was not joined would end the process.
    ~InProcessServer()
    {
        http_.drain();
        thread_.join();
    }
    // Opens a new connection for each call and returns the HTTP status, or 0 when no answer came
    // at all. Any method other than GET and PUT is sent as POST, and a GET drops the body.
    int status(const char* method, const std::string& path, const std::string& notebook, const std::string& key,
               const std::string& body = {})
    {
        httplib::Client client("127.0.0.1", port_);
        const httplib::Headers headers{{"X-DB-Name", notebook}, {"X-API-Key", key}};
        const auto r = std::string(method) == "GET" ? client.Get(path, headers)
            : std::string(method) == "PUT"         ? client.Put(path, headers, body, "application/json")
                                                   : client.Post(path, headers, body, "application/json");
        return r ? r->status : 0;
    }

private:
    GuardedServer http_{GuardedServer::Limits{}};
    ApiHandler api_;
    int port_ = 0;
    std::thread thread_;
};

// The first schema of each engine, as servers of that version made it.
const std::string kSqliteV1 =
    "CREATE TABLE notebooks(name TEXT PRIMARY KEY, key_hash TEXT NOT NULL, created_at INTEGER NOT NULL);"
    "CREATE TABLE pages(notebook TEXT NOT NULL REFERENCES notebooks(name) ON DELETE CASCADE,"
    " day_key TEXT NOT NULL, body TEXT NOT NULL, updated_at INTEGER NOT NULL, PRIMARY KEY(notebook, day_key))"
    " WITHOUT ROWID;"
    "CREATE TABLE reports(id INTEGER PRIMARY KEY AUTOINCREMENT, notebook TEXT NOT NULL"
    " REFERENCES notebooks(name) ON DELETE CASCADE, received_at INTEGER NOT NULL, body TEXT NOT NULL);"
    "CREATE INDEX reports_by_notebook ON reports(notebook, id);";
const std::string kPgV1 =
    "CREATE TABLE schema_version(version integer NOT NULL);"
    "CREATE TABLE notebooks(name text PRIMARY KEY, key_hash text NOT NULL, created_at bigint NOT NULL);"
    "CREATE TABLE pages(notebook text NOT NULL REFERENCES notebooks(name) ON DELETE CASCADE,"
    " day_key text NOT NULL, body text NOT NULL, updated_at bigint NOT NULL, PRIMARY KEY(notebook, day_key));"
    "CREATE TABLE reports(id bigserial PRIMARY KEY, notebook text NOT NULL REFERENCES notebooks(name)"
    " ON DELETE CASCADE, received_at bigint NOT NULL, body text NOT NULL);"
    "CREATE INDEX reports_by_notebook ON reports(notebook, id);";

}  // namespace

// The server's pieces, mostly without a network: key hashes, the checks of day keys and
// notebook names, settings precedence, the schema version guard; and the API in this process
// where a test must step between a request's key check and its write.
class TestServerParts : public QObject {
    Q_OBJECT

    EngineDatabases databases;

private Q_SLOTS:
    void initTestCase() { QVERIFY2(databases.start(), qPrintable(databases.error())); }

    // The current form depends on key and server secret together, so the same key under another
    // secret neither matches nor hashes alike. The PBKDF2 form carries its own salt and iteration
    // count and matches whatever secret is passed.
    void keyHashesAreKeyedAndOlderOnesStillMatch()
    {
        const std::string key = key_hash::newKey();
        QCOMPARE(key.size(), size_t(43));
        QVERIFY(key.find_first_of("+/=") == std::string::npos);
        QVERIFY(key != key_hash::newKey());

        const std::string secret = key_hash::newSecret(), otherSecret = key_hash::newSecret();
        const std::string stored = key_hash::hash(key, secret);
        QVERIFY(QString::fromStdString(stored).startsWith("hmac-sha256$"));
        QVERIFY(key_hash::isCurrent(stored));
        QVERIFY(key_hash::matches(key, stored, secret));
        QVERIFY(!key_hash::matches(key, stored, otherSecret));  // keyed by the server's secret
        QVERIFY(key_hash::hash(key, otherSecret) != stored);
        QVERIFY(!key_hash::matches(key + "x", stored, secret));
        QVERIFY(!key_hash::matches("", stored, secret));
        QVERIFY(!stored.empty() && stored.find(key) == std::string::npos);

        // The form of older servers: salted PBKDF2, still accepted.
        const std::string a = key_hash::pbkdf2Hash(key, 10'000), b = key_hash::pbkdf2Hash(key, 10'000);
        QVERIFY(a != b);  // salted
        QVERIFY(QString::fromStdString(a).startsWith("pbkdf2-sha256$10000$"));
        QVERIFY(!key_hash::isCurrent(a));
        QVERIFY(key_hash::matches(key, a, secret));
        QVERIFY(key_hash::matches(key, b, otherSecret));
        QVERIFY(!key_hash::matches(key + "x", a, secret));
        // Damaged or foreign stored forms never match.
        for (std::string damaged : {stored, a}) {
            // (a character well inside the hash: the last ones also carry padding bits)
            damaged[damaged.size() - 10] = damaged[damaged.size() - 10] == 'A' ? 'B' : 'A';
            QVERIFY(!key_hash::matches(key, damaged, secret));
        }
        // A familiar prefix is not enough: an iteration count of zero, a missing hash part, the
        // bare key stored as it is and an empty string each count as no match.
        QVERIFY(!key_hash::matches(key, "pbkdf2-sha256$0$AAAA$AAAA", secret));
        QVERIFY(!key_hash::matches(key, "hmac-sha256$", secret));
        QVERIFY(!key_hash::matches(key, key, secret));
        QVERIFY(!key_hash::matches(key, "", secret));
    }

    // Times are passed in, so the case needs no waiting. Three failures at start use up the
    // allowance and the wait is 20 s; at 15 s there are 5 s left. The failure at 20 s spends the
    // one try regained, so at 21 s the wait is 19 s.
    void failedKeyChecksAreLimitedPerAddress()
    {
        FailureLimiter limiter(3);  // three in a row, then one every 20 s
        const auto start = FailureLimiter::Clock::now();
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(limiter.retryAfter("10.0.0.1", start), 0);
            limiter.failed("10.0.0.1", start);
        }
        QCOMPARE(limiter.retryAfter("10.0.0.1", start), 20);
        QCOMPARE(limiter.retryAfter("10.0.0.2", start), 0);  // other addresses are not held up
        QCOMPARE(limiter.retryAfter("10.0.0.1", start + std::chrono::seconds(15)), 5);
        QCOMPARE(limiter.retryAfter("10.0.0.1", start + std::chrono::seconds(20)), 0);
        limiter.failed("10.0.0.1", start + std::chrono::seconds(20));
        QCOMPARE(limiter.retryAfter("10.0.0.1", start + std::chrono::seconds(21)), 19);
        // A limit of zero switches the limiter off: even 100 failures bring no wait.
        FailureLimiter off(0);
        for (int i = 0; i < 100; ++i)
            off.failed("10.0.0.1", start);
        QCOMPARE(off.retryAfter("10.0.0.1", start), 0);
    }

    // Making the new hash needs the key itself, which the server sees only during a request, so
    // the replacement happens with a successful check. A failed check must leave the old hash as
    // it is.
    void keysOfOlderServersAreReplacedAtTheirNextSuccessfulCheck()
    {
        QTemporaryDir dir;
        SqliteStorage storage(dir.filePath("p.db").toStdString(), 2);
        const std::string key = key_hash::newKey();
        const std::string old = key_hash::pbkdf2Hash(key, 10'000);
        QVERIFY(storage.addNotebook("nb", old, 1));
        InProcessServer server(storage);
        QCOMPARE(server.status("GET", "/api/export", "nb", "wrong"), 401);
        QCOMPARE(storage.keyHash("nb"), std::optional<std::string>(old));
        QCOMPARE(server.status("GET", "/api/export", "nb", key), 200);
        const std::string current = storage.keyHash("nb").value();
        QVERIFY(key_hash::isCurrent(current));
        QVERIFY(key_hash::matches(key, current, storage.serverSecret()));
        QCOMPARE(server.status("GET", "/api/export", "nb", key), 200);
        // A key rotated between the check and the replacement stays rotated.
        QVERIFY(!storage.replaceKeyHash("nb", old, key_hash::hash("stale", storage.serverSecret())));
        // replaceKeyHash() takes the hash it expects to find; old is no longer stored, so it
        // returns false and leaves current in place.
        QCOMPARE(storage.keyHash("nb"), std::optional<std::string>(current));
    }

    // Each round adds the notebook, lets keyHash() remove it in the middle of the request and
    // expects 401, the same answer as for a wrong key. Both a page and a report are tried, as they
    // go to different tables.
    void writesToANotebookRemovedMeanwhileAreRefusedAsUnknown()
    {
        QTemporaryDir dir;
        RemovedWhileServing storage(dir.filePath("p.db").toStdString(), 2);
        const std::string key = key_hash::newKey();
        InProcessServer server(storage);
        const std::string page = R"({"date":"2024-05-03","todos":[],"timelineEntries":[]})";
        for (const auto& [method, path, body] :
             {std::tuple{"PUT", "/api/days/2024-05-03", page}, std::tuple{"POST", "/api/bug-report", std::string(R"({"message":"m"})")}}) {
            QVERIFY(storage.addNotebook("nb", key_hash::hash(key, storage.serverSecret()), 1));
            storage.removeAfterLookup = true;
            QCOMPARE(server.status(method, path, "nb", key, body), 401);
            storage.removeAfterLookup = false;
            // Shows that the removal did take place and that the write did not bring the notebook
            // back; the name is also free for the next round.
            QVERIFY(storage.notebooks().empty());
        }
    }

    // The two checks are independent: 2024-13-01 is no day but still a valid notebook name. By
    // these rows a day needs two-digit month and day and a real calendar date, while a name may
    // not be empty, start with a dot or exceed 64 characters.
    void dayKeysAndNotebookNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("dayKey");
        QTest::addColumn<bool>("notebook");
        QTest::newRow("day") << "2024-05-03" << true << true;
        QTest::newRow("leap day") << "2024-02-29" << true << true;
        QTest::newRow("no leap day") << "2023-02-29" << false << true;
        QTest::newRow("month 13") << "2024-13-01" << false << true;
        QTest::newRow("day 0") << "2024-01-00" << false << true;
        QTest::newRow("unpadded") << "2024-3-5" << false << true;
        QTest::newRow("five-digit year") << "12024-01-01" << true << true;
        QTest::newRow("negative year") << "-2024-01-01" << false << true;
        QTest::newRow("trailing text") << "2024-01-01x" << false << true;
        QTest::newRow("dots") << ".." << false << false;
        QTest::newRow("path") << "a/b" << false << false;
        QTest::newRow("hidden") << ".journal" << false << false;
        QTest::newRow("space") << "my journal" << false << false;
        QTest::newRow("Japanese") << "日記" << false << false;
        QTest::newRow("64 characters") << QString(64, u'n') << false << true;
        QTest::newRow("65 characters") << QString(65, u'n') << false << false;
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("usual name") << "journal_one.v2-a" << false << true;
    }
    void dayKeysAndNotebookNames()
    {
        QFETCH(QString, text);
        QFETCH(bool, dayKey);
        QFETCH(bool, notebook);
        QCOMPARE(sync_protocol::isDayKey(text.toStdString()), dayKey);
        QCOMPARE(sync_protocol::isNotebookName(text.toStdString()), notebook);
    }

    // Each source overwrites only the settings it names, so the order of the calls is the
    // precedence: port goes 9000, 9001, 9002, while database keeps the value from the file.
    void settingsTakeFileThenEnvironmentThenOptions()
    {
        QTemporaryDir dir;
        const std::string file = dir.filePath("s.conf").toStdString();
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before loadFile() reads it.
        std::ofstream(file) << "# comment\nport = 9000\nmax_connections = 12  # inline\ndatabase = /srv/p.db\n";
        ServerConfig c;
        c.loadFile(file);
        QCOMPARE(c.port, 9000);
        QCOMPARE(c.maxConnections, 12);
        ::setenv("VARNEL_SERVER_PORT", "9001", 1);
        c.loadEnvironment();
        ::unsetenv("VARNEL_SERVER_PORT");
        QCOMPARE(c.port, 9001);
        c.set("port", "9002");
        QCOMPARE(c.port, 9002);
        QCOMPARE(c.database, std::string("/srv/p.db"));
        // Bad input throws instead of being cut or ignored: 70000 is above the highest port,
        // 65535, 80x has text after the number, and colour is no known setting.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, c.set("port", "70000"));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, c.set("port", "80x"));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, c.set("colour", "blue"));
        std::ofstream(file) << "port 9000\n";
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, c.loadFile(file));
    }

    // Eight threads make 25 writes each. For i = 4, 9, 14, 19 and 24 the notebook is unknown,
    // which gives 8 * 5 = 40 refusals. The other 20 day keys are the same in each thread, so 160
    // good writes leave 20 pages.
    void concurrentWritesAreCommittedAndOneRefusalFailsAlone()
    {
        QTemporaryDir dir;
        SqliteStorage s(dir.filePath("p.db").toStdString(), 4);
        QVERIFY(s.addNotebook("nb", "h", 1));
        std::atomic<int> refused{0};
        std::vector<std::thread> writers;
        for (int w = 0; w < 8; ++w)
            writers.emplace_back([&, w] {
                for (int i = 0; i < 25; ++i) {
                    // Every fifth write goes to a notebook that does not exist.
                    const std::string notebook = i % 5 == 4 ? "gone" : "nb";
                    try {
                        // The keys run from 2024-01-10 to 2024-01-34, and 32 and 33 are among the
                        // 20 pages stored: the storage does not check the calendar.
                        s.putPage(notebook, "2024-01-" + std::to_string(10 + i), "{\"w\":" + std::to_string(w) + "}");
                    } catch (const std::exception&) {
                        // Caught inside the thread, since an exception leaving a thread function
                        // would end the process; the counter is atomic because the threads share
                        // it.
                        ++refused;
                    }
                }
            });
        for (auto& t : writers)
            t.join();
        QCOMPARE(refused.load(), 8 * 5);
        int pages = 0;
        s.forEachPage("nb", [&](std::string_view, std::string_view) { ++pages; });
        QCOMPARE(pages, 20);
        QCOMPARE(s.notebooks()[0].pageCount, 20);
    }

    // Databases of older servers are upgraded step by step: the first schema gets a key
    // secret (version 2) and then its notebooks' page counts (version 3); one of version 2
    // keeps its secret, so the keys hashed under it still match. The counts include the pages
    // already there, and the triggers keep counting afterwards.
    void olderDatabasesAreUpgradedInOrder_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("version");
        QTest::newRow("sqlite, version 1") << QStringLiteral("sqlite") << 1;
        QTest::newRow("sqlite, version 2") << QStringLiteral("sqlite") << 2;
        QTest::newRow("postgresql, version 1") << QStringLiteral("postgresql") << 1;
        QTest::newRow("postgresql, version 2") << QStringLiteral("postgresql") << 2;
    }
    // Writes an old database with the engine's own C API, bypassing the storage classes, then
    // opens it through the storage constructor, which does the upgrade. Both engines then face the
    // same checks through Storage.
    void olderDatabasesAreUpgradedInOrder()
    {
        QFETCH(QString, engine);
        QFETCH(int, version);
        const bool sqlite = engine == QStringLiteral("sqlite");
        SKIP_WITHOUT_ENGINE(databases, engine);
        const std::string key = key_hash::newKey(), secret = key_hash::newSecret();
        // Version 1 had no secret, so its key is hashed with PBKDF2. In version 2 the hash is tied
        // to secret, and the match further down holds only if the upgrade keeps that secret.
        const std::string stored = version == 1 ? key_hash::pbkdf2Hash(key, 10'000) : key_hash::hash(key, secret);
        std::string sql = sqlite ? kSqliteV1 : kPgV1;
        sql += "INSERT INTO notebooks VALUES ('nb', '" + stored + "', 1);"
               "INSERT INTO pages VALUES ('nb', '2024-01-01', '{\"n\":\"\xC3\xA9\xC3\xA9\"}', 1),"
               " ('nb', '2024-01-02', '{}', 1);";
        if (version == 2)
            sql += std::string(sqlite ? "CREATE TABLE server_settings(name TEXT PRIMARY KEY, value TEXT NOT NULL);"
                                      : "CREATE TABLE server_settings(name text PRIMARY KEY, value text NOT NULL);")
                + "INSERT INTO server_settings VALUES ('key_secret', '" + secret + "');";
        sql += sqlite ? "PRAGMA user_version=" + std::to_string(version) + ";"
                      : "INSERT INTO schema_version VALUES (" + std::to_string(version) + ");";

        std::unique_ptr<Storage> s;
        if (sqlite) {
            const std::string file = databases.fresh(engine).toStdString();
            sqlite3* db = nullptr;
            QCOMPARE(sqlite3_open(file.c_str(), &db), SQLITE_OK);
            // The result is kept and the handle closed before the comparison, because a failing
            // QCOMPARE returns at once and would leave the file open.
            const int written = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
            sqlite3_close(db);
            QCOMPARE(written, SQLITE_OK);
            s = std::make_unique<SqliteStorage>(file, 1);
        } else {
            const std::string uri = databases.fresh(engine).toStdString();
            QVERIFY(!uri.empty());
            PGconn* conn = PQconnectdb(uri.c_str());
            // PQexec stops at the first error and returns the last result, so one status covers
            // all the statements. A failed connection is caught here too, as a null result has the
            // status PGRES_FATAL_ERROR.
            PGresult* r = PQexec(conn, sql.c_str());
            const bool written = PQresultStatus(r) == PGRES_COMMAND_OK;
            // Copied before PQfinish(), which frees the message with the connection.
            const std::string why = PQerrorMessage(conn);
            PQclear(r);
            PQfinish(conn);
            QVERIFY2(written, why.c_str());
            s = std::make_unique<PgStorage>(uri, 1);
        }
        QCOMPARE(s->schemaVersion(), 3);
        if (version == 2)
            QCOMPARE(s->serverSecret(), secret);
        QVERIFY(!s->serverSecret().empty());
        QVERIFY(key_hash::matches(key, *s->keyHash("nb"), s->serverSecret()));
        // The two pages hold 12 + 2 bytes (each "é" is two bytes).
        QCOMPARE(s->putPage("nb", "2024-01-03", "{}", {2, 1000}), Storage::PutResult::tooManyPages);
        // Replacing {} by the 7 bytes of {"a":1} gives 12 + 7 = 19 bytes, one more than 18 allows,
        // while a limit of exactly 19 is accepted. Counted in characters the total would be 17 and
        // would fit, so the upgrade must count bytes.
        QCOMPARE(s->putPage("nb", "2024-01-02", "{\"a\":1}", {2, 18}), Storage::PutResult::tooManyBytes);
        QCOMPARE(s->putPage("nb", "2024-01-02", "{\"a\":1}", {2, 19}), Storage::PutResult::stored);
        // Leaves one page, so 2024-01-03 fits as the second and 2024-01-04 is one too many. This
        // works only if the counts follow removals and inserts made after the upgrade.
        s->removePage("nb", "2024-01-01");
        QCOMPARE(s->putPage("nb", "2024-01-03", "{}", {2, 1000}), Storage::PutResult::stored);
        QCOMPARE(s->putPage("nb", "2024-01-04", "{}", {2, 1000}), Storage::PutResult::tooManyPages);
    }

    // The constructor must throw on a schema number above its own instead of working on tables it
    // does not know. Creating and reopening the same file first shows that the failure comes from
    // the number alone.
    void aNewerSchemaIsNotOpened()
    {
        QTemporaryDir dir;
        const std::string file = dir.filePath("p.db").toStdString();
        {
            SqliteStorage s(file, 1);
            QCOMPARE(s.schemaVersion(), SqliteStorage::kSchemaVersion);
            QVERIFY(s.addNotebook("nb", "h", 1));
        }
        {
            SqliteStorage again(file, 1);  // opening again keeps what is there
            QCOMPARE(again.notebooks().size(), size_t(1));
        }
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, "PRAGMA user_version=99", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, SqliteStorage(file, 1));
    }
};

QTEST_GUILESS_MAIN(TestServerParts)
#include "test_server_parts.moc"
