/*
 * Checks the Japanese holidays computed for a year by name, insertion order and count, together
 * with the helpers that find Mondays and turn dates into keys. Lookups use keys such as
 * "2026-05-06", and the example table writes "no holiday" as an empty name. The last test repeats
 * the calculation in artificial time zones through ScopedZone, which changes the environment of
 * the whole process, so no other thread may work with local time meanwhile.
 */
#include "services/holidays/japanese_holidays.h"

#include <QtTest>
#include <cstdlib>
#include <ctime>

namespace {

// Turns a missing key into an empty string, so holidays and ordinary days can share one table of
// expected names.
QString name(int year, const char* key) {
    return JapaneseHolidays::getHolidaysForYear(year).value(QString::fromLatin1(key)).value_or(QString());
}

// Runs the calculation under another local time zone and puts the old one back.
class ScopedZone {
public:
    explicit ScopedZone(const char* zone) {
        // The value is copied before TZ is changed, because the pointer from getenv may no longer
        // be valid afterwards.
        if (const char* old = std::getenv("TZ")) old_ = QByteArray(old);
        qputenv("TZ", zone);
        // The C library keeps the zone it has already read, and tzset() makes it read TZ again.
        tzset();
    }
    ~ScopedZone() {
        // An unset TZ means the system's own zone, which is not the same as an empty value, so the
        // variable is removed again if it was not there before.
        if (old_) qputenv("TZ", *old_);
        else qunsetenv("TZ");
        tzset();
    }

private:
    // Empty when TZ was not set at the start.
    std::optional<QByteArray> old_;
};

}  // namespace

