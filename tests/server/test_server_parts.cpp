#include "key_hash.h"
#include "server_config.h"
#include "sqlite_storage.h"
#include "sync_protocol.h"

#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>

// The server's pieces that need no network: key hashes, the checks of day keys and notebook
// names, settings precedence and the schema version guard.
class TestServerParts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keyHashesAreSaltedAndChecked()
    {
        const std::string key = key_hash::newKey();
        QCOMPARE(key.size(), size_t(43));
        QVERIFY(key.find_first_of("+/=") == std::string::npos);
        QVERIFY(key != key_hash::newKey());

        const std::string a = key_hash::hash(key, 10'000), b = key_hash::hash(key, 10'000);
        QVERIFY(a != b);  // salted
        QVERIFY(QString::fromStdString(a).startsWith("pbkdf2-sha256$10000$"));
        QVERIFY(key_hash::matches(key, a));
        QVERIFY(key_hash::matches(key, b));
        QVERIFY(!key_hash::matches(key + "x", a));
        QVERIFY(!key_hash::matches("", a));
        // Damaged or foreign stored forms never match.
        std::string flipped = a;
        // (a character well inside the hash: the last ones also carry padding bits)
        flipped[flipped.size() - 10] = flipped[flipped.size() - 10] == 'A' ? 'B' : 'A';
        QVERIFY(!key_hash::matches(key, flipped));
        QVERIFY(!key_hash::matches(key, "pbkdf2-sha256$0$AAAA$AAAA"));
        QVERIFY(!key_hash::matches(key, key));
        QVERIFY(!key_hash::matches(key, ""));

        // The cache accepts the key again without the slow hash, and misses once the stored
        // hash changes (a rotated key).
        KeyCheckCache cache;
        QVERIFY(cache.accepted("nb", key, a));
        QVERIFY(!cache.accepted("nb", "other", a));
        QVERIFY(cache.accepted("nb", key, a));
        const std::string rotated = key_hash::hash("new", 10'000);
        QVERIFY(!cache.accepted("nb", key, rotated));
        QVERIFY(cache.accepted("nb", "new", rotated));
    }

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

    void settingsTakeFileThenEnvironmentThenOptions()
    {
        QTemporaryDir dir;
        const std::string file = dir.filePath("s.conf").toStdString();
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
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, c.set("port", "70000"));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, c.set("port", "80x"));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, c.set("colour", "blue"));
        std::ofstream(file) << "port 9000\n";
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, c.loadFile(file));
    }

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
                        s.putPage(notebook, "2024-01-" + std::to_string(10 + i), "{\"w\":" + std::to_string(w) + "}");
                    } catch (const std::exception&) {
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

    // A database of the first schema is upgraded with its notebooks' page counts, so their
    // quotas count the pages they had.
    void anOlderDatabaseKeepsItsPagesInItsQuota()
    {
        QTemporaryDir dir;
        const std::string file = dir.filePath("p.db").toStdString();
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db,
                              "CREATE TABLE notebooks(name TEXT PRIMARY KEY, key_hash TEXT NOT NULL, created_at INTEGER NOT NULL);"
                              "CREATE TABLE pages(notebook TEXT NOT NULL REFERENCES notebooks(name) ON DELETE CASCADE,"
                              " day_key TEXT NOT NULL, body TEXT NOT NULL, updated_at INTEGER NOT NULL,"
                              " PRIMARY KEY(notebook, day_key)) WITHOUT ROWID;"
                              "CREATE TABLE reports(id INTEGER PRIMARY KEY AUTOINCREMENT, notebook TEXT NOT NULL"
                              " REFERENCES notebooks(name) ON DELETE CASCADE, received_at INTEGER NOT NULL, body TEXT NOT NULL);"
                              "INSERT INTO notebooks VALUES ('nb', 'h', 1);"
                              "INSERT INTO pages VALUES ('nb', '2024-01-01', '{\"n\":\"\xC3\xA9\xC3\xA9\"}', 1),"
                              " ('nb', '2024-01-02', '{}', 1);"
                              "PRAGMA user_version=1;",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(db);
        SqliteStorage s(file, 1);
        QCOMPARE(s.schemaVersion(), SqliteStorage::kSchemaVersion);
        // The two pages hold 12 + 2 bytes (each "é" is two bytes).
        QCOMPARE(s.putPage("nb", "2024-01-03", "{}", {2, 1000}), Storage::PutResult::tooManyPages);
        QCOMPARE(s.putPage("nb", "2024-01-02", "{\"a\":1}", {2, 18}), Storage::PutResult::tooManyBytes);
        QCOMPARE(s.putPage("nb", "2024-01-02", "{\"a\":1}", {2, 19}), Storage::PutResult::stored);
    }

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
