// The application's command line, run through the real executable as a script would.

#include "command_line_home.h"
#include "main/command_line.h"
#include "models/notebook_profile.h"
#include "services/store/database_service.h"
#include "poppler_tools.h"
#include "services/store/database_service.h"
#include "services/tasks/task_wait.h"

#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using Run = CommandLineHome::Run;

// The tests share one home folder, filled once, and judge a run by its exit code, standard output
// and standard error. One table calls runCommandLine directly instead of starting the executable.
class TestCommandLine : public QObject {
    Q_OBJECT

    CommandLineHome home_;

    QString documents() const { return home_.documents(); }
    // The default is a script's plain C locale; a test passes another language to see translated
    // output.
    Run run(const QStringList& arguments, const QString& language = QStringLiteral("C.UTF-8")) { return home_.run(arguments, language); }

private Q_SLOTS:
    void initTestCase() {
        // Two notebooks in the preference store; the second is active.
        NotebookProfile home;
        home.id = QStringLiteral("home");
        home.label = QStringLiteral("Home");
        home.dbName = QStringLiteral("home_db");
        home.isLocal = true;
        // The copy keeps isLocal; the id, label and database name are replaced so that the two
        // notebooks stay apart.
        NotebookProfile work = home;
        work.id = QStringLiteral("work");
        work.label = QStringLiteral("Work");
        work.dbName = QStringLiteral("work_db");
        home_.writeProfiles({home, work}, QStringLiteral("work"), {{"app_language", QStringLiteral("en")}});
        DatabaseService database(documents());
        for (const auto& [db, notes] : {std::pair{QStringLiteral("home_db"), QStringLiteral("home notes 家のメモ")},
                                        std::pair{QStringLiteral("work_db"), QStringLiteral("work notes 仕事のメモ")}}) {
            // The save names no database, so the switch has to come first. Waiting for each save
            // ends it before the next switch, and puts both pages on disk before a process reads
            // them.
            database.switchDatabase(db);
            DayPage page = DayPage::empty(QStringLiteral("2024-05-03"));
            page.notes = notes;
            waitForTask(database.saveDayCache(page));
        }
    }

    void helpListsTheOptions() {
        const Run r = run({QStringLiteral("--help")});
        QCOMPARE(r.exitCode, 0);
        for (const char* option : {"--pdf", "--notebook", "--margin", "--paper", "--landscape"}) {
            // The option's name is the failure message, since the loop would otherwise not show
            // which one is absent.
            QVERIFY2(r.out.contains(QLatin1String(option)), option);
        }
        QVERIFY(r.out.startsWith(QStringLiteral("Usage:")));  // the C locale of scripts reads English
        const Run ja = run({QStringLiteral("--help")}, QStringLiteral("ja_JP.UTF-8"));
        QCOMPARE(ja.exitCode, 0);
        // Only an option name is checked, because it stays the same in every language while the
        // wording around it changes.
        QVERIFY(ja.out.contains(QStringLiteral("--pdf")));
    }

    void pdfOfTheActiveAndOfANamedNotebook() {
        const QString out = home_.path(QStringLiteral("active.pdf"));
        // Without --notebook the active one is used, here "work", so the text must be its notes
        // and not those of "home".
        Run r = run({QStringLiteral("--pdf"), QStringLiteral("2024-05-03"), out});
        QCOMPARE(r.exitCode, 0);
        // Matches both "Error" and "error"; other messages on standard error are tolerated.
        QVERIFY2(r.err.isEmpty() || !r.err.contains(QStringLiteral("rror")), qPrintable(r.err));
        QFile active(out);
        QVERIFY(active.open(QIODevice::ReadOnly));
        const poppler::PdfFile activePdf(active.readAll());
        QVERIFY(activePdf.layoutText().contains(QStringLiteral("work notes 仕事のメモ")));
        QVERIFY(activePdf.layoutText().contains(QStringLiteral("Fri, May 3, 2024")));  // the notebook's language
        // Without --paper the page is A5 upright, measured in points.
        QVERIFY(activePdf.info(QStringLiteral("Page size")).startsWith(QStringLiteral("420 x 595")));

        const QString named = home_.path(QStringLiteral("named.pdf"));
        // The options follow the day and the output path. The paper name is accepted in lower
        // case, and --landscape turns A4 from 595 x 842 to 842 x 595 points.
        r = run({QStringLiteral("--pdf"), QStringLiteral("2024-05-03"), named, QStringLiteral("--notebook"),
                 QStringLiteral("home"), QStringLiteral("--paper"), QStringLiteral("a4"), QStringLiteral("--landscape"),
                 QStringLiteral("--margin"), QStringLiteral("none")});
        QCOMPARE(r.exitCode, 0);
        QFile namedFile(named);
        QVERIFY(namedFile.open(QIODevice::ReadOnly));
        const poppler::PdfFile namedPdf(namedFile.readAll());
        QVERIFY(namedPdf.layoutText().contains(QStringLiteral("home notes 家のメモ")));
        QVERIFY(namedPdf.info(QStringLiteral("Page size")).startsWith(QStringLiteral("842 x 595")));
    }

