#include "engine_databases.h"
#include "server_test_helpers.h"
#include "varnel_server_process.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <sqlite3.h>

#include <fstream>

namespace {

std::string pageFor(const std::string& key, const std::string& notes)
{
    return R"({"date":")" + key + R"(","notes":")" + notes + R"(","todos":[],"timelineEntries":[]})";
}

std::string dayOf(int i)
{
    return "2024-01-" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1);
}

// Writes `count` days of `notebook` with pages of about 1.9 MB each (as large as a client may
// send) straight into a SQLite file of the server.
void writeLargePages(const QString& file, const std::string& notebook, int count)
{
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    // A test fixture need not wait for the disk.
    QCOMPARE(sqlite3_exec(db, "PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
    for (int i = 0; i < count; ++i) {
        sqlite3_stmt* s = nullptr;
        QCOMPARE(sqlite3_prepare_v2(db, "INSERT INTO pages(notebook, day_key, body, updated_at) VALUES (?, ?, ?, 0)", -1,
                                    &s, nullptr),
                 SQLITE_OK);
        const std::string day = dayOf(i), body = pageFor(day, std::string(1900000, 'x'));
        sqlite3_bind_text(s, 1, notebook.data(), int(notebook.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, day.data(), int(day.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 3, body.data(), int(body.size()), SQLITE_TRANSIENT);
        QCOMPARE(sqlite3_step(s), SQLITE_DONE);
        sqlite3_finalize(s);
    }
    QCOMPARE(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

QJsonDocument strictJson(const std::string& text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    return error.error == QJsonParseError::NoError ? doc : QJsonDocument();
}

// Peak and current resident memory of a process (kB), from /proc.
long long memoryField(qint64 pid, const char* field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string name;
    long long value = -1;
    while (in >> name)
        if (name == field && in >> value)
            return value;
    return -1;
}

// The access log's lines for answered exports of `notebook`, split into their fields.
QList<QList<QByteArray>> exportLines(const QString& log, const QByteArray& notebook)
{
    QFile f(log);
    QList<QList<QByteArray>> out;
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() >= 8 && fields[3] == "/api/export" && fields[4] == "200" && fields[7] == notebook)
            out.append(fields);
    }
    return out;
}

std::string exportRequest(const std::string& notebook, const std::string& key)
{
    return "GET /api/export HTTP/1.1\r\nHost: x\r\nX-DB-Name: " + notebook + "\r\nX-API-Key: " + key
        + "\r\nConnection: close\r\n\r\n";
}

}  // namespace

// varnel-server's answers at their limits: large exports to slow and stalled clients, what the
// access log says about them, exports whatever the database holds, the memory an export takes,
// and the notebook quotas.
class TestServerAnswers : public QObject {
    Q_OBJECT

    EngineDatabases databases;

private Q_SLOTS:
    void initTestCase() { QVERIFY2(databases.start(), qPrintable(databases.error())); }

    // A 28 MB export to a client reading 2 MB/s takes about 14 s, longer than any fixed limit
    // on writing an answer; a client that stops reading is let go after the idle time-out.
    void slowClientsGetWholeExportsAndStalledOnesAreLetGo()
    {
        const QString log = databases.filePath(QStringLiteral("answers.log"));
        VarnelServerProcess server(databases.fresh(QStringLiteral("sqlite")));
        const std::string key = server.addNotebook(QStringLiteral("journal_one")).toStdString();
        const std::string other = server.addNotebook(QStringLiteral("journal_two")).toStdString();
        constexpr int kDays = 15;
        writeLargePages(server.database(), "journal_one", kDays);
        QVERIFY(server.start({QStringLiteral("--idle-timeout-seconds"), QStringLiteral("3"),
                              QStringLiteral("--max-exports-per-notebook"), QStringLiteral("1"),
                              QStringLiteral("--access-log"), log}));
        const quint16 port = server.port();
        QCOMPARE(call(port, "GET", "/api/health", "journal_one", key).status, 200);  // the key's first check

        // A client that takes the first bytes and then nothing holds the notebook's only
        // export place meanwhile; another notebook's export is not held up.
        {
            RawConnection stalled(port, 4096);
            QVERIFY(stalled.send(exportRequest("journal_one", key)));
            QCOMPARE(RawConnection::statusOf(stalled.readAll(1000, 1e4)), 200);
            const Answer second = call(port, "GET", "/api/export", "journal_one", key);
            QCOMPARE(second.status, 429);
            QVERIFY(second.body.find("TOO_MANY_EXPORTS") != std::string::npos);
            QCOMPARE(call(port, "GET", "/api/export", "journal_two", other).status, 200);
            // Given up after the idle time-out, and logged as cut short with what was sent.
            QTRY_COMPARE_WITH_TIMEOUT(exportLines(log, "journal_one").size(), 1, 20000);
            const QList<QByteArray> fields = exportLines(log, "journal_one").first();
            QCOMPARE(fields.size(), 9);
            QCOMPARE(fields[8], QByteArray("incomplete"));
            QVERIFY2(fields[5].toLongLong() < kDays * 1900000LL, fields[5].constData());
        }

        // The slow reader gets every byte; its export is logged complete with all it sent.
        RawConnection slow(port, 16384);
        QVERIFY(slow.send(exportRequest("journal_one", key)));
        const std::string answer = slow.readAll(60000, 2e6);
        QCOMPARE(RawConnection::statusOf(answer), 200);
        const QJsonDocument doc = strictJson(RawConnection::dechunked(answer));
        QVERIFY(doc.isObject());
        const QJsonArray days = doc.object().value("days").toArray();
        QCOMPARE(days.size(), kDays);
        QCOMPARE(days.last().toObject().value("notes").toString().size(), 1900000);
        QCOMPARE(server.stop(), 0);
        const auto lines = exportLines(log, "journal_one");
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.last().size(), 9);
        QVERIFY(lines.last()[5].toLongLong() > kDays * 1900000LL);
        QCOMPARE(lines.last()[8], QByteArray("complete"));
    }

    // Pages stored by an older server, or written into the database by hand, still give an
    // export that is valid JSON: a leading byte-order mark is left out, and a text that is
    // not one JSON object becomes null, which clients skip.
    void exportsAreValidJsonWhateverIsStored()
    {
        const QString file = databases.fresh(QStringLiteral("sqlite"));
        VarnelServerProcess server(file);
        const std::string key = server.addNotebook(QStringLiteral("journal_one")).toStdString();
        QVERIFY(server.start());
        QCOMPARE(call(server.port(), "PUT", "/api/days/2024-01-01", "journal_one", key, pageFor("2024-01-01", "a")).status,
                 200);
        const std::string stored[] = {
            "\xEF\xBB\xBF" + pageFor("2024-01-02", "bom"),
            pageFor("2024-01-03", "nul") + std::string(1, '\0') + "]}{",
            "{\"date\":\"2024-01-04\",\"notes\":\"\xC3\"}",
            "not json",
        };
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 5000);
        for (int i = 0; i < 4; ++i) {
            sqlite3_stmt* s = nullptr;
            QCOMPARE(sqlite3_prepare_v2(db, "INSERT INTO pages(notebook, day_key, body, updated_at) VALUES ('journal_one', ?, ?, 0)",
                                        -1, &s, nullptr),
                     SQLITE_OK);
            const std::string day = "2024-01-0" + std::to_string(i + 2);
            sqlite3_bind_text(s, 1, day.data(), int(day.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 2, stored[i].data(), int(stored[i].size()), SQLITE_TRANSIENT);
            QCOMPARE(sqlite3_step(s), SQLITE_DONE);
            sqlite3_finalize(s);
        }
        sqlite3_close(db);

        const Answer a = call(server.port(), "GET", "/api/export", "journal_one", key);
        QCOMPARE(a.status, 200);
        const QJsonDocument doc = strictJson(a.body);
        QVERIFY2(doc.isObject(), a.body.c_str());
        const QJsonArray days = doc.object().value("days").toArray();
        QCOMPARE(days.size(), 5);
        QCOMPARE(days[0].toObject().value("notes").toString(), QStringLiteral("a"));
        QCOMPARE(days[1].toObject().value("notes").toString(), QStringLiteral("bom"));
        for (int i = 2; i < 5; ++i)
            QVERIFY(days[i].isNull());
    }

    // An export is read from the database and sent a batch at a time: a 30 MB notebook
    // raises the server's resident memory by a small part of that.
    void exportMemoryStaysBounded_data() { EngineDatabases::addEngineColumn(); }
    void exportMemoryStaysBounded()
    {
        QFETCH(QString, engine);
        SKIP_WITHOUT_ENGINE(databases, engine);
        // The pages are written into a SQLite file and, for PostgreSQL, copied over from it.
        VarnelServerProcess source(databases.fresh(QStringLiteral("sqlite")));
        const std::string key = source.addNotebook(QStringLiteral("journal_one")).toStdString();
        constexpr int kDays = 16;
        writeLargePages(source.database(), "journal_one", kDays);
        const QString target = engine == QStringLiteral("sqlite") ? source.database() : databases.fresh(engine);
        if (target != source.database())
            QCOMPARE(source.admin({QStringLiteral("copy"), QStringLiteral("--to"), target}).exitCode, 0);
        VarnelServerProcess server(target);
        QVERIFY(server.start());
        // A first request, so that the key check is done before the peak is measured.
        QCOMPARE(call(server.port(), "GET", "/api/health", "journal_one", key).status, 200);

        // Forget the peak of the writes, then export.
        QFile clear(QStringLiteral("/proc/%1/clear_refs").arg(server.pid()));
        QVERIFY(clear.open(QIODevice::WriteOnly));
        QCOMPARE(clear.write("5"), 1);
        clear.close();
        const long long before = memoryField(server.pid(), "VmRSS:");
        const Answer a = call(server.port(), "GET", "/api/export", "journal_one", key);
        QCOMPARE(a.status, 200);
        QCOMPARE(strictJson(a.body).object().value("days").toArray().size(), kDays);
        const long long growth = memoryField(server.pid(), "VmHWM:") - before;
        qInfo("peak resident memory grew by %lld kB during a %d MB export", growth, kDays * 19 / 10);
        QVERIFY2(growth < 20 * 1024, qPrintable(QStringLiteral("grew by %1 kB").arg(growth)));
    }

    // A notebook holds at most so many days and bytes; writes that do not add to it (an
    // overwrite, a smaller page, a removal) are always taken, and other notebooks are apart.
    void notebookQuotasHold_data() { EngineDatabases::addEngineColumn(); }
    void notebookQuotasHold()
    {
        QFETCH(QString, engine);
        SKIP_WITHOUT_ENGINE(databases, engine);
        VarnelServerProcess server(databases.fresh(engine));
        const std::string key = server.addNotebook(QStringLiteral("journal_one")).toStdString();
        const std::string other = server.addNotebook(QStringLiteral("journal_two")).toStdString();
        QVERIFY(server.start({QStringLiteral("--max-pages-per-notebook"), QStringLiteral("3"),
                              QStringLiteral("--max-bytes-per-notebook"), QStringLiteral("4096")}));
        const quint16 port = server.port();
        const auto put = [&](const std::string& day, size_t notes, const std::string& notebook = "journal_one") {
            return call(port, "PUT", "/api/days/" + day, notebook, notebook == "journal_one" ? key : other,
                        pageFor(day, std::string(notes, 'n')));
        };
        for (int i = 0; i < 3; ++i)
            QCOMPARE(put(dayOf(i), 10).status, 200);
        const Answer full = put(dayOf(3), 10);
        QCOMPARE(full.status, 507);
        QVERIFY(full.body.find("NOTEBOOK_FULL") != std::string::npos);
        QCOMPARE(put(dayOf(0), 20).status, 200);  // an overwrite adds no day
        QCOMPARE(put(dayOf(0), 10, "journal_two").status, 200);
        QCOMPARE(call(port, "DELETE", "/api/days/" + dayOf(1), "journal_one", key).status, 204);
        QCOMPARE(put(dayOf(3), 10).status, 200);

        // Bytes: about 3.2 kB fit, 4.2 kB do not, and a smaller page is taken again.
        QCOMPARE(put(dayOf(2), 3000).status, 200);
        QCOMPARE(put(dayOf(2), 4000).status, 507);
        QCOMPARE(put(dayOf(2), 2000).status, 200);
        const QJsonArray days = strictJson(call(port, "GET", "/api/export", "journal_one", key).body)
                                    .object().value("days").toArray();
        QCOMPARE(days.size(), 3);
        QCOMPARE(days[1].toObject().value("notes").toString().size(), 2000);

        // Removing a notebook removes its pages (and their counts) with it.
        QCOMPARE(server.admin({QStringLiteral("notebook"), QStringLiteral("remove"), QStringLiteral("journal_two"),
                               QStringLiteral("--yes")})
                     .exitCode,
                 0);
        QCOMPARE(server.stop(), 0);
    }
};

QTEST_GUILESS_MAIN(TestServerAnswers)
#include "test_server_answers.moc"
