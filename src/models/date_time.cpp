#include "models/date_time.h"

#include "models/civil_date.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <stdexcept>

namespace {

constexpr int64_t kMicrosPerSecond = 1'000'000;
constexpr int64_t kSecondsPerDay = 86'400;

using civil::civilFromDays;
using civil::daysFromCivil;
using civil::floorDiv;

bool isLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int64_t y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

// Normalises month overflow into the year (month 13 -> January of the next year).
void normaliseMonth(int64_t& year, int& month) {
    const int64_t m0 = int64_t(month) - 1;
    year += floorDiv(m0, 12);
    month = int(m0 - floorDiv(m0, 12) * 12) + 1;
}

int64_t utcSecondsFromFields(int64_t year, int month, int day, int hour, int minute, int second) {
    normaliseMonth(year, month);
    const int64_t days = daysFromCivil(year, month, day);
    return days * kSecondsPerDay + int64_t(hour) * 3600 + int64_t(minute) * 60 + second;
}

// The local zone's offset from UTC at an instant, by the C library's zone rules (0 where they
// do not reach).
int64_t localOffsetAt(int64_t utcSeconds) {
    std::tm tm{};
    const std::time_t t = std::time_t(utcSeconds);
    return localtime_r(&t, &tm) != nullptr ? int64_t(tm.tm_gmtoff) : 0;
}

// Local wall-clock fields -> seconds since the epoch, by the system's zone rules. The wall
// time is tried with the offsets in force a day before and a day after it; a candidate counts
// when the zone shows exactly that wall time at that instant. A wall time that occurs twice
// takes its later instant; one that falls into a gap is read with the offset before the gap,
// which moves it forward by the length of the gap.
int64_t localSecondsFromFields(int64_t year, int month, int day, int hour, int minute, int second) {
    const int64_t wall = utcSecondsFromFields(year, month, day, hour, minute, second);
    const int64_t before = localOffsetAt(wall - kSecondsPerDay);
    const int64_t after = localOffsetAt(wall + kSecondsPerDay);
    const int64_t early = wall - before;
    const int64_t late = wall - after;
    const bool earlyFits = early + localOffsetAt(early) == wall;
    const bool lateFits = late + localOffsetAt(late) == wall;
    if (earlyFits && lateFits) return std::max(early, late);
    if (lateFits) return late;
    if (earlyFits) return early;
    return wall - before;  // in a gap
}

// Seconds and a microsecond part -> microseconds, when the result fits.
std::optional<int64_t> toMicroseconds(int64_t seconds, int64_t micro) {
    int64_t out = 0;
    if (__builtin_mul_overflow(seconds, kMicrosPerSecond, &out) || __builtin_add_overflow(out, micro, &out)) {
        return std::nullopt;
    }
    return out;
}

// Years a date-time can hold with room to spare (the instant range of 64-bit microseconds
// is about ±292,000 years); larger years are refused before any arithmetic.
constexpr int64_t kMaxYear = 290'000;

int64_t checkedMicroseconds(int64_t year, int64_t seconds, int64_t micro) {
    const auto us = (year > kMaxYear || year < -kMaxYear) ? std::nullopt : toMicroseconds(seconds, micro);
    if (!us) throw std::out_of_range("date-time outside the representable range");
    return *us;
}

QString pad(int64_t value, int width) { return QString::number(value).rightJustified(width, u'0'); }

}  // namespace

DateTime DateTime::fromMicroseconds(int64_t microsecondsSinceEpoch, bool isUtc) {
    DateTime dt;
    dt.us_ = microsecondsSinceEpoch;
    dt.utc_ = isUtc;
    return dt;
}

DateTime DateTime::fromMilliseconds(int64_t millisecondsSinceEpoch, bool isUtc) {
    return fromMicroseconds(millisecondsSinceEpoch * 1000, isUtc);
}

DateTime DateTime::nowUtc() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return fromMicroseconds(std::chrono::duration_cast<std::chrono::microseconds>(now).count(), true);
}

DateTime DateTime::nowLocal() { return nowUtc().toLocal(); }

DateTime DateTime::local(int64_t year, int month, int day, int hour, int minute, int second, int microsecond) {
    if (year > kMaxYear || year < -kMaxYear) throw std::out_of_range("date-time outside the representable range");
    const int64_t extraSeconds = floorDiv(microsecond, kMicrosPerSecond);
    const int64_t secs = localSecondsFromFields(year, month, day, hour, minute, second) + extraSeconds;
    return fromMicroseconds(checkedMicroseconds(year, secs, microsecond - extraSeconds * kMicrosPerSecond), false);
}

DateTime DateTime::utc(int64_t year, int month, int day, int hour, int minute, int second, int microsecond) {
    if (year > kMaxYear || year < -kMaxYear) throw std::out_of_range("date-time outside the representable range");
    const int64_t secs = utcSecondsFromFields(year, month, day, hour, minute, second);
    return fromMicroseconds(checkedMicroseconds(year, secs, microsecond), true);
}

int64_t DateTime::millisecondsSinceEpoch() const { return floorDiv(us_, 1000); }

DateTime::Fields DateTime::fields() const {
    Fields f;
    const int64_t secs = floorDiv(us_, kMicrosPerSecond);
    f.microsecond = int(us_ - secs * kMicrosPerSecond);
    const int64_t wallSecs = utc_ ? secs : secs + localOffsetAt(secs);
    const int64_t days = floorDiv(wallSecs, kSecondsPerDay);
    const int64_t secOfDay = wallSecs - days * kSecondsPerDay;
    civilFromDays(days, f.year, f.month, f.day);
    f.hour = int(secOfDay / 3600);
    f.minute = int(secOfDay / 60 % 60);
    f.second = int(secOfDay % 60);
    f.weekday = civil::weekdayOfDays(days);
    return f;
}

