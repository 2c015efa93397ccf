#pragma once

#include <QString>
#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

// A point in time with microsecond precision, plus whether it is meant as UTC or as local
// clock time. The instant is always microseconds since 1970-01-01T00:00:00Z; local values
// take their calendar fields from the C library's time-zone rules.
class DateTime {
public:
    struct Fields {
        int64_t year = 1970;
        int month = 1;    // 1..12
        int day = 1;      // 1..31
        int hour = 0;
        int minute = 0;
        int second = 0;
        int microsecond = 0;  // 0..999999 (milliseconds included)
        int weekday = 4;      // 1 = Monday .. 7 = Sunday
    };

    constexpr DateTime() = default;
    static DateTime fromMicroseconds(int64_t microsecondsSinceEpoch, bool isUtc = false);
    static DateTime fromMilliseconds(int64_t millisecondsSinceEpoch, bool isUtc = false);
    static DateTime nowLocal();
    static DateTime nowUtc();
    // Builds a local date-time from calendar fields; values out of range roll over into the
    // neighbouring unit as in ordinary calendar arithmetic (month 13, day 0, ...). Local time
    // follows the system's zone rules in both directions: a wall time that occurs twice is its
    // later instant, one that falls into a gap moves forward by the gap. Years beyond ±290,000
    // throw std::out_of_range.
    static DateTime local(int64_t year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                          int microsecond = 0);
    static DateTime utc(int64_t year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                        int microsecond = 0);

    // Parses the date-time text form; nullopt for any text of another shape, with impossible
    // field values, or outside the range the value can hold.
    static std::optional<DateTime> tryParse(const QString& text);
    // Same, but throws std::invalid_argument naming the text.
    static DateTime parse(const QString& text);
    // Whether tryParse reads the text (given as UTF-8), without working out the instant.
    static bool isReadable(std::string_view utf8);

    int64_t microsecondsSinceEpoch() const { return us_; }
    int64_t millisecondsSinceEpoch() const;
    bool isUtc() const { return utc_; }
    Fields fields() const;
    DateTime toLocal() const { return fromMicroseconds(us_, false); }
    DateTime toUtc() const { return fromMicroseconds(us_, true); }
    DateTime addMicroseconds(int64_t delta) const { return fromMicroseconds(us_ + delta, utc_); }

    // YYYY-MM-DDTHH:MM:SS.mmm[uuu][Z]; years outside 0..9999 as sign and six digits.
    QString toText() const;

    bool isBefore(const DateTime& other) const { return us_ < other.us_; }
    bool isAfter(const DateTime& other) const { return us_ > other.us_; }

    // Equal when both the instant and the UTC flag agree.
    bool operator==(const DateTime&) const = default;

private:
    int64_t us_ = 0;
    bool utc_ = false;
};