class TestJapaneseHolidays : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fullYearInInsertionOrder() {
        // Fixed dates, Mondays, equinoxes, the day between two holidays, then substitutes.
        const QList<std::pair<QString, QString>> expected{
            {"2026-01-01", "元日"},         {"2026-02-11", "建国記念の日"}, {"2026-02-23", "天皇誕生日"},
            {"2026-04-29", "昭和の日"},     {"2026-05-03", "憲法記念日"},   {"2026-05-04", "みどりの日"},
            {"2026-05-05", "こどもの日"},   {"2026-08-11", "山の日"},       {"2026-11-03", "文化の日"},
            {"2026-11-23", "勤労感謝の日"}, {"2026-01-12", "成人の日"},     {"2026-07-20", "海の日"},
            {"2026-09-21", "敬老の日"},     {"2026-10-12", "スポーツの日"}, {"2026-03-20", "春分の日"},
            {"2026-09-23", "秋分の日"},     {"2026-09-22", "国民の休日"},   {"2026-05-06", "振替休日"},
        };
        // The list is compared with its order, so a correct set in another order fails. Two
        // entries depend on others: 22 September lies between the holidays of the 21st and 23rd,
        // and Sunday 3 May is followed by two holidays, which pushes its substitute to the 6th.
        QCOMPARE(JapaneseHolidays::getHolidaysForYear(2026).entries(), expected);
    }

    void substitutesFollowInInsertionOrder() {
        // 2020: 23 February and 3 May fall on Sundays; the substitutes come last, in the order
        // of the holidays they replace.
        const auto keys = JapaneseHolidays::getHolidaysForYear(2020).keys();
        // Sorted by date, these two keys would stand near the front and in the middle; their place
        // at the end shows that substitutes are appended in a later step.
        QCOMPARE(keys.mid(keys.size() - 2), (QList<QString>{"2020-02-24", "2020-05-06"}));
        QCOMPARE(keys.size(), 18);
    }

    // The rows cover rules that start in a certain year, equinoxes that move by a day, and
    // substitutes. For example, 22 September is a holiday in 2015 and 2026 but not in 2025, where
    // the Monday holiday falls on the 15th and leaves a longer gap.
    void examples_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");  // empty: not a holiday
        QTest::newRow("2015 third Monday of Sep") << 2015 << "2015-09-21" << "敬老の日";
        QTest::newRow("2015 between two") << 2015 << "2015-09-22" << "国民の休日";
        QTest::newRow("2015 equinox") << 2015 << "2015-09-23" << "秋分の日";
        QTest::newRow("2015 no mountain day") << 2015 << "2015-08-11" << "";
        QTest::newRow("2015 substitute for 3 May") << 2015 << "2015-05-06" << "振替休日";
        QTest::newRow("2016 mountain day") << 2016 << "2016-08-11" << "山の日";
        QTest::newRow("2019 no emperor's birthday") << 2019 << "2019-02-23" << "";
        QTest::newRow("2019 Coming of Age Day") << 2019 << "2019-01-14" << "成人の日";
        QTest::newRow("2019 vernal equinox") << 2019 << "2019-03-21" << "春分の日";
        QTest::newRow("2020 emperor's birthday") << 2020 << "2020-02-23" << "天皇誕生日";
        QTest::newRow("2020 its substitute") << 2020 << "2020-02-24" << "振替休日";
        QTest::newRow("2020 substitute after 4 and 5 May") << 2020 << "2020-05-06" << "振替休日";
        QTest::newRow("2020 vernal equinox") << 2020 << "2020-03-20" << "春分の日";
        QTest::newRow("2020 autumnal equinox") << 2020 << "2020-09-22" << "秋分の日";
        QTest::newRow("2024 vernal equinox") << 2024 << "2024-03-20" << "春分の日";
        QTest::newRow("2024 autumnal equinox on Sunday") << 2024 << "2024-09-22" << "秋分の日";
        QTest::newRow("2024 its substitute") << 2024 << "2024-09-23" << "振替休日";
        QTest::newRow("2024 substitute for 11 Feb") << 2024 << "2024-02-12" << "振替休日";
        QTest::newRow("2024 leap day") << 2024 << "2024-02-29" << "";
        QTest::newRow("2025 vernal equinox") << 2025 << "2025-03-20" << "春分の日";
        QTest::newRow("2025 autumnal equinox") << 2025 << "2025-09-23" << "秋分の日";
        QTest::newRow("2025 Sports Day") << 2025 << "2025-10-13" << "スポーツの日";
        QTest::newRow("2025 no day between 15 and 23 Sep") << 2025 << "2025-09-22" << "";
        QTest::newRow("2026 between Monday and equinox") << 2026 << "2026-09-22" << "国民の休日";
        QTest::newRow("2026 autumnal equinox") << 2026 << "2026-09-23" << "秋分の日";
        QTest::newRow("2026 substitute after 4 and 5 May") << 2026 << "2026-05-06" << "振替休日";
        QTest::newRow("2026 2 January") << 2026 << "2026-01-02" << "";
    }
    void examples() {
        QFETCH(int, year);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // The temporary from toLatin1() lives until the end of the full expression, so the pointer
        // is valid during the call.
        QCOMPARE(name(year, key.toLatin1().constData()), expected);
    }

    // Counts catch extra or missing days that single lookups would miss. In 2024 there are 16
    // regular holidays and five substitutes, 21 in all; 2019 has no 23 February holiday, so 15 and
    // three substitutes make 18.
    void sizesPerYear_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("size");
        QTest::newRow("2015") << 2015 << 16;  // one day between, one substitute
        QTest::newRow("2019") << 2019 << 18;  // substitutes for 5 May, 11 Aug, 3 Nov
        QTest::newRow("2024") << 2024 << 21;  // five substitutes
        QTest::newRow("2025") << 2025 << 19;  // substitutes for 23 Feb, 4 May, 23 Nov
    }
    void sizesPerYear() {
        QFETCH(int, year);
        QFETCH(int, size);
        QCOMPARE(JapaneseHolidays::getHolidaysForYear(year).size(), size);
    }

    // The first Monday depends on the weekday of the 1st, and each further one adds seven days.
    // January 2019 starts on a Tuesday, so its Mondays are the 7th and 14th; October 2023 starts
    // on a Sunday, so they are the 2nd and 9th.
    void nthMonday_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("expected");
        QTest::newRow("1st is a Monday") << 2024 << 1 << 2 << "2024-01-08";    // 1 Jan 2024: Monday
        QTest::newRow("1st is a Tuesday") << 2019 << 1 << 2 << "2019-01-14";   // Tuesday
        QTest::newRow("1st is a Sunday") << 2023 << 10 << 2 << "2023-10-09";   // Sunday
        QTest::newRow("1st is a Saturday") << 2022 << 1 << 2 << "2022-01-10";  // Saturday
        QTest::newRow("third of July") << 2026 << 7 << 3 << "2026-07-20";
        // The year is written without leading zeros, while month and day keep two digits.
        // nameOfADate expects the same form from _dateToKey, and lookups work only while both
        // agree.
        QTest::newRow("year without padding") << 999 << 1 << 1 << "999-01-07";  // 999-01-01: Tuesday
    }
    void nthMonday() {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, n);
        QFETCH(QString, expected);
        QCOMPARE(JapaneseHolidays::_nthWeekdayDate(year, month, n), expected);
    }

    // The time of day must not matter: one minute before midnight still belongs to the same date.
    void nameOfADate() {
        QCOMPARE(JapaneseHolidays::getHolidayName(DateTime::local(2024, 9, 23, 15, 30)), QStringLiteral("振替休日"));
        QCOMPARE(JapaneseHolidays::getHolidayName(DateTime::local(2025, 1, 1, 23, 59)), QStringLiteral("元日"));
        QCOMPARE(JapaneseHolidays::getHolidayName(DateTime::local(2025, 1, 2)), std::nullopt);
        QCOMPARE(JapaneseHolidays::_dateToKey(DateTime::local(2024, 3, 5, 23, 59)), QStringLiteral("2024-03-05"));
        QCOMPARE(JapaneseHolidays::_dateToKey(DateTime::local(999, 12, 31)), QStringLiteral("999-12-31"));
    }

    void daylightSavingDoesNotMoveDays_data() {
        // Made-up zones whose clock changes fall next to the day between 21 and 23 September
        // 2026: a 25-hour 21 September (midnight plus 24 hours is still the 21st) and a
        // 23-hour 22 September without a midnight (the two holidays lie 47 hours apart).
        QTest::addColumn<QByteArray>("zone");
        // In these POSIX rules Jn counts days without 29 February. J264 is 21 September, since 243
        // days pass before September; at 2:00 the clock goes back an hour. J265/0 in the other
        // zone skips the first hour of the 22nd.
        QTest::newRow("long day before") << QByteArray("AAA0BBB-1,J100/2,J264/2");
        QTest::newRow("short day between") << QByteArray("CCC0DDD-1,J265/0,J300/0");
    }
    void daylightSavingDoesNotMoveDays() {
        QFETCH(QByteArray, zone);
        // The lambda limits the UTC zone to this one calculation. Its ScopedZone is destroyed
        // before the next one is created, so the two changes of TZ do not overlap.
        const HolidaySet reference = [] {
            ScopedZone utc("UTC");
            return JapaneseHolidays::getHolidaysForYear(2026);
        }();
        ScopedZone scoped(zone.constData());
        QCOMPARE(JapaneseHolidays::getHolidaysForYear(2026), reference);
        // Noon exists in both zones, whereas midnight on this date is skipped in the second.
        QCOMPARE(JapaneseHolidays::getHolidayName(DateTime::local(2026, 9, 22, 12)), QStringLiteral("国民の休日"));
        // In the zone with the long day this is 24.5 hours after midnight, so counting elapsed
        // hours would already give the 22nd.
        QCOMPARE(JapaneseHolidays::getHolidayName(DateTime::local(2026, 9, 21, 23, 30)), QStringLiteral("敬老の日"));
    }
};

QTEST_GUILESS_MAIN(TestJapaneseHolidays)
#include "test_japanese_holidays.moc"
