/*
 * Checks the text form of DateTime, the parser that reads it back, the day keys derived from it
 * and the clock spans shown on cards. Slots ending in _data fill a table of rows, and QtTest runs
 * the slot of the same base name once per row. The time zone of the process is shared state:
 * initTestCase sets Tokyo, and the slots that switch to another zone set Tokyo again as their last
 * step. Expected local values such as 23:05 for 14:05Z hold only under that zone, so a new test
 * that changes TZ has to put it back too.
 */
#include "models/clock_text.h"
#include "models/date_time.h"
#include "models/day_key.h"
#include "models/day_page.h"

#include <QTest>
#include <ctime>
#include <optional>

// Lets addColumn and QFETCH carry an optional end time through QVariant, which the clockSpans
// table needs.
Q_DECLARE_METATYPE(std::optional<DateTime>)

// Date-time text form, its parser and day keys.
class TestDateTime : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this slot once before the first test, so the tables and tests below can count on
    // Tokyo, nine hours ahead of UTC and without clock changes in the years used here.
    void initTestCase() {
        // Fixed zones so that local values mean the same on every machine.
        qputenv("TZ", "Asia/Tokyo");
        // Setting the variable changes only the environment; tzset makes the C library load the
        // zone from it. Without this call, conversions such as localtime_r may go on using the
        // zone loaded earlier.
        tzset();
    }

    // Rows give an instant in microseconds, the UTC flag and the text expected for the pair. The
    // table is used in both directions, so a text listed here must also be one the parser accepts.
    void writesText_data() {
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<bool>("utc");
        QTest::addColumn<QString>("text");
        // 2024-05-03T14:05:09.123Z
        const qint64 base = 1714745109123000;
        // The microseconds end in 000, so three fraction digits are enough; the next row adds 456
        // and needs six.
        QTest::newRow("utc millis") << base << true << "2024-05-03T14:05:09.123Z";
        QTest::newRow("utc micros") << base + 456 << true << "2024-05-03T14:05:09.123456Z";
        // 14:05 in UTC is 23:05 in Tokyo. The missing Z is what marks the text as local.
        QTest::newRow("local is +9h, no zone") << base << false << "2024-05-03T23:05:09.123";
        QTest::newRow("epoch local") << qint64(0) << false << "1970-01-01T09:00:00.000";
        // One microsecond before the epoch has to round down to second -1 with 999999
        // microseconds. Division that rounds toward zero would give second 0 and a negative
        // fraction.
        QTest::newRow("before epoch") << qint64(-1) << true << "1969-12-31T23:59:59.999999Z";
        // Years below 1000 are padded to four digits. The qint64 cast makes the value match the
        // column type exactly, because QtTest compares types and qint64 need not be the same type
        // as another 64-bit integer.
        QTest::newRow("year 999") << qint64(DateTime::utc(999, 1, 2).microsecondsSinceEpoch()) << true
                                  << "0999-01-02T00:00:00.000Z";
        // From year 10000 on, the year is written with a sign and six digits, so the parser can
        // tell where it ends.
        QTest::newRow("year 10000") << qint64(DateTime::utc(10000, 1, 1).microsecondsSinceEpoch()) << true
                                    << "+010000-01-01T00:00:00.000Z";
        // Negative years use the same six-digit form: year -1 becomes -000001.
        QTest::newRow("year -1") << qint64(DateTime::utc(-1, 12, 31).microsecondsSinceEpoch()) << true
                                 << "-000001-12-31T00:00:00.000Z";
    }
    // Checks one row by writing the instant and then parsing the expected text back, so writer and
    // parser can't drift apart unnoticed.
    void writesText() {
        QFETCH(qint64, micros);
        QFETCH(bool, utc);
        QFETCH(QString, text);
        const auto dt = DateTime::fromMicroseconds(micros, utc);
        QCOMPARE(dt.toText(), text);
        // Every written text reads back as the same value.
        const auto back = DateTime::tryParse(text);
        // QVERIFY leaves the function when it fails, so the lines below do not dereference an
        // empty optional.
        QVERIFY(back.has_value());
        QCOMPARE(back->microsecondsSinceEpoch(), micros);
        // The instant alone is not enough: a local and a UTC value can share it, and the flag
        // decides how the value is written next time.
        QCOMPARE(back->isUtc(), utc);
    }

    // Shapes that are read although toText would not write most of them. The utc column is true
    // where the text carries Z or an offset and false where it names no zone and is taken as local
    // time.
    void parsesAcceptedShapes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("utcText");  // the instant, written in UTC
        QTest::addColumn<bool>("utc");
        // Midnight in Tokyo is 15:00 UTC on the day before, hence 4 March.
        QTest::newRow("date only is local midnight") << "2024-03-05" << "2024-03-04T15:00:00.000Z" << false;
        QTest::newRow("T and minutes") << "2024-03-05T10:30" << "2024-03-05T01:30:00.000Z" << false;
        QTest::newRow("space separator") << "2024-03-05 10:30:15" << "2024-03-05T01:30:15.000Z" << false;
        QTest::newRow("one fraction digit") << "2024-03-05T10:30:15.5Z" << "2024-03-05T10:30:15.500Z" << true;
        // Digits after the sixth are cut off, not rounded: .123456789 becomes .123456 and not
        // .123457.
        QTest::newRow("nine digits truncate") << "2024-03-05T10:30:15.123456789Z" << "2024-03-05T10:30:15.123456Z"
                                              << true;
        QTest::newRow("offset with colon") << "2024-03-05T10:30:00+09:00" << "2024-03-05T01:30:00.000Z" << true;
        // An offset is subtracted to reach UTC, so 10:30 at -01:30 is 10:30 plus 1:30, which is
        // 12:00.
        QTest::newRow("offset compact") << "2024-03-05T10:30:00-0130" << "2024-03-05T12:00:00.000Z" << true;
        QTest::newRow("offset hours only") << "2024-03-05T10:30+02" << "2024-03-05T08:30:00.000Z" << true;
        QTest::newRow("six-digit year") << "+012345-06-07T00:00:00.000Z" << "+012345-06-07T00:00:00.000Z" << true;
    }
    // Compares by instant, after toUtc, so local and UTC rows can share one expected column.
    // isReadable takes a std::string and must agree with tryParse on the same text.
    void parsesAcceptedShapes() {
        QFETCH(QString, text);
        QFETCH(QString, utcText);
        QFETCH(bool, utc);
        const auto dt = DateTime::tryParse(text);
        QVERIFY2(dt.has_value(), qPrintable(text));
        QVERIFY(DateTime::isReadable(text.toStdString()));
        // A text with an offset comes back as a UTC value; the offset itself shifts the instant
        // and is not kept as a zone.
        QCOMPARE(dt->isUtc(), utc);
        QCOMPARE(dt->toUtc().toText(), utcText);
    }

    void rejectsOtherShapes_data() {
        QTest::addColumn<QString>("text");
        // Wrong shapes are mixed with right shapes that hold impossible values, such as
        // 2024-02-30. 12345-01-01 lacks the sign a longer year needs, and +2024-01-01 has the sign
        // but only four digits. The last entry uses full-width digits, which Unicode-aware checks
        // such as QChar::isDigit accept but this parser must refuse.
        for (const char* bad :
             {"", "2024", "2024-3-5", "24-03-05", "2024/03/05", "2024-03-05T", "2024-03-05T10", "2024-03-05T1:30",
              "2024-03-05T10:30:", "2024-03-05T10:30:00.", "2024-03-05T10:30:00Zjunk", "2024-03-05x",
              "2024-13-01", "2024-02-30", "2024-03-05T24:00", "2024-03-05T10:60", "12345-01-01", "+2024-01-01",
              " 2024-03-05", "2024-03-05T10:30+9", "２０２４-03-05"}) {
            QTest::newRow(bad) << QString::fromUtf8(bad);
        }
    }
    // The three entry points must refuse the same texts in their own way: tryParse returns
    // nothing, isReadable returns false and parse throws.
    void rejectsOtherShapes() {
        QFETCH(QString, text);
        QVERIFY(!DateTime::tryParse(text).has_value());
        QVERIFY(!DateTime::isReadable(text.toStdString()));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, DateTime::parse(text));
    }

    // Covers the way from a DateTime to its key and back, then steps by calendar days on the keys
    // themselves.
    void dayKeys() {
        QCOMPARE(dateToKey(DateTime::local(2024, 3, 5, 23, 59)), QStringLiteral("2024-03-05"));
        QCOMPARE(dateToKey(DateTime::local(999, 7, 1)), QStringLiteral("0999-07-01"));
        // A UTC value keys by its own (UTC) calendar date, not the local one.
        QCOMPARE(dateToKey(DateTime::utc(2024, 3, 5, 20, 0)), QStringLiteral("2024-03-05"));
        // 20:00 UTC on the 5th is 05:00 in Tokyo on the 6th, so converting to local first changes
        // the key.
        QCOMPARE(dateToKey(DateTime::utc(2024, 3, 5, 20, 0).toLocal()), QStringLiteral("2024-03-06"));

        const auto midnight = DateTime::local(2024, 3, 5);
        QCOMPARE(dayKeyToDate(QStringLiteral("2024-03-05")), midnight);
        // dayKeyToDate reads leniently, so a key without padding gives the same midnight as the
        // padded one.
        QCOMPARE(dayKeyToDate(QStringLiteral("2024-3-5")), midnight);
        QVERIFY(!dayKeyToDate(QStringLiteral("2024-03-05")).isUtc());
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, dayKeyToDate(QStringLiteral("2024-03")));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, dayKeyToDate(QStringLiteral("2024-ab-05")));

        // Stepping keys by calendar days, across month, leap-day and year ends.
        QCOMPARE(addDaysToKey(QStringLiteral("2024-02-28"), 1), QStringLiteral("2024-02-29"));
        // 2024 is a leap year, so the day before 1 March is the 29th; in the 2023 row below it is
        // the 28th.
        QCOMPARE(addDaysToKey(QStringLiteral("2024-03-01"), -1), QStringLiteral("2024-02-29"));
        QCOMPARE(addDaysToKey(QStringLiteral("2023-03-01"), -1), QStringLiteral("2023-02-28"));
        QCOMPARE(addDaysToKey(QStringLiteral("2024-12-31"), 1), QStringLiteral("2025-01-01"));
        // Keys count a year 0, which QDate does not have: the day before 0001-01-01 is in year
        // 0000, not in year -1.
        QCOMPARE(addDaysToKey(QStringLiteral("0001-01-01"), -1), QStringLiteral("0000-12-31"));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, addDaysToKey(QStringLiteral("2024-ab-05"), 1));
        QCOMPARE(calendarDateOfKey(QStringLiteral("2024-02-29")), QDate(2024, 2, 29));
        // An unreadable key gives an invalid QDate here, whereas addDaysToKey and dayKeyToDate
        // throw.
        QVERIFY(!calendarDateOfKey(QStringLiteral("2024-02")).isValid());
    }

    // One reading of day keys for the whole program: strictly (isDayKey: stored keys, the
    // command line, the printed sheet's date) and leniently (dayKeyFields: what the page
    // functions and the holiday calculation accept).
    void readsDayKeys_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("strict");
        QTest::addColumn<QString>("fields");  // "y m d", empty when it does not read
        QTest::newRow("plain") << "2024-05-03" << true << "2024 5 3";
        QTest::newRow("leap day") << "2024-02-29" << true << "2024 2 29";
        // The lenient reading only splits the key into numbers and does not ask the calendar, so
        // 29 February 2023 still yields its fields while the strict reading refuses it.
        QTest::newRow("no leap day") << "2023-02-29" << false << "2023 2 29";
        // 1900 divides by 100 but not by 400, so it has no 29 February.
        QTest::newRow("century no leap") << "1900-02-29" << false << "1900 2 29";
        QTest::newRow("five-digit year") << "12024-12-31" << true << "12024 12 31";
        // The strict form needs at least four year digits; 0987 would be the padded spelling of
        // this year.
        QTest::newRow("short year") << "987-03-04" << false << "987 3 4";
        QTest::newRow("one-digit month") << "2024-3-5" << false << "2024 3 5";
        QTest::newRow("month 13") << "2024-13-01" << false << "2024 13 1";
        QTest::newRow("day 0") << "2024-01-00" << false << "2024 1 0";
        QTest::newRow("letters") << "2024-ab-05" << false << "";
        QTest::newRow("two pieces") << "2024-03" << false << "";
        QTest::newRow("empty") << "" << false << "";
        QTest::newRow("slashes") << "2024/03/05" << false << "";
        // The lenient reading takes the first three numbers and ignores the fourth; the strict one
        // refuses the key.
        QTest::newRow("fourth number") << "2024-03-05-1" << false << "2024 3 5";
    }

    void readsDayKeys() {
        QFETCH(QString, key);
        QFETCH(bool, strict);
        QFETCH(QString, fields);
        QCOMPARE(isDayKey(key), strict);
        const auto f = dayKeyFields(key);
        // A key that does not read gives a null QString, which compares equal to the empty text in
        // the table.
        QCOMPARE(f ? QStringLiteral("%1 %2 %3").arg(f->year).arg(f->month).arg(f->day) : QString(), fields);
        // Every key that reads strictly is written back the same from its date.
        if (strict) QCOMPARE(dayKeyOfDate(calendarDateOfKey(key)), key);
    }

    void writesDayKeys() {
        QCOMPARE(formatDayKey(2024, 5, 3), QStringLiteral("2024-05-03"));
        QCOMPARE(formatDayKey(987, 3, 4), QStringLiteral("0987-03-04"));
        // The minus sign stands outside the four-digit padding, giving -0044 and not -044.
        QCOMPARE(formatDayKey(-44, 3, 15), QStringLiteral("-0044-03-15"));
        QCOMPARE(dayKeyOfDate(QDate(2025, 12, 1)), QStringLiteral("2025-12-01"));
    }

    // Runs in Berlin, one hour ahead of UTC in winter and two in summer, to show that the offset
    // is taken for the date in question and not for today.
    void localFieldsAcrossDaylightSaving() {
        qputenv("TZ", "Europe/Berlin");
        tzset();
        // 2024-03-31 02:30 does not exist in Berlin; 2024-10-27 02:30 happens twice. Keys stay right.
        QCOMPARE(dateToKey(DateTime::local(2024, 3, 31, 12)), QStringLiteral("2024-03-31"));
        const auto summer = DateTime::local(2024, 7, 1, 12);
        QCOMPARE(summer.toUtc().toText(), QStringLiteral("2024-07-01T10:00:00.000Z"));
        QCOMPARE(summer.toText(), QStringLiteral("2024-07-01T12:00:00.000"));
        QCOMPARE(DateTime::local(2024, 1, 1, 12).toUtc().toText(), QStringLiteral("2024-01-01T11:00:00.000Z"));
        // A wall time in the spring gap moves forward by the gap; one that occurs twice in
        // autumn takes its later instant.
        QCOMPARE(DateTime::local(2024, 3, 31, 2, 30).toUtc().toText(), QStringLiteral("2024-03-31T01:30:00.000Z"));
        // 02:30 counted with the winter offset is 01:30 UTC. By then Berlin is already two hours
        // ahead, so the same instant is shown as 03:30.
        QCOMPARE(DateTime::local(2024, 3, 31, 2, 30).toText(), QStringLiteral("2024-03-31T03:30:00.000"));
        // 02:30 happens at 00:30 UTC in summer time and again at 01:30 UTC in winter time; the
        // second is taken.
        QCOMPARE(DateTime::local(2024, 10, 27, 2, 30).toUtc().toText(), QStringLiteral("2024-10-27T01:30:00.000Z"));
        // One second before 02:00 the time is not yet ambiguous, so the summer offset applies and
        // the UTC date is still the 26th.
        QCOMPARE(DateTime::tryParse(QStringLiteral("2024-10-27T01:59:59"))->toUtc().toText(),
                 QStringLiteral("2024-10-26T23:59:59.000Z"));
        // Weekday: 2024-03-31 was a Sunday.
        QCOMPARE(DateTime::local(2024, 3, 31, 12).fields().weekday, 7);
        // Later slots run in the same process and see the same environment.
        qputenv("TZ", "Asia/Tokyo");
        tzset();
    }

    // Wall times around clock changes in zones east and west of UTC, by the system's rules.
    void wallTimesInZones_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("wall");      // local fields as text, read with tryParse
        QTest::addColumn<QString>("instant");   // expected UTC text
        QTest::addColumn<QString>("shown");     // expected local text of that instant
        // Takes plain literals and converts them to the column types in one place; a literal of
        // another type in a row would not match its column.
        const auto row = [](const char* name, const char* zone, const char* wall, const char* instant, const char* shown) {
            QTest::newRow(name) << QByteArray(zone) << QString::fromLatin1(wall) << QString::fromLatin1(instant)
                                << QString::fromLatin1(shown);
        };
        row("Tokyo plain", "Asia/Tokyo", "2024-07-01T12:00", "2024-07-01T03:00:00.000Z", "2024-07-01T12:00:00.000");
        // In a gap row, wall and shown differ by the size of the gap. In the rows for times that
        // occur twice they are equal, and only the instant tells which of the two was taken.
        row("Berlin gap", "Europe/Berlin", "2024-03-31T02:30", "2024-03-31T01:30:00.000Z", "2024-03-31T03:30:00.000");
        row("Berlin twice", "Europe/Berlin", "2024-10-27T02:30", "2024-10-27T01:30:00.000Z", "2024-10-27T02:30:00.000");
        // Lord Howe moves its clocks by half an hour, so code that assumes a full hour fails here:
        // 02:15 at +10:30 is 15:45 UTC, shown at +11:00 as 02:45.
        row("Lord Howe gap", "Australia/Lord_Howe", "2024-10-06T02:15", "2024-10-05T15:45:00.000Z",
            "2024-10-06T02:45:00.000");
        row("Lord Howe twice", "Australia/Lord_Howe", "2024-04-07T01:45", "2024-04-06T15:15:00.000Z",
            "2024-04-07T01:45:00.000");
        // The IANA zone data describes Irish winter time as the daylight saving period, with a
        // negative shift. Code that takes the daylight flag to mean one hour ahead goes wrong in
        // these rows.
        row("Dublin gap", "Europe/Dublin", "2024-03-31T01:30", "2024-03-31T01:30:00.000Z", "2024-03-31T02:30:00.000");
        row("Dublin twice", "Europe/Dublin", "2024-10-27T01:30", "2024-10-27T01:30:00.000Z", "2024-10-27T01:30:00.000");
        row("Dublin winter", "Europe/Dublin", "2024-01-15T09:00", "2024-01-15T09:00:00.000Z", "2024-01-15T09:00:00.000");
        row("New York gap", "America/New_York", "2024-03-10T02:30", "2024-03-10T07:30:00.000Z",
            "2024-03-10T03:30:00.000");
        row("New York twice", "America/New_York", "2024-11-03T01:30", "2024-11-03T06:30:00.000Z",
            "2024-11-03T01:30:00.000");
        // Where the gap starts at midnight, the day has no 00:00 to 00:59. The result must move
        // forward and stay on 10 March, not fall back to the 9th.
        row("Havana gap at midnight", "America/Havana", "2024-03-10T00:30", "2024-03-10T05:30:00.000Z",
            "2024-03-10T01:30:00.000");
        row("Havana twice", "America/Havana", "2024-11-03T00:30", "2024-11-03T05:30:00.000Z", "2024-11-03T00:30:00.000");
        row("Santiago gap at midnight", "America/Santiago", "2024-09-08T00:00", "2024-09-08T04:00:00.000Z",
            "2024-09-08T01:00:00.000");
        // The clock goes back from midnight to 23:00, so the repeated hour belongs to the day
        // before: 23:30 is 02:30 UTC first and 03:30 UTC the second time.
        row("Santiago twice", "America/Santiago", "2024-04-06T23:30", "2024-04-07T03:30:00.000Z",
            "2024-04-06T23:30:00.000");
        row("Sao Paulo gap at midnight", "America/Sao_Paulo", "2018-11-04T00:00", "2018-11-04T03:00:00.000Z",
            "2018-11-04T01:00:00.000");
    }
    void wallTimesInZones() {
        QFETCH(QByteArray, zone);
        QFETCH(QString, wall);
        QFETCH(QString, instant);
        QFETCH(QString, shown);
        // The zone has to be set before parsing, because a text without a zone is read with the
        // zone in force at that moment.
        qputenv("TZ", zone);
        tzset();
        const auto read = DateTime::tryParse(wall);
        QVERIFY(read);
        QCOMPARE(read->toUtc().toText(), instant);
        QCOMPARE(read->toText(), shown);
        qputenv("TZ", "Asia/Tokyo");
        tzset();
    }

    // Every day key of years with clock changes comes back from its local midnight.
    void everyDayKeySurvivesItsMidnight() {
        for (const char* zone : {"Asia/Tokyo", "Europe/Berlin", "Australia/Lord_Howe", "Europe/Dublin",
                                 "America/New_York", "America/Havana", "America/Santiago", "America/Sao_Paulo"}) {
            qputenv("TZ", zone);
            tzset();
            for (int year : {2018, 2024}) {
                // The day number is passed as a day of January and runs over into later months:
                // day 32 is 1 February.
                for (int day = 1; day <= 366; ++day) {
                    const DateTime noon = DateTime::utc(year, 1, day, 12);
                    // Day 366 of 2018 is already 1 January 2019, so the loop stops there; the leap
                    // year 2024 uses all 366.
                    if (noon.fields().year != year) break;
                    // Noon is far from the clock changes of these zones, so it gives the key of
                    // the intended day.
                    const QString key = dateToKey(DateTime::local(year, 1, day, 12));
                    // Where midnight is skipped, as in Sao Paulo on 2018-11-04, the start of the
                    // day becomes 01:00. Moving backward instead would give 23:00 and the key of
                    // the day before.
                    QCOMPARE(dateToKey(dayKeyToDate(key)), key);
                }
            }
        }
        qputenv("TZ", "Asia/Tokyo");
        tzset();
    }

    // Years the instant cannot hold do not read, instead of overflowing.
    void yearsBeyondTheRangeDoNotRead() {
        // A signed 64-bit count of microseconds reaches about 292,000 years either side of 1970,
        // so year 300000 would overflow it.
        QCOMPARE(DateTime::tryParse(QStringLiteral("+300000-01-01T00:00Z")), std::nullopt);
        QCOMPARE(DateTime::tryParse(QStringLiteral("-300000-01-01T00:00Z")), std::nullopt);
        QCOMPARE(DateTime::tryParse(QStringLiteral("+999999-12-31T23:59:59.999999")), std::nullopt);
        QVERIFY(!DateTime::isReadable("+300000-01-01T00:00Z"));
        // The limit is the round year 290000 in both directions and not the last value that fits,
        // so -290001 is refused although its instant would still fit.
        QVERIFY(!DateTime::isReadable("-290001-01-01T00:00"));
        QVERIFY(DateTime::isReadable("-290000-01-01T00:00"));
        // The limit applies to the year as written. With the offset of -23:59 this instant falls
        // on the first day of year 290001 in UTC and still reads.
        QVERIFY(DateTime::isReadable("+290000-12-31T23:59:59.999999-23:59"));
        QVERIFY(DateTime::tryParse(QStringLiteral("-290000-01-01T00:00")));
        QVERIFY(DateTime::tryParse(QStringLiteral("+290000-12-31T23:59:59.999999-23:59")));
        QVERIFY_THROWS_EXCEPTION(std::exception, dayKeyToDate(QStringLiteral("300000-1-1")));
        // The largest int as a year must be caught before it enters any calendar arithmetic.
        QVERIFY_THROWS_EXCEPTION(std::exception, DateTime::local(2147483647, 1, 1));
        // A time stamp out of range makes reading the whole page fail instead of leaving a wrong
        // date in it.
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 DayPage::fromJsonText(R"({"date":"d","updatedAt":"+300000-01-01T00:00Z"})"));
        // The edge of the range still reads and writes back.
        const auto edge = DateTime::tryParse(QStringLiteral("+290000-01-01T00:00:00.000Z"));
        QVERIFY(edge);
        QCOMPARE(edge->toText(), QStringLiteral("+290000-01-01T00:00:00.000Z"));
    }
    // A card's times as cards and sheets write them; the midnight that ends the start's day
    // is 24:00, any other midnight 00:00.
    void clockSpans_data() {
        QTest::addColumn<DateTime>("start");
        QTest::addColumn<std::optional<DateTime>>("end");
        QTest::addColumn<QString>("text");
        using E = std::optional<DateTime>;
        // An empty end leaves out the dash as well as the second time.
        QTest::newRow("start alone") << DateTime::local(2025, 3, 7, 9, 5) << E() << "09:05";
        QTest::newRow("span") << DateTime::local(2025, 3, 7, 9, 5) << E(DateTime::local(2025, 3, 7, 17, 30))
                              << "09:05 - 17:30";
        QTest::newRow("to midnight") << DateTime::local(2025, 3, 7, 22, 0) << E(DateTime::local(2025, 3, 8, 0, 0))
                                     << "22:00 - 24:00";
        QTest::newRow("from midnight") << DateTime::local(2025, 3, 7, 0, 0) << E(DateTime::local(2025, 3, 7, 1, 0))
                                       << "00:00 - 01:00";
        // The end is on the next day but not at midnight, so it keeps its own clock reading of
        // 00:30 and is not written as 24:30.
        QTest::newRow("over midnight") << DateTime::local(2025, 3, 7, 23, 0) << E(DateTime::local(2025, 3, 8, 0, 30))
                                       << "23:00 - 00:30";
        // The following day has to be found across the change of month and year for 24:00 to
        // appear here.
        QTest::newRow("year end") << DateTime::local(2025, 12, 31, 23, 0) << E(DateTime::local(2026, 1, 1, 0, 0))
                                  << "23:00 - 24:00";
    }
    void clockSpans() {
        QFETCH(DateTime, start);
        QFETCH(std::optional<DateTime>, end);
        // QTEST compares with the column named text of the current row, so that column needs no
        // QFETCH.
        QTEST(clockSpanText(start, end), "text");
    }
};

// Supplies a main with a QCoreApplication only, so the tests run without a display.
QTEST_GUILESS_MAIN(TestDateTime)
#include "test_date_time.moc"
