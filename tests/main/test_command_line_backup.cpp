// Backups from the command line, through the real executable as a scheduled job runs it.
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

class TestCommandLineBackup : public QObject {
    Q_OBJECT

    QTemporaryDir home_;

    QString documents() const { return home_.filePath(QStringLiteral("Documents")); }

    int run(const QStringList& arguments, QString* err = nullptr) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home_.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(VARNEL_EXECUTABLE), arguments);
        if (!process.waitForFinished(60000)) return -1;
        if (err) *err = QString::fromUtf8(process.readAllStandardError());
        return process.exitCode();
    }

    QString writeFile(const QString& name, const QByteArray& bytes) {
        QFile f(home_.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }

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
        NotebookProfile work = home;
        work.id = QStringLiteral("work");
        work.dbName = QStringLiteral("work_db");
        {
            QSettings store(home_.filePath(QStringLiteral(".config/varnel/varnel.ini")), QSettings::IniFormat);
            store.setValue("notebook_profiles", QString::fromUtf8(notebookProfilesToJsonText({home, work})));
            store.setValue("active_profile_id", QStringLiteral("work"));
        }
        DatabaseService database(documents());
        database.switchDatabase(QStringLiteral("work_db"));
        for (const char* key : {"2024-04-30", "2024-05-01", "2024-05-31", "2024-06-01"}) {
            DayPage page = DayPage::empty(QString::fromLatin1(key));
            page.notes = QStringLiteral("仕事 ") + QString::fromLatin1(key);
            waitForTask(database.saveDayCache(page));
        }
    }

    void exportsTheActiveNotebookOrARange() {
        const QString all = home_.filePath("all.json");
        QCOMPARE(run({"--export", all}), 0);
        QFile f(all);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QJsonObject backup = QJsonDocument::fromJson(f.readAll()).object();
        QCOMPARE(backup.value("schemaVersion").toInt(), 1);
        QCOMPARE(backup.value("days").toArray().size(), 4);
        QVERIFY(!backup.contains("exportedRange"));

        const QString may = home_.filePath("may.json");
        QCOMPARE(run({"--export", may, "--from", "2024-05-01", "--to", "2024-05-31"}), 0);
        QFile m(may);
        QVERIFY(m.open(QIODevice::ReadOnly));
        const QJsonObject range = QJsonDocument::fromJson(m.readAll()).object();
        QCOMPARE(range.value("days").toArray().size(), 2);
        QCOMPARE(range.value("exportedRange").toObject().value("to").toString(), QStringLiteral("2024-05-31"));
    }

    void badArgumentsWriteNothing_data() {
        QTest::addColumn<QStringList>("extra");
        QTest::newRow("unknown notebook") << QStringList{"--notebook", "nope"};
        QTest::newRow("bad day") << QStringList{"--from", "2024-13-01"};
        QTest::newRow("missing value") << QStringList{"--to"};
        QTest::newRow("unknown option") << QStringList{"--fast"};
    }
    void badArgumentsWriteNothing() {
        QFETCH(QStringList, extra);
        const QString out = home_.filePath("bad.json");
        QString err;
        QCOMPARE(run(QStringList{"--export", out} + extra, &err), 2);
        QVERIFY(!err.isEmpty());
        QVERIFY(!QFile::exists(out));
    }

    void importsIntoANamedNotebook() {
        const QString file = writeFile("in.json", R"({"days":[{"date":"2024-07-01","notes":"imported"},42]})");
        QCOMPARE(run({"--import", file, "--notebook", "home"}), 0);
        const auto day = storedDay("home_db", "2024-07-01");
        QVERIFY(day);
        QCOMPARE(day->notes, QStringLiteral("imported"));
        QVERIFY(!storedDay("work_db", "2024-07-01"));
    }

    void refusesWhatIsNotABackup_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("array") << QByteArray(R"([{"date":"2024-08-01"}])");
        QTest::newRow("not json") << QByteArray("date,notes\n2024-08-01,x\n");
        QTest::newRow("days not a list") << QByteArray(R"({"days":{"date":"2024-08-01"}})");
        QTest::newRow("no days") << QByteArray(R"({"foo":1})");
        QTest::newRow("no readable day") << QByteArray(R"({"days":[{"date":"2024-08-01","todos":1},7]})");
        QTest::newRow("not utf-8") << QByteArray("{\"days\":[{\"date\":\"2024-08-01\",\"notes\":\"\xE9\"}]}");
    }
    void refusesWhatIsNotABackup() {
        QFETCH(QByteArray, bytes);
        const QString file = writeFile("bad.json", bytes);
        QCOMPARE(run({"--import", file}), 2);
        QVERIFY(!storedDay("work_db", "2024-08-01"));
        QCOMPARE(run({"--import", home_.filePath("missing.json")}), 2);
    }
};

QTEST_GUILESS_MAIN(TestCommandLineBackup)
#include "test_command_line_backup.moc"
