/*
 * Converts between calendar days and their text keys. The writers all end in formatDayKey, and the
 * lenient readers all start from dayKeyFields, while isDayKey makes its own stricter check.
 * Shifting a key by days works on day numbers and never touches the time zone.
 */
#include "models/day_key.h"

#include "models/civil_date.h"

#include <QStringList>
#include <stdexcept>

namespace {

DayKeyFields keyFields(const QString& key) {
    const auto fields = dayKeyFields(key);
    if (!fields) throw std::invalid_argument(("Not a day key: " + key).toStdString());
    return *fields;
}

}  // namespace

QString formatDayKey(int64_t year, int month, int day) {
    const QString y = year < 0 ? u'-' + QString::number(-year).rightJustified(4, u'0')
                               : QString::number(year).rightJustified(4, u'0');
    return y + u'-' + QString::number(month).rightJustified(2, u'0') + u'-' + QString::number(day).rightJustified(2, u'0');
}

QString dayKeyOfDate(QDate date) { return formatDayKey(date.year(), date.month(), date.day()); }

std::optional<DayKeyFields> dayKeyFields(const QString& key) {
    const QStringList pieces = key.split(u'-');
    if (pieces.size() < 3) return std::nullopt;
    int values[3];
    // Pieces past the third are dropped but must still be integers: "2024-3-5-7" reads as
    // 2024-3-5, "2024-3-5-x" gives nothing.
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        bool ok = false;
        const int value = pieces[i].toInt(&ok);
        if (!ok) return std::nullopt;
        if (i < 3) values[i] = value;
    }
    return DayKeyFields{values[0], values[1], values[2]};
}

QString dateToKey(const DateTime& dateTime) {
    const auto f = dateTime.fields();
    return formatDayKey(f.year, f.month, f.day);
}

bool isDayKey(const QString& key) {
    const qsizetype n = key.size();
    // The dashes are found from the end because the year's width varies. The lower bound keeps
    // these indexes valid; the upper one limits the year to 14 digits, which fit the 64-bit
    // conversion below.
    if (n < 10 || n > 20 || key[n - 3] != u'-' || key[n - 6] != u'-') return false;
    for (qsizetype i = 0; i < n; ++i) {
        if (i == n - 3 || i == n - 6) continue;
        if (key[i] < u'0' || key[i] > u'9') return false;
    }
    const qlonglong year = key.left(n - 6).toLongLong();
    const int month = key.mid(n - 5, 2).toInt();
    const int day = key.mid(n - 2, 2).toInt();
    if (month < 1 || month > 12 || day < 1) return false;
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The table holds 29 for February, so only common years need the exception: "2023-02-29"
    // fails, "2024-02-29" passes.
    return day <= (month == 2 && !leap ? 28 : kDays[month - 1]);
}

DateTime dayKeyToDate(const QString& key) {
    const DayKeyFields f = keyFields(key);
    return DateTime::local(f.year, f.month, f.day);
}

QString addDaysToKey(const QString& key, int days) {
    const DayKeyFields f = keyFields(key);
    int64_t year = 0;
    int month = 1;
    int day = 1;
    // A day that does not exist rolls over here: "2024-02-30" plus 0 days gives "2024-03-01".
    civil::civilFromDays(civil::daysFromCivil(f.year, f.month, f.day) + days, year, month, day);
    return formatDayKey(year, month, day);
}

QDate calendarDateOfKey(const QString& key) {
    const auto f = dayKeyFields(key);
    return f ? QDate(f->year, f->month, f->day) : QDate();
}
