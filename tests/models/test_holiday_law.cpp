// The built-in holiday law: whole years checked against the holidays they really had, and
// the turning points of each rule.

#include "models/holiday_law.h"

#include <QTest>

namespace {
using Year = std::vector<std::pair<QString, QString>>;

// "MM-DD name" lines of a year, in the order returned.
QStringList lines(int year) {
    // Collects the days exactly as returned, without sorting or removing duplicates, so comparing
    // the lists also checks order and repetition.
    QStringList out;
    const QString prefix = QString::number(year) + u'-';
    for (const auto& [key, name] : holidaysByLaw(year)) {
        // A key outside the asked year keeps its full text behind a question mark, for example
        // ?2025-01-01, so it can't pass for a day of this year.
        out << (key.startsWith(prefix) ? key.mid(prefix.size()) : QStringLiteral("?") + key) + u' ' + name;
    }
    return out;
}

// Entries are parted by commas alone, so where an expected list runs over several literals each
// piece but the last must end in a comma, or two days would merge into one.
QStringList split(const char* text) { return QString::fromUtf8(text).split(u',', Qt::SkipEmptyParts); }
}  // namespace

// Tests the law at three levels: complete lists for chosen years, single days around a change of
// rule, and properties that must hold across wide ranges of years.
class TestHolidayLaw : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void wholeYears_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("1947: before the law") << 1947 << QStringList();
        // Only holidays after the law took effect count, which leaves three for this year.
        QTest::newRow("1948: from 20 July") << 1948 << split("09-23 秋分の日,11-03 文化の日,11-23 勤労感謝の日");
        // 1 and 15 January were Sundays, so the Monday after each is a substitute. The list also
        // holds a one-off ceremony and a 4 May that is free only because it lies between two
        // holidays.
        QTest::newRow("1989") << 1989
                              << split("01-01 元日,01-02 振替休日,01-15 成人の日,01-16 振替休日,02-11 建国記念の日,"
                                       "02-24 昭和天皇の大喪の礼,03-21 春分の日,04-29 みどりの日,05-03 憲法記念日,"
                                       "05-04 国民の休日,05-05 こどもの日,09-15 敬老の日,09-23 秋分の日,10-10 体育の日,"
                                       "11-03 文化の日,11-23 勤労感謝の日,12-23 天皇誕生日");
        // The first year in which two holidays moved from a fixed date to the second Monday: 10
        // January and 9 October.
        QTest::newRow("2000") << 2000
                              << split("01-01 元日,01-10 成人の日,02-11 建国記念の日,03-20 春分の日,04-29 みどりの日,"
                                       "05-03 憲法記念日,05-04 国民の休日,05-05 こどもの日,07-20 海の日,09-15 敬老の日,"
                                       "09-23 秋分の日,10-09 体育の日,11-03 文化の日,11-23 勤労感謝の日,12-23 天皇誕生日");
        // The single holiday on 1 May also frees 30 April and 2 May, since both then lie between
        // two holidays. There is no 天皇誕生日 in this year: the December date has ended and the
        // February one starts in 2020.
        QTest::newRow("2019") << 2019
                              << split("01-01 元日,01-14 成人の日,02-11 建国記念の日,03-21 春分の日,04-29 昭和の日,"
                                       "04-30 国民の休日,05-01 天皇の即位の日,05-02 国民の休日,05-03 憲法記念日,"
                                       "05-04 みどりの日,05-05 こどもの日,05-06 振替休日,07-15 海の日,08-11 山の日,"
                                       "08-12 振替休日,09-16 敬老の日,09-23 秋分の日,10-14 体育の日,10-22 即位礼正殿の儀,"
                                       "11-03 文化の日,11-04 振替休日,11-23 勤労感謝の日");
        // 3 May was a Sunday, but the 4th and 5th are holidays themselves, so the substitute moves
        // on to the 6th. Three summer holidays are on dates set for this year alone.
        QTest::newRow("2020") << 2020
                              << split("01-01 元日,01-13 成人の日,02-11 建国記念の日,02-23 天皇誕生日,02-24 振替休日,"
                                       "03-20 春分の日,04-29 昭和の日,05-03 憲法記念日,05-04 みどりの日,05-05 こどもの日,"
                                       "05-06 振替休日,07-23 海の日,07-24 スポーツの日,08-10 山の日,09-21 敬老の日,"
                                       "09-22 秋分の日,11-03 文化の日,11-23 勤労感謝の日");
        QTest::newRow("2021") << 2021
                              << split("01-01 元日,01-11 成人の日,02-11 建国記念の日,02-23 天皇誕生日,03-20 春分の日,"
                                       "04-29 昭和の日,05-03 憲法記念日,05-04 みどりの日,05-05 こどもの日,07-22 海の日,"
                                       "07-23 スポーツの日,08-08 山の日,08-09 振替休日,09-20 敬老の日,09-23 秋分の日,"
                                       "11-03 文化の日,11-23 勤労感謝の日");
        QTest::newRow("2024") << 2024
                              << split("01-01 元日,01-08 成人の日,02-11 建国記念の日,02-12 振替休日,02-23 天皇誕生日,"
                                       "03-20 春分の日,04-29 昭和の日,05-03 憲法記念日,05-04 みどりの日,05-05 こどもの日,"
                                       "05-06 振替休日,07-15 海の日,08-11 山の日,08-12 振替休日,09-16 敬老の日,"
                                       "09-22 秋分の日,09-23 振替休日,10-14 スポーツの日,11-03 文化の日,11-04 振替休日,"
                                       "11-23 勤労感謝の日");
    }
    // Compares the whole list, so an extra day fails just as a missing one does.
    void wholeYears() {
        QFETCH(int, year);
        QFETCH(QStringList, expected);
        QCOMPARE(lines(year), expected);
    }

    // Single days where a rule began, ended or was special.
    void turningPoints_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");  // empty: no holiday
        // The date also serves as the row name, so a failure names the day at once.
        const auto row = [](const char* key, const char* name) {
            QTest::newRow(key) << QString::fromLatin1(key) << QString::fromUtf8(name);
        };
        row("1949-01-01", "元日");
        row("1949-01-15", "成人の日");
        row("1949-04-29", "天皇誕生日");
        row("1959-04-10", "皇太子明仁親王の結婚の儀");
        row("1960-03-20", "春分の日");
        // Pairs such as this one and the next fix the first year of a rule by checking the year
        // before it as well.
        row("1965-09-15", "");
        row("1966-09-15", "敬老の日");
        row("1966-10-10", "体育の日");
        row("1966-02-11", "");
        row("1967-02-11", "建国記念の日");
        row("1973-04-30", "振替休日");       // the first substitute holiday
        row("1987-05-04", "振替休日");       // 3 May on a Sunday
        // 3 May was a Tuesday, so this is not a substitute as in 1987 but a day between two
        // holidays.
        row("1988-05-04", "国民の休日");
        row("1990-11-12", "即位礼正殿の儀");
        row("1993-06-09", "皇太子徳仁親王の結婚の儀");
        row("1995-07-20", "");
        row("1996-07-20", "海の日");
        row("1997-07-21", "振替休日");
        row("1999-01-15", "成人の日");
        row("2000-01-15", "");
        row("2002-09-15", "敬老の日");
        row("2003-07-21", "海の日");
        // The third Monday happens to be the 15th, the old fixed date, so the change of rule must
        // not lose or double the day.
        row("2003-09-15", "敬老の日");      // third Monday
        row("2006-04-29", "みどりの日");
        row("2007-04-29", "昭和の日");
        row("2008-05-06", "振替休日");       // 4 May on a Sunday: the next free day
        // The third Monday was the 21st and the equinox the 23rd, which frees the day between
        // them. The same happens in 2026.
        row("2009-09-22", "国民の休日");
        row("2018-12-23", "天皇誕生日");
        row("2018-12-24", "振替休日");
        row("2019-12-23", "");
        row("2021-07-19", "");              // the usual 海の日, moved that year
        row("2026-09-22", "国民の休日");
        row("2099-03-20", "春分の日");
    }
    void turningPoints() {
        QFETCH(QString, key);
        QFETCH(QString, name);
        // Stays empty when no holiday matches, which equals the empty name of the rows that expect
        // none.
        QString found;
        // The first four characters are the year only because the keys in this table have
        // four-digit years.
        for (const auto& [k, n] : holidaysByLaw(key.left(4).toInt())) {
            if (k == key) found = n;
        }
        QCOMPARE(found, name);
    }

    void everyYearIsOrderedAndInsideItself() {
        // Mixes the first year of the law, years around rule changes and years far ahead,
        // including one with six digits.
        for (int year : {1948, 1949, 1973, 1986, 2007, 2050, 2150, 9999, 300000}) {
            const auto days = holidaysByLaw(year);
            // Three is the count for 1948, the shortest list among these years.
            QVERIFY(days.size() >= 3);
            for (size_t i = 0; i < days.size(); ++i) {
                QVERIFY2(days[i].first.startsWith(QString::number(year) + u'-'), qPrintable(days[i].first));
                // The strict comparison rules out the same day twice. Comparing as text gives
                // calendar order because the year is the same and month and day are padded.
                if (i > 0) QVERIFY(days[i - 1].first < days[i].first);
            }
        }
        // Years before the law, even the smallest int, give an empty list and no error.
        QVERIFY(holidaysByLaw(-5).empty());
        QVERIFY(holidaysByLaw(std::numeric_limits<int>::min()).empty());
        holidaysByLaw(std::numeric_limits<int>::max());  // no overflow (the sanitizer builds check)
    }

    // Every name the law gives has an English name; names from elsewhere stay as they came.
    void everyNameHasAnEnglishName() {
        // Walks through the years to 2100 so that rare names, such as those of one-off ceremonies,
        // are met as well.
        for (int year = 1948; year <= 2100; ++year) {
            for (const auto& [key, name] : holidaysByLaw(year)) {
                const auto english = englishHolidayName(name);
                // Checks the optional before looking into it, so a name without a translation
                // fails with its date instead of reading an empty value.
                QVERIFY2(english && !english->isEmpty(), qPrintable(key + u' ' + name));
                QCOMPARE(holidayNameIn(name, true), *english);
                QCOMPARE(holidayNameIn(name, false), name);
            }
        }
        QCOMPARE(holidayNameIn(QStringLiteral("元日"), true), QStringLiteral("New Year's Day"));
        QCOMPARE(holidayNameIn(QStringLiteral("休日"), true), QStringLiteral("Holiday"));
        // A name the table does not know comes back unchanged even when English is asked for.
        QCOMPARE(holidayNameIn(QStringLiteral("創立記念日"), true), QStringLiteral("創立記念日"));
    }
};

QTEST_GUILESS_MAIN(TestHolidayLaw)
#include "test_holiday_law.moc"
