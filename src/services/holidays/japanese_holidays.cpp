#include "services/holidays/japanese_holidays.h"

#include "models/civil_date.h"
#include "models/day_key.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// Dates are handled as civil day numbers (days since 1970-01-01 in the proleptic Gregorian
// calendar). A key names a local calendar date, and "the day after" is the next calendar day,
// so stepping by day numbers gives the same answer as local clock arithmetic without letting a
// daylight-saving change (a 23- or 25-hour day) move a holiday to the wrong date.
namespace {

using civil::civilFromDays;
using civil::daysFromCivil;
using civil::floorDiv;
using civil::weekdayOfDays;

constexpr int kSunday = 7;

QString two(int64_t value) { return QString::number(value).rightJustified(2, u'0'); }

// The calculation's own keys write the year unpadded; from the year 1000 on they are day keys.
QString makeKey(int64_t year, int64_t month, int64_t day) {
    return QString::number(year) + u'-' + two(month) + u'-' + two(day);
}

QString keyOfDays(int64_t days) {
    int64_t y = 0;
    int m = 0;
    int d = 0;
    civilFromDays(days, y, m, d);
    return makeKey(y, m, d);
}

// Reads a key of this calculation ("[-]Y-MM-DD") back into a day number.
std::optional<int64_t> daysOfKey(const QString& key) {
    const bool negative = key.startsWith(u'-');
    const auto f = dayKeyFields(negative ? key.mid(1) : key);
    if (!f) return std::nullopt;
    return daysFromCivil(negative ? -int64_t(f->year) : f->year, f->month, f->day);
}

}  // namespace

QString JapaneseHolidays::_dateToKey(const DateTime& date) {
    const DateTime::Fields f = date.fields();
    return makeKey(f.year, f.month, f.day);
}

QString JapaneseHolidays::_nthWeekdayDate(int year, int month, int n) {
    const int w = weekdayOfDays(daysFromCivil(year, month, 1));
    const int day = ((8 - w) % 7) + 7 * n - 6;
    return makeKey(year, month, day);
}

HolidaySet JapaneseHolidays::getHolidaysForYear(int year) {
    HolidaySet set;
    auto fixed = [&](int month, int day, const QString& name) { set.insert(makeKey(year, month, day), name); };

    // Fixed dates.
    fixed(1, 1, QStringLiteral("元日"));
    fixed(2, 11, QStringLiteral("建国記念の日"));
    if (year >= 2020) fixed(2, 23, QStringLiteral("天皇誕生日"));
    fixed(4, 29, QStringLiteral("昭和の日"));
    fixed(5, 3, QStringLiteral("憲法記念日"));
    fixed(5, 4, QStringLiteral("みどりの日"));
    fixed(5, 5, QStringLiteral("こどもの日"));
    if (year >= 2016) fixed(8, 11, QStringLiteral("山の日"));
    fixed(11, 3, QStringLiteral("文化の日"));
    fixed(11, 23, QStringLiteral("勤労感謝の日"));

    // Happy Mondays.
    set.insert(_nthWeekdayDate(year, 1, 2), QStringLiteral("成人の日"));
    set.insert(_nthWeekdayDate(year, 7, 3), QStringLiteral("海の日"));
    set.insert(_nthWeekdayDate(year, 9, 3), QStringLiteral("敬老の日"));
    set.insert(_nthWeekdayDate(year, 10, 2), QStringLiteral("スポーツの日"));

    // Equinoxes by the usual approximation, valid for the years around 1980 to 2099.
    const int d = year - 1980;
    const int q = d / 4;  // truncated toward zero
    const auto vernal = int64_t(std::floor(20.8431 + 0.242194 * d - q));
    const auto autumnal = int64_t(std::floor(23.2488 + 0.242194 * d - q));
    set.insert(makeKey(year, 3, vernal), QStringLiteral("春分の日"));
    set.insert(makeKey(year, 9, autumnal), QStringLiteral("秋分の日"));

    // A weekday squeezed between two holidays becomes a holiday itself. Neighbours are taken
    // from the keys sorted as texts before anything is added here.
    QList<QString> sorted = set.keys();
    std::sort(sorted.begin(), sorted.end());
    for (qsizetype i = 0; i + 1 < sorted.size(); ++i) {
        const auto first = daysOfKey(sorted[i]);
        const auto second = daysOfKey(sorted[i + 1]);
        if (!first || !second || *second - *first != 2) continue;
        const int64_t between = *first + 1;
        const QString key = keyOfDays(between);
        if (weekdayOfDays(between) != kSunday && !set.contains(key)) set.insert(key, QStringLiteral("国民の休日"));
    }

    // A holiday on a Sunday moves to the next day that is not already a holiday.
    const HolidaySet snapshot = set;
    for (const auto& [key, name] : snapshot.entries()) {
        const auto days = daysOfKey(key);
        if (!days || weekdayOfDays(*days) != kSunday) continue;
        int64_t next = *days + 1;
        while (set.contains(keyOfDays(next))) ++next;
        set.insert(keyOfDays(next), QStringLiteral("振替休日"));
    }
    return set;
}

std::optional<QString> JapaneseHolidays::getHolidayName(const DateTime& date) {
    return getHolidaysForYear(int(date.fields().year)).value(_dateToKey(date));
}
