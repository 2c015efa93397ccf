// Calendar and Markdown exports, calendar import and the PDF of a span of days from the
// command line, through the real executable as a script runs it: files, messages, exit codes.

#include "command_line_home.h"
#include "models/notebook_profile.h"
#include "services/store/database_service.h"
#include "poppler_tools.h"
#include "python_readers.h"
#include "services/store/database_service.h"
#include "services/tasks/task_wait.h"

#include <QDir>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// Seeds one home directory with two local notebooks, then starts the program on it repeatedly and
// checks the exit code, the error text and the files left behind. Exports are read back with
// separate Python and PDF readers, the import by opening the notebook's database from the test
// itself. The home is shared by the whole class and Qt Test runs the slots in the order they are
// declared, so a test that changed the notebook work would shift the days and pages the later ones
// count.
class TestCommandLineExchange : public QObject {
    Q_OBJECT

    CommandLineHome home_;

    QString documents() const { return home_.documents(); }
    QString path(const QString& name) const { return home_.path(name); }
    QString writeFile(const QString& name, const QByteArray& bytes) { return home_.writeFile(name, bytes); }
    int run(const QStringList& arguments, QString* err = nullptr) {
        const CommandLineHome::Run r = home_.run(arguments);
        if (err) *err = r.err;
        return r.exitCode;
    }

    // Qt reports the file owner's bits and the current user's bits separately; a file of mode 0600
    // owned by whoever runs the test has both pairs set. The comparison is exact, so one group or
    // other bit makes it fail.
    static QFileDevice::Permissions ownerOnly() {
        return QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
    }

private Q_SLOTS:
    void initTestCase() {
        // Set before the first DateTime::local, because the cards' times and the +09:00 expected
        // in the export depend on the zone; tzset makes the C library take it up.
        qputenv("TZ", "Asia/Tokyo");
        tzset();
        NotebookProfile work;
        work.id = QStringLiteral("work");
        work.label = QStringLiteral("Work");
        work.dbName = QStringLiteral("work_db");
        work.isLocal = true;
        NotebookProfile home = work;
        home.id = QStringLiteral("home");
        home.label = QStringLiteral("Home");
        home.dbName = QStringLiteral("home_db");
        // Tests that name no notebook expect the days of work. The language and the holiday
        // setting decide the headings and sheet texts compared below.
        home_.writeProfiles({work, home}, QStringLiteral("work"),
                            {{"app_language", QStringLiteral("en")}, {"show_japanese_holidays", true}});
        DatabaseService database(documents());
        database.switchDatabase(QStringLiteral("work_db"));
        // The gaps matter: 2, 4, 5 and 7 May have no page, and 1 May lies before the ranges that
        // start on the 2nd or 3rd.
        for (int d : {1, 3, 6}) {
            DayPage page = DayPage::empty(QStringLiteral("2025-05-%1").arg(d, 2, 10, QLatin1Char('0')));
            page.notes = QStringLiteral("# notes of day %1").arg(d);
            TimelineEntry card;
            card.id = QStringLiteral("card-%1").arg(d);
            card.title = QStringLiteral("Meeting %1").arg(d);
            card.start = DateTime::local(2025, 5, d, 9, 0);
            card.end = DateTime::local(2025, 5, d, 10, 0);
            // A copy with the same title but its own id and no times, so each day has one card
            // that a calendar file leaves out.
            TimelineEntry untimed = card;
            untimed.id += QStringLiteral("-u");
            untimed.start.reset();
            untimed.end.reset();
            page.timelineEntries = {card, untimed};
            page.todos = {TodoItem{QStringLiteral("t%1").arg(d), QStringLiteral("task %1").arg(d), d == 3, CategoryType::private_}};
            waitForTask(database.saveDayCache(page));
        }
    }

    void exportsACalendarFile() {
        const QString out = path("may.ics");
        QString err;
        QCOMPARE(run({"--export-ics", out, "--from", "2025-05-02", "--to", "2025-05-31"}, &err), 0);
        // From 2 May on, the untimed cards of the 3rd and the 6th are counted and that of the 1st
        // is not. Leaving them out is only reported; the exit code stays 0.
        QVERIFY2(err.contains(QStringLiteral("2 cards without times")), qPrintable(err));
        QCOMPARE(QFile::permissions(out), ownerOnly());
        QStringList events;
        for (const auto& v : readers::read(QStringLiteral("read_ics.py"), out)) {
            const QJsonObject o = v.toObject();
            // Summary and start go into one string, so a single comparison covers which cards were
            // exported, their order and their offset.
            if (o.value("type").toString() == u"VEVENT") events << o.value("SUMMARY").toString() + u' ' + o.value("DTSTART").toObject().value("datetime").toString();
        }
        QCOMPARE(events, (QStringList{"Meeting 3 2025-05-03T09:00:00+09:00", "Meeting 6 2025-05-06T09:00:00+09:00"}));
    }