QString DateTime::toText() const {
    const Fields f = fields();
    QString text;
    text.reserve(32);
    if (f.year >= 0 && f.year <= 9999) {
        text += pad(f.year, 4);
    } else {
        text += f.year < 0 ? u'-' : u'+';
        text += pad(f.year < 0 ? -f.year : f.year, 6);
    }
    text += u'-' + pad(f.month, 2) + u'-' + pad(f.day, 2) + u'T' + pad(f.hour, 2) + u':' + pad(f.minute, 2) +
            u':' + pad(f.second, 2) + u'.' + pad(f.microsecond / 1000, 3);
    if (f.microsecond % 1000 != 0) text += pad(f.microsecond % 1000, 3);
    if (utc_) text += u'Z';
    return text;
}

namespace {

int unit(QChar c) { return c.unicode(); }
int unit(char c) { return static_cast<unsigned char>(c); }

// A tiny cursor over the text (a QString or UTF-8 bytes); every reader returns false on a
// shape mismatch.
template <typename Text>
struct Cursor {
    const Text& s;
    qsizetype i = 0;
    bool atEnd() const { return i >= qsizetype(s.size()); }
    int at() const { return unit(s[i]); }
    bool peek(char16_t c) const { return !atEnd() && at() == c; }
    bool take(char16_t c) {
        if (!peek(c)) return false;
        ++i;
        return true;
    }
    bool isDigit() const { return !atEnd() && at() >= '0' && at() <= '9'; }
    bool digits(int count, int64_t& out) {
        out = 0;
        for (int k = 0; k < count; ++k) {
            if (!isDigit()) return false;
            out = out * 10 + (at() - '0');
            ++i;
        }
        return true;
    }
};

// The fields of a date-time text, checked for shape, field ranges and the range an instant
// can hold; a zoned text has its instant already.
struct ReadText {
    int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int micro = 0;
    std::optional<int64_t> zonedMicroseconds;
};

template <typename Text>
std::optional<ReadText> readText(const Text& text) {
    Cursor<Text> c{text};
    ReadText r;
    if (c.peek(u'+') || c.peek(u'-')) {
        const bool negative = c.peek(u'-');
        ++c.i;
        if (!c.digits(6, r.year)) return std::nullopt;
        if (negative) r.year = -r.year;
    } else if (!c.digits(4, r.year)) {
        return std::nullopt;
    }
    if (!c.take(u'-') || !c.digits(2, r.month) || !c.take(u'-') || !c.digits(2, r.day)) return std::nullopt;
    if (r.month < 1 || r.month > 12 || r.day < 1 || r.day > daysInMonth(r.year, int(r.month))) return std::nullopt;

    bool hasZone = false;
    int64_t offsetSeconds = 0;
    if (!c.atEnd()) {
        if (!c.take(u'T') && !c.take(u' ')) return std::nullopt;
        if (!c.digits(2, r.hour) || !c.take(u':') || !c.digits(2, r.minute)) return std::nullopt;
        if (c.take(u':')) {
            if (!c.digits(2, r.second)) return std::nullopt;
            if (c.take(u'.')) {
                int count = 0;
                int64_t digit = 0;
                while (c.isDigit()) {
                    c.digits(1, digit);
                    if (count < 6) r.micro = r.micro * 10 + int(digit);
                    ++count;
                }
                if (count == 0) return std::nullopt;
                for (int k = count; k < 6; ++k) r.micro *= 10;
            }
        }
        if (r.hour > 23 || r.minute > 59 || r.second > 59) return std::nullopt;
        if (c.take(u'Z')) {
            hasZone = true;
        } else if (c.peek(u'+') || c.peek(u'-')) {
            const int sign = c.peek(u'-') ? -1 : 1;
            ++c.i;
            int64_t oh = 0, om = 0;
            if (!c.digits(2, oh)) return std::nullopt;
            if (!c.atEnd()) {
                c.take(u':');
                if (!c.digits(2, om)) return std::nullopt;
            }
            if (oh > 23 || om > 59) return std::nullopt;
            hasZone = true;
            offsetSeconds = sign * (oh * 3600 + om * 60);
        }
        if (!c.atEnd()) return std::nullopt;
    }
    // Years of six digits reach beyond what the instant can hold: such a text does not read.
    if (r.year > kMaxYear || r.year < -kMaxYear) return std::nullopt;
    if (hasZone) {
        const int64_t secs = utcSecondsFromFields(r.year, int(r.month), int(r.day), int(r.hour), int(r.minute),
                                                  int(r.second)) -
                             offsetSeconds;
        r.zonedMicroseconds = toMicroseconds(secs, r.micro);
        if (!r.zonedMicroseconds) return std::nullopt;
    }
    return r;
}

}  // namespace

std::optional<DateTime> DateTime::tryParse(const QString& text) {
    const auto r = readText(text);
    if (!r) return std::nullopt;
    if (r->zonedMicroseconds) return fromMicroseconds(*r->zonedMicroseconds, true);
    // Inside the year range a local wall time always has an instant.
    return local(r->year, int(r->month), int(r->day), int(r->hour), int(r->minute), int(r->second), r->micro);
}

bool DateTime::isReadable(std::string_view utf8) { return readText(utf8).has_value(); }

DateTime DateTime::parse(const QString& text) {
    if (auto parsed = tryParse(text)) return *parsed;
    throw std::invalid_argument(("Invalid date format: " + text).toStdString());
}
