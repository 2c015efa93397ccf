// Calendar files into timeline cards, against fixtures written after what common calendar
// programs emit: zones by TZID (an IANA name, a Windows name with its VTIMEZONE) and by Z,
// all-day events, a weekly rule with EXDATE and a moved occurrence, folded lines, alarms,
// floating times with DURATION and an open-ended daily rule.

#include "providers/calendar_import.h"
#include "services/exchange/ics_import.h"
#include "services/store/database_service.h"
#include "services/tasks/task_wait.h"

#include <QTemporaryDir>
#include <QtTest>
#include <ctime>

namespace {

// A file that can't be opened gives an empty array. The importer refuses empty input, so a missing
// fixture shows up as an exception in the test that uses it.
QByteArray fixture(const char* name) {
    QFile f(QStringLiteral(VARNEL_SOURCE_DIR "/tests/services/calendars/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes a time as its day key and the zero-padded local hour and minute, such as "2025-06-01
// 07:00". Seconds are dropped, so two times within the same minute look alike here.
QString clock(const DateTime& t) {
    const auto f = t.toLocal().fields();
    return QStringLiteral("%1 %2:%3")
        .arg(dateToKey(t))
        .arg(f.hour, 2, 10, QLatin1Char('0'))
        .arg(f.minute, 2, 10, QLatin1Char('0'));
}

// "title: start .. end" of every event read, in order.
QStringList summary(const IcsImport::Events& read) {
    QStringList out;
    for (const auto& e : read.events) out << e.title + QStringLiteral(": ") + clock(e.start) + QStringLiteral(" .. ") + clock(e.end);
    return out;
}

}  // namespace

// Checks the importer at three depths: read() turns bytes into events, plan() places them as cards
// on day pages, and CalendarImport runs both against a real store in a temporary folder. The
// expected times are all Tokyo local times, so they hold only after initTestCase() has set the
// zone.
class TestCalendarImport : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private Q_SLOTS:
    void initTestCase() {
        // Local times depend on the zone of the process. It is fixed before the first conversion,
        // and tzset() makes the C library take up the new value; without this the results would
        // differ from machine to machine.
        qputenv("TZ", "Asia/Tokyo");
        tzset();
    }

    // Each row gives the events in order of their start, and the reasons for entries that were
    // read but left out.
    void readsWhatCalendarProgramsWrite_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QList<int>>("skipReasons");
        // An all-day event ends at the midnight after its last day, so a single day off on 6 May
        // runs to 7 May 00:00. The one skipped entry is the cancelled event.
        QTest::newRow("zones by Z and TZID, all-day, alarm, folded note")
            << fixture("web_calendar.ics")
            << QStringList{"Standup, daily: 2025-05-05 10:00 .. 2025-05-05 11:30", "Day off: 2025-05-06 00:00 .. 2025-05-07 00:00",
                           "Call with New York: 2025-05-06 09:00 .. 2025-05-06 10:00"}
            << QList<int>{int(IcsImport::SkipReason::cancelled)};
        // Of the five Mondays from 5 May to 2 June, 12 and 19 May have no review at 17:00. The
        // moved occurrence appears under its own title on Tuesday 20 May and is sorted by its new
        // time. The conference covers 7 and 8 May, ending at midnight on the 9th.
        QTest::newRow("weekly rule, EXDATE, moved occurrence, longer than a day")
            << fixture("desktop_mail.ics")
            << QStringList{"週次レビュー: 2025-05-05 17:00 .. 2025-05-05 18:00", "Conference: 2025-05-07 00:00 .. 2025-05-09 00:00",
                           "週次レビュー（移動）: 2025-05-20 09:00 .. 2025-05-20 10:00",
                           "週次レビュー: 2025-05-26 17:00 .. 2025-05-26 18:00", "週次レビュー: 2025-06-02 17:00 .. 2025-06-02 18:00"}
            << QList<int>{};
        // An open-ended rule stops at the end of the file's other events.
        QTest::newRow("floating times, DURATION, open daily rule")
            << fixture("phone_calendar.ics")
            << QStringList{"Walk: 2025-06-01 07:00 .. 2025-06-01 07:45", "Walk: 2025-06-02 07:00 .. 2025-06-02 07:45",
                           "Walk: 2025-06-03 07:00 .. 2025-06-03 07:45", "Dentist: 2025-06-03 14:30 .. 2025-06-03 15:00"}
            << QList<int>{};
    }
    void readsWhatCalendarProgramsWrite() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, expected);
        QFETCH(QList<int>, skipReasons);
        const IcsImport::Events read = IcsImport::read(file);
        // Joined into one text, so that a failure prints the whole lists and not just the first
        // index that differs.
        QCOMPARE(summary(read).join(u'\n'), expected.join(u'\n'));
        QList<int> reasons;
        // Only the reasons are compared here, not how many events each of them covers.
        for (const auto& s : read.skipped) reasons << int(s.reason);
        QCOMPARE(reasons, skipReasons);
        // The all-day flag must be set on exactly these two titles, so an event that merely starts
        // at midnight could not pass for one by its times alone.
        for (const auto& e : read.events) QCOMPARE(e.allDay, e.title == u"Day off" || e.title == u"Conference");
    }

    void unfoldsAndUnescapesText() {
        const IcsImport::Events read = IcsImport::read(fixture("web_calendar.ics"));
        // Events are sorted by start, so index 0 is the stand-up on 5 May. The folded line has to
        // join up again with no break or extra space inside the sentence, while the line break
        // that belongs to the note stays.
        QCOMPARE(read.events[0].note, QStringLiteral("Line one\nLine two is long enough that the calendar program folds it "
                                                     "at seventy-five octets, as it must"));
        // The card id carries the UID of the event. The test asks only that it is contained, so
        // the rest of the id may take another form.
        QVERIFY(read.events[0].cardId.contains(QStringLiteral("7kq3vd9h2l1m@example.com")));
    }

    void aChosenRangeLimitsTheEvents() {
        // The rule still has to be worked out from its start on 5 May, before the range, for the
        // occurrence of 26 May to be found.
        const IcsImport::Events read =
            IcsImport::read(fixture("desktop_mail.ics"), QStringLiteral("2025-05-19"), QStringLiteral("2025-05-31"));
        QCOMPARE(summary(read), (QStringList{"週次レビュー（移動）: 2025-05-20 09:00 .. 2025-05-20 10:00",
                                             "週次レビュー: 2025-05-26 17:00 .. 2025-05-26 18:00"}));
        int outside = 0;
        // One skipped record can stand for several events, so the counts are added up and not the
        // records.
        for (const auto& s : read.skipped) outside += s.reason == IcsImport::SkipReason::outsideRange ? s.count : 0;
        QCOMPARE(outside, 3);  // 5 May, the conference, 2 June
    }

    void repeatsStopAtTheLimit() {
        // The rule has no end of its own, and the range covers six years of daily repeats, 2191
        // days. This tests the limit only while kLimit is below that number.
        const QByteArray endless = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:x\r\nSUMMARY:Pill\r\nDTSTART:20250101T080000\r\n"
                                   "RRULE:FREQ=DAILY\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
        const IcsImport::Events read = IcsImport::read(endless, QStringLiteral("2025-01-01"), QStringLiteral("2030-12-31"));
        QCOMPARE(read.events.size(), IcsImport::kLimit);
        // Everything past the limit is reported as one record, not one for each lost day.
        QCOMPARE(read.skipped.size(), 1);
        QCOMPARE(read.skipped.first().reason, IcsImport::SkipReason::beyondLimit);
    }

    void cardsGoToTheNextFreeColumns() {
        // Rows are half hours: row 18 is 09:00 and a height of 6 is three hours. The existing card
        // therefore blocks columns 0 and 1 until 12:00.
        DayPage busy = DayPage::empty(QStringLiteral("2025-05-05"));
        TimelineEntry mine;
        mine.id = QStringLiteral("mine");
        mine.gridX = 0;
        mine.gridY = 18;  // 09:00 .. 12:00 over the first two columns
        mine.gridWidth = 2;
        mine.gridHeight = 6;
        busy.timelineEntries = {mine};
        const IcsImport::Plan plan =
            IcsImport::plan(IcsImport::read(fixture("web_calendar.ics")), {{busy.date, busy}}, CategoryType::business);
        const TimelineEntry standup = plan.cardsByDay.value(QStringLiteral("2025-05-05")).value(0);
        QCOMPARE(standup.title, QStringLiteral("Standup, daily"));
        // The stand-up from 10:00 to 11:30 starts at row 20 and is 3 rows high. It overlaps the
        // existing card, so it moves to column 2 and keeps its width of 2.
        QCOMPARE((QList<int>{standup.gridX, standup.gridY, standup.gridWidth, standup.gridHeight}), (QList<int>{2, 20, 2, 3}));
        QCOMPARE(standup.category, CategoryType::business);
        // Two cards on the 6th: the all-day one at midnight, the call at 09:00, both in column 0.
        const auto sixth = plan.cardsByDay.value(QStringLiteral("2025-05-06"));
        QCOMPARE(sixth.size(), 2);
        // The call at 09:00 is row 18. It can share column 0 with the all-day card only because
        // that card does not fill the column down to that row.
        QCOMPARE((QList<int>{sixth[0].gridX, sixth[0].gridY, sixth[1].gridX, sixth[1].gridY}), (QList<int>{0, 0, 0, 18}));

        // Three events at the same time: side by side, then narrower, never off the grid.
        QByteArray crowded = "BEGIN:VCALENDAR\r\n";
        for (int i = 0; i < 5; ++i) {
            crowded += "BEGIN:VEVENT\r\nUID:c" + QByteArray::number(i) +
                       "\r\nDTSTART:20250701T100000\r\nDTEND:20250701T110000\r\nSUMMARY:x\r\nEND:VEVENT\r\n";
        }
        crowded += "END:VCALENDAR\r\n";
        QList<int> columns;
        const IcsImport::Plan full = IcsImport::plan(IcsImport::read(crowded), {}, CategoryType::private_);
        for (const auto& c : full.cardsByDay.first()) {
            // Each card adds its column and then its width. The first takes columns 0 and 1, the
            // second 2 and 3; with both halves taken, the others get a width of 1 at column 3.
            columns << c.gridX << c.gridWidth;
        }
        QCOMPARE(columns, (QList<int>{0, 2, 2, 2, 3, 1, 3, 1, 3, 1}));  // the rest lie over the last column
    }

    // Runs the import from preview to apply and then repeats it. The preview compares the file
    // with the stored days and yields a plan; apply writes that plan and returns the number of
    // cards it added.
    void importingTwiceAddsNothingTwice() {
        DatabaseService database(dir_.path());
        database.switchDatabase(QStringLiteral("work"));
        DayPage before = DayPage::empty(QStringLiteral("2025-05-26"));
        // These notes show later that apply adds cards to a stored day and does not replace the
        // page.
        before.notes = QStringLiteral("kept");
        waitForTask(database.saveDayCache(before));

        const QByteArray file = fixture("desktop_mail.ics");
        const IcsImport::Plan first = waitForTask(CalendarImport::preview(database, file, {}, {}, CategoryType::private_));
        QCOMPARE(first.cardCount(), 5);
        QCOMPARE(waitForTask(CalendarImport::apply(database, first, CategoryType::private_)), 5);

        const auto monday = waitForTask(database.getDay(QStringLiteral("2025-05-26")));
        QVERIFY(monday);
        QCOMPARE(monday->notes, QStringLiteral("kept"));
        QCOMPARE(monday->timelineEntries.size(), 1);
        QCOMPARE(monday->timelineEntries.first().title, QStringLiteral("週次レビュー"));
        // Every changed day waits for upload.
        QStringList queued;
        for (const auto& change : waitForTask(database.getPendingChanges())) queued << change.entityId;
        // The order of the queue is not part of this test, so the ids are sorted before they are
        // compared.
        std::sort(queued.begin(), queued.end());
        QCOMPARE(queued, (QStringList{"2025-05-05", "2025-05-07", "2025-05-20", "2025-05-26", "2025-06-02"}));

        const IcsImport::Plan again = waitForTask(CalendarImport::preview(database, file, {}, {}, CategoryType::private_));
        QCOMPARE(again.cardCount(), 0);
        int there = 0;
        // This counts records, not their count field: each of the five events must be reported on
        // its own.
        for (const auto& s : again.skipped) there += s.reason == IcsImport::SkipReason::alreadyThere;
        QCOMPARE(there, 5);
        // The old plan still holds five cards. Applying it again must add none, so apply has to
        // check the stored days itself and cannot rely on the preview being up to date.
        QCOMPARE(waitForTask(CalendarImport::apply(database, first, CategoryType::private_)), 0);
        QCOMPARE(waitForTask(database.getDay(QStringLiteral("2025-05-26")))->timelineEntries.size(), 1);
    }

    void refusesWhatIsNotACalendar_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("csv") << QByteArray("date,title\n2025-05-01,x\n");
        QTest::newRow("backup") << QByteArray(R"({"days":[{"date":"2025-05-01"}]})");
        // A lone byte E9 is "é" in Latin-1 but is not valid UTF-8, although the calendar structure
        // around it is complete.
        QTest::newRow("not utf-8") << QByteArray("BEGIN:VCALENDAR\r\nSUMMARY:\xE9\r\nEND:VCALENDAR\r\n");
        // Neither the event nor the calendar is closed, as in a file whose download broke off. It
        // must be refused as a whole.
        QTest::newRow("cut off") << QByteArray("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:x\r\n");
        QTest::newRow("empty") << QByteArray();
    }
    void refusesWhatIsNotACalendar() {
        QFETCH(QByteArray, bytes);
        // Exceptions derived from std::runtime_error pass as well.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, IcsImport::read(bytes));
    }
};

// Runs with a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestCalendarImport)
#include "test_calendar_import.moc"