    void exportsMarkdownAsOneFileOrAFolder() {
        const QString one = path("all.md");
        QCOMPARE(run({"--export-md", one}), 0);
        QCOMPARE(QFile::permissions(one), ownerOnly());
        QStringList headings;
        for (const auto& v : readers::read(QStringLiteral("read_markdown.py"), one)) {
            const QJsonObject o = v.toObject();
            if (o.value("kind").toString() == u"heading" && o.value("level").toInt() == 1) headings << o.value("text").toString();
        }
        // Date, weekday and holiday (3 and 6 May are holidays in Japan).
        QCOMPARE(headings, (QStringList{"Thu, May 1, 2025", "Sat, May 3, 2025 — 憲法記念日",
                                        "Tue, May 6, 2025 — 振替休日"}));

        // The trailing slash asks for a folder with one file a day; the test does not create the
        // folder itself. Without --to the range is open at its end.
        const QString folder = path("days") + u'/';
        QCOMPARE(run({"--export-md", folder, "--from", "2025-05-03"}), 0);
        QCOMPARE(QDir(folder).entryList(QDir::Files), (QStringList{"2025-05-03.md", "2025-05-06.md"}));
        QFile day(folder + QStringLiteral("2025-05-03.md"));
        QVERIFY(day.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(day.readAll());
        // The untimed card has the same title but no time range in front, and follows the timed
        // one as on the page.
        QVERIFY2(text.contains(QStringLiteral("- 09:00–10:00 **Meeting 3**\n- **Meeting 3**\n")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("- [x] task 3")), qPrintable(text));
        // The leading # of the note is escaped. Otherwise it would be read as a heading of level 1
        // and add entries to the headings compared above.
        QVERIFY2(text.contains(QStringLiteral("\\# notes of day 3")), qPrintable(text));
    }

    void importsACalendarOnceIntoANamedNotebook() {
        const QString file = writeFile("in.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:e1@example.com\r\n"
                                                 "DTSTART:20250710T010000Z\r\nDTEND:20250710T020000Z\r\nSUMMARY:Imported\r\n"
                                                 "END:VEVENT\r\nEND:VCALENDAR\r\n");
        // The second run must succeed as well and add nothing. Without --notebook the event would
        // go to work instead of home.
        for (int i = 0; i < 2; ++i) QCOMPARE(run({"--import-ics", file, "--notebook", "home"}), 0);
        DatabaseService database(documents());
        database.switchDatabase(QStringLiteral("home_db"));
        const auto day = waitForTask(database.getDay(QStringLiteral("2025-07-10")));
        QVERIFY(day);
        QCOMPARE(day->timelineEntries.size(), 1);
        // 01:00 UTC plus nine hours is 10:00, and at two grid rows an hour that is row 20.
        QCOMPARE(day->timelineEntries.first().gridY, 20);  // 10:00 in Tokyo
        QCOMPARE(waitForTask(database.getPendingChanges()).size(), 1);
    }

    void printsASpanOfDays() {
        const QString out = path("week.pdf");
        QCOMPARE(run({"--pdf", "2025-05-01..2025-05-07", out, "--margin", "alternate"}), 0);
        QCOMPARE(QFile::permissions(out), ownerOnly());
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const poppler::PdfFile pdf(f.readAll());
        // Both ends of the span count and empty days are printed by default: 1 to 7 May gives
        // seven sheets, which makes sheet 5 the 5th of May.
        QCOMPARE(pdf.info(QStringLiteral("Pages")).toInt(), 7);
        // The sheets are in the program's language, English here, the holiday's name too.
        QVERIFY(pdf.layoutText(5).contains(QStringLiteral("Children's Day")));

        // Written over the PDF of the first run. Only 1, 3 and 6 May have pages, hence three
        // sheets.
        QCOMPARE(run({"--pdf", "2025-05-01..2025-05-07", out, "--empty", "skip"}), 0);
        QFile skipped(out);
        QVERIFY(skipped.open(QIODevice::ReadOnly));
        QCOMPARE(poppler::PdfFile(skipped.readAll()).info(QStringLiteral("Pages")).toInt(), 3);
    }

    // Arguments starting with @ stand for paths, which the test fills in when it runs. The message
    // is a piece the error text must contain, mostly the argument at fault.
    void badInputWritesNothing_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        const QString csv = QStringLiteral("%1/not-a-calendar.csv");
        QTest::newRow("range backwards") << QStringList{"--pdf", "2025-05-07..2025-05-01", "@out"} << "2025-05-07..2025-05-01";
        QTest::newRow("range shape") << QStringList{"--pdf", "2025-05-01..", "@out"} << "2025-05-01..";
        QTest::newRow("empty choice") << QStringList{"--pdf", "2025-05-01..2025-05-02", "@out", "--empty", "maybe"} << "maybe";
        QTest::newRow("export range backwards") << QStringList{"--export-ics", "@out", "--from", "2025-06-01", "--to", "2025-05-01"}
                                                << "2025-06-01";
        QTest::newRow("md bad day") << QStringList{"--export-md", "@out", "--to", "2025-13-01"} << "2025-13-01";
        QTest::newRow("unknown notebook") << QStringList{"--export-ics", "@out", "--notebook", "nope"} << "nope";
        QTest::newRow("unreadable file") << QStringList{"--import-ics", "@missing"} << "missing";
        QTest::newRow("not a calendar") << QStringList{"--import-ics", "@csv"} << "calendar";
    }
    void badInputWritesNothing() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        // Its one row is dated 2025-08-01, the day looked up at the end to show that nothing of
        // the file was stored.
        writeFile("csv", "date,title\n2025-08-01,x\n");
        const QString out = path("bad.out");
        // Replaced in place: @out becomes the output path, and of the others the rest of the word
        // is the file name, so @missing names a file that was never written.
        for (QString& a : arguments) {
            if (a == u"@out") a = out;
            else if (a.startsWith(u'@')) a = path(a.mid(1));
        }
        QString err;
        // Exactly 2, so a run that ends with another failure code does not pass as a rejected
        // command.
        QCOMPARE(run(arguments, &err), 2);
        QVERIFY2(err.contains(message), qPrintable(err));
        QVERIFY(!QFile::exists(out));
        DatabaseService database(documents());
        database.switchDatabase(QStringLiteral("work_db"));
        QVERIFY(!waitForTask(database.getDay(QStringLiteral("2025-08-01"))));
    }
};

QTEST_GUILESS_MAIN(TestCommandLineExchange)
#include "test_command_line_exchange.moc"
