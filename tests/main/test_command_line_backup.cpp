// Backups from the command line, through the real executable as a scheduled job runs it.
#include "command_line_home.h"
#include "models/notebook_profile.h"
#include "services/store/database_service.h"
#include "services/tasks/task_wait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// The cases share one home, seeded once with two local notebooks, of which work is active and
// holds four days. Results are checked in the written JSON or by opening the database after the
// run. Qt Test runs the slots in the order they are declared, and the export counts rely on
// exactly those four days being in work.
class TestCommandLineBackup : public QObject {
    Q_OBJECT

    CommandLineHome home_;

    QString documents() const { return home_.documents(); }
    QString writeFile(const QString& name, const QByteArray& bytes) { return home_.writeFile(name, bytes); }
    int run(const QStringList& arguments, QString* err = nullptr) {
        const CommandLineHome::Run r = home_.run(arguments);
        if (err) *err = r.err;
        return r.exitCode;
    }

    // Opens a new DatabaseService per call, so the answer comes from what the executable stored. A
    // day that is not there gives an empty optional.
    std::optional<DayPage> storedDay(const QString& db, const QString& key) {
        DatabaseService database(documents());
        database.switchDatabase(db);
        return waitForTask(database.getDay(key));
    }

private Q_SLOTS:
    void initTestCase() {
        NotebookProfile home;
        home.id = QStringLiteral("home");
        home.dbName = QStringLiteral("home_db");
        home.isLocal = true;
        // Copied from home, so isLocal carries over and only the id and database name differ.
        NotebookProfile work = home;
        work.id = QStringLiteral("work");
        work.dbName = QStringLiteral("work_db");
        home_.writeProfiles({home, work}, QStringLiteral("work"));
        // Goes out of scope with this method, before the first run starts the executable on the
        // same database.
        DatabaseService database(documents());
        database.switchDatabase(QStringLiteral("work_db"));
        // The first and last day of May plus the days just outside them, which lets a range of May
        // show whether its ends count.
        for (const char* key : {"2024-04-30", "2024-05-01", "2024-05-31", "2024-06-01"}) {
            DayPage page = DayPage::empty(QString::fromLatin1(key));
            page.notes = QStringLiteral("仕事 ") + QString::fromLatin1(key);
            waitForTask(database.saveDayCache(page));
        }
    }

    void exportsTheActiveNotebookOrARange() {
        const QString all = home_.path("all.json");
        QCOMPARE(run({"--export", all}), 0);
        QFile f(all);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QJsonObject backup = QJsonDocument::fromJson(f.readAll()).object();
        QCOMPARE(backup.value("schemaVersion").toInt(), 1);
        QCOMPARE(backup.value("days").toArray().size(), 4);
        // A full backup carries no exportedRange; the key marks a backup of part of the days.
        QVERIFY(!backup.contains("exportedRange"));

        const QString may = home_.path("may.json");
        QCOMPARE(run({"--export", may, "--from", "2024-05-01", "--to", "2024-05-31"}), 0);
        QFile m(may);
        QVERIFY(m.open(QIODevice::ReadOnly));
        const QJsonObject range = QJsonDocument::fromJson(m.readAll()).object();
        // 05-01 and 05-31 are both in and 04-30 and 06-01 are out, so both ends of the range are
        // inclusive.
        QCOMPARE(range.value("days").toArray().size(), 2);
        QCOMPARE(range.value("exportedRange").toObject().value("to").toString(), QStringLiteral("2024-05-31"));
    }

    void badArgumentsWriteNothing_data() {
        QTest::addColumn<QStringList>("extra");
        QTest::newRow("unknown notebook") << QStringList{"--notebook", "nope"};
        QTest::newRow("bad day") << QStringList{"--from", "2024-13-01"};
        // The extra arguments come last on the command line, so nothing follows --to that could be
        // taken as its value.
        QTest::newRow("missing value") << QStringList{"--to"};
        QTest::newRow("unknown option") << QStringList{"--fast"};
    }
    void badArgumentsWriteNothing() {
        QFETCH(QStringList, extra);
        const QString out = home_.path("bad.json");
        QString err;
        // The rest of the command line is valid, so exit code 2 comes from the extra arguments.
        // refusesWhatIsNotABackup later writes an input called bad.json too, so this case has to
        // run before it.
        QCOMPARE(run(QStringList{"--export", out} + extra, &err), 2);
        QVERIFY(!err.isEmpty());
        QVERIFY(!QFile::exists(out));
    }

    void importsIntoANamedNotebook() {
        // The 42 is not a day, yet the import succeeds: an entry that does not read is passed over
        // while another one does.
        const QString file = writeFile("in.json", R"({"days":[{"date":"2024-07-01","notes":"imported"},42]})");
        QCOMPARE(run({"--import", file, "--notebook", "home"}), 0);
        const auto day = storedDay("home_db", "2024-07-01");
        QVERIFY(day);
        QCOMPARE(day->notes, QStringLiteral("imported"));
        // Work is the active notebook, so its lack of the day shows that --notebook decides where
        // the import goes.
        QVERIFY(!storedDay("work_db", "2024-07-01"));
    }

    void refusesWhatIsNotABackup_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("array") << QByteArray(R"([{"date":"2024-08-01"}])");
        QTest::newRow("not json") << QByteArray("date,notes\n2024-08-01,x\n");
        QTest::newRow("days not a list") << QByteArray(R"({"days":{"date":"2024-08-01"}})");
        QTest::newRow("no days") << QByteArray(R"({"foo":1})");
        QTest::newRow("no readable day") << QByteArray(R"({"days":[{"date":"2024-08-01","todos":1},7]})");
        // The byte E9 is followed directly by a quote, which no UTF-8 sequence allows.
        QTest::newRow("not utf-8") << QByteArray("{\"days\":[{\"date\":\"2024-08-01\",\"notes\":\"\xE9\"}]}");
    }
    void refusesWhatIsNotABackup() {
        QFETCH(QByteArray, bytes);
        const QString file = writeFile("bad.json", bytes);
        QCOMPARE(run({"--import", file}), 2);
        QVERIFY(!storedDay("work_db", "2024-08-01"));
        QCOMPARE(run({"--import", home_.path("missing.json")}), 2);
    }
};

QTEST_GUILESS_MAIN(TestCommandLineBackup)
#include "test_command_line_backup.moc"