    // The first argument is the day; the test puts the output path after it. The message is the
    // offending word, which must appear on standard error.
    void badArgumentsWriteNothing_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // Well formed, but February 2024 has 29 days.
        QTest::newRow("day") << QStringList{QStringLiteral("2024-02-30")} << QStringLiteral("2024-02-30");
        // The month and the day need two digits, so a real date in this shape is refused too.
        QTest::newRow("day shape") << QStringList{QStringLiteral("2024-5-3")} << QStringLiteral("2024-5-3");
        QTest::newRow("paper") << QStringList{QStringLiteral("2024-05-03"), QStringLiteral("--paper"), QStringLiteral("A3")}
                               << QStringLiteral("A3");
        QTest::newRow("margin") << QStringList{QStringLiteral("2024-05-03"), QStringLiteral("--margin"),
                                               QStringLiteral("top")}
                                << QStringLiteral("top");
        QTest::newRow("notebook") << QStringList{QStringLiteral("2024-05-03"), QStringLiteral("--notebook"),
                                                 QStringLiteral("nope")}
                                  << QStringLiteral("nope");
        QTest::newRow("option") << QStringList{QStringLiteral("2024-05-03"), QStringLiteral("--colour")}
                                << QStringLiteral("--colour");
        // The option comes last, so no word is left to be its value.
        QTest::newRow("missing value") << QStringList{QStringLiteral("2024-05-03"), QStringLiteral("--paper")}
                                       << QStringLiteral("--paper");
    }
    void badArgumentsWriteNothing() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const QString out = home_.path(QStringLiteral("bad.pdf"));
        QStringList all{QStringLiteral("--pdf"), arguments.first(), out};
        // For the paper row the whole line becomes --pdf 2024-05-03 bad.pdf --paper A3.
        all << arguments.mid(1);
        const Run r = run(all);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // The rows share this path, so a file written by one of them would make the following rows
        // fail as well.
        QVERIFY(!QFile::exists(out));
    }

    // An option that is neither the program's nor the toolkit's stops before any window, with
    // the usage on standard error (no display is needed to say so).
    void unknownOptionPrintsTheUsage() {
        const Run r = run({QStringLiteral("--export-csv"), QStringLiteral("x")});
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(QStringLiteral("Unknown option: --export-csv")), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("Usage:")), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }

    void onlyTheToolkitsOptionsPass_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");  // -1: the window starts
        QTest::newRow("platform, style, reverse")
            << QStringList{"-platform", "offscreen", "-style", "Fusion", "-reverse"} << -1;
        // --qwindowtitle takes the next word as its value even when it begins with dashes, so
        // --not-an-option must not be reported as unknown.
        QTest::newRow("two dashes, = form, a value like an option")
            << QStringList{"--style=Fusion", "--qwindowtitle", "--not-an-option", "-session", "abc_1"} << -1;
        QTest::newRow("misspelt command") << QStringList{"--export-csv", "x"} << 2;
        // Known options do not end the check: the words after them are still examined.
        QTest::newRow("after toolkit options") << QStringList{"-platform", "offscreen", "--frobnicate"} << 2;
        QTest::newRow("= form the toolkit does not read") << QStringList{"-platform=offscreen"} << 2;
    }
    void onlyTheToolkitsOptionsPass() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        // The function returns an exit code when the program should stop, and nothing when it
        // should go on to the window. The -1 stands for nothing, so no window is opened here.
        QCOMPARE(runCommandLine(QStringList{QStringLiteral("VARNEL")} + arguments).value_or(-1), exitCode);
    }

    // With the toolkit's options the real program opens its window and draws the day page.
    void toolkitOptionsOpenTheWindow() {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home_.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.path(QStringLiteral(".config")));
        // With the platform and display variables gone, the window can open only if -platform
        // offscreen really reaches Qt.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        process.setProcessEnvironment(env);
        // The awaited line is found whichever stream it is written to.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(VARNEL_EXECUTABLE),
                      {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-style"),
                       QStringLiteral("Fusion"), QStringLiteral("-reverse")});
        QByteArray output;
        // readAll empties the buffer and a line may arrive in pieces, so the output is added up.
        // The wait also ends when the process stops early; the check below then shows what it
        // printed.
        QTRY_VERIFY_WITH_TIMEOUT((output += process.readAll()).contains("Day page first painted")
                                     || process.state() == QProcess::NotRunning,
                                 60000);
        QVERIFY2(output.contains("Day page first painted"), output.constData());
        // terminate only asks the process to end (SIGTERM on Unix). Exit code 0 means that it
        // closed down in the normal way.
        process.terminate();
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
    }

    void missingOutputIsABadArgument() {
        // --pdf takes two values, the day and the output path; with only the day the run ends as a
        // bad argument, with a message.
        const Run r = run({QStringLiteral("--pdf"), QStringLiteral("2024-05-03")});
        QCOMPARE(r.exitCode, 2);
        QVERIFY(!r.err.isEmpty());
    }
};

QTEST_MAIN(TestCommandLine)
#include "test_command_line.moc"
