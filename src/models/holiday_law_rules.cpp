#include "holiday_law_rules.h"

#include "civil_date.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

namespace {

using civil::civilFromDays;
using civil::daysFromCivil;
using civil::weekdayOfDays;

constexpr int kMonday = 1;
constexpr int kSunday = 7;

// The law came into force on this day; nothing before it is a holiday under it.
constexpr int kLawYear = 1948;

// Day number of the n-th Monday of a month.
int64_t nthMonday(int64_t year, int month, int n) {
    const int64_t first = daysFromCivil(year, month, 1);
    const int w = weekdayOfDays(first);
    return first + (kMonday - w + 7) % 7 + 7 * (n - 1);
}

// The day of the month of the vernal (March) or autumnal (September) equinox, from the
// formulas that reproduce the dates the observatory announced for past years.
int equinoxDay(int64_t year, bool vernal) {
    double base = 0;
    int64_t shift = 1980;
    if (year < 1980) {
        base = vernal ? 20.8357 : 23.2588;
        shift = 1983;
    } else if (year < 2100) {
        base = vernal ? 20.8431 : 23.2488;
    } else {
        base = vernal ? 21.8510 : 24.2488;
    }
    const double d = double(year - 1980);
    const int64_t leapShift = (year - shift) / 4;  // cut toward zero, like the published formulas
    return int(std::floor(base + 0.242194 * d - double(leapShift)));
}

std::string keyOfDays(int64_t days) {
    int64_t y = 0;
    int m = 0;
    int d = 0;
    civilFromDays(days, y, m, d);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%lld-%02d-%02d", static_cast<long long>(y), m, d);
    return buffer;
}

// The holidays that the law names ("国民の祝日") for one year, by day number.
std::map<int64_t, std::string> namedHolidays(int64_t y) {
    std::map<int64_t, std::string> out;
    const auto on = [&](int month, int day, const char* name) {
        out[daysFromCivil(y, month, day)] = name;
    };
    const auto onDay = [&](int64_t days, const char* name) { out[days] = name; };

    if (y > kLawYear) {
        on(1, 1, "元日");
        if (y < 2000) {
            on(1, 15, "成人の日");
        } else {
            onDay(nthMonday(y, 1, 2), "成人の日");
        }
        if (y >= 1967) on(2, 11, "建国記念の日");
        if (y >= 2020) on(2, 23, "天皇誕生日");
        on(3, equinoxDay(y, true), "春分の日");
        if (y < 1989) {
            on(4, 29, "天皇誕生日");
        } else if (y < 2007) {
            on(4, 29, "みどりの日");
        } else {
            on(4, 29, "昭和の日");
        }
        on(5, 3, "憲法記念日");
        if (y >= 2007) on(5, 4, "みどりの日");
        on(5, 5, "こどもの日");
        if (y == 2020) {
            on(7, 23, "海の日");
        } else if (y == 2021) {
            on(7, 22, "海の日");
        } else if (y >= 2003) {
            onDay(nthMonday(y, 7, 3), "海の日");
        } else if (y >= 1996) {
            on(7, 20, "海の日");
        }
        if (y == 2020) {
            on(8, 10, "山の日");
        } else if (y == 2021) {
            on(8, 8, "山の日");
        } else if (y >= 2016) {
            on(8, 11, "山の日");
        }
        if (y >= 2003) {
            onDay(nthMonday(y, 9, 3), "敬老の日");
        } else if (y >= 1966) {
            on(9, 15, "敬老の日");
        }
        if (y == 2020) {
            on(7, 24, "スポーツの日");
        } else if (y == 2021) {
            on(7, 23, "スポーツの日");
        } else if (y >= 2020) {
            onDay(nthMonday(y, 10, 2), "スポーツの日");
        } else if (y >= 2000) {
            onDay(nthMonday(y, 10, 2), "体育の日");
        } else if (y >= 1966) {
            on(10, 10, "体育の日");
        }
        if (y >= 1989 && y <= 2018) on(12, 23, "天皇誕生日");
    }
    // The law's first year: from 20 July 1948 on.
    on(9, equinoxDay(y, false), "秋分の日");
    on(11, 3, "文化の日");
    on(11, 23, "勤労感謝の日");

    // Days made holidays by laws of their own.
    if (y == 1959) on(4, 10, "皇太子明仁親王の結婚の儀");
    if (y == 1989) on(2, 24, "昭和天皇の大喪の礼");
    if (y == 1990) on(11, 12, "即位礼正殿の儀");
    if (y == 1993) on(6, 9, "皇太子徳仁親王の結婚の儀");
    if (y == 2019) {
        on(5, 1, "天皇の即位の日");
        on(10, 22, "即位礼正殿の儀");
    }
    return out;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> holidayLawRules(int year) {
    if (year < kLawYear) return {};
    const int64_t y = year;
    const std::map<int64_t, std::string> named = namedHolidays(y);
    std::map<int64_t, std::string> all = named;
    const auto isNamed = [&](int64_t day) { return named.count(day) != 0; };

    // Substitute holidays: from 12 April 1973 the day after a Sunday holiday; from 2007 the
    // first following day that is not a holiday.
    const int64_t substituteStart = daysFromCivil(1973, 4, 12);
    std::map<int64_t, std::string> substitutes;
    for (const auto& [day, name] : named) {
        if (day < substituteStart || weekdayOfDays(day) != kSunday) continue;
        int64_t next = day + 1;
        if (y >= 2007) {
            while (isNamed(next)) ++next;
        } else if (isNamed(next)) {
            continue;
        }
        substitutes[next] = "振替休日";
    }
    // A day between two named holidays is a holiday itself (from 1986); until 2006 not when it
    // is a Sunday or a substitute holiday.
    if (y >= 1986) {
        for (const auto& [day, name] : named) {
            const int64_t between = day + 1;
            if (!isNamed(between + 1) || isNamed(between)) continue;
            if (y < 2007 && (weekdayOfDays(between) == kSunday || substitutes.count(between))) continue;
            all[between] = "国民の休日";
        }
    }
    for (const auto& [day, name] : substitutes) all[day] = name;

    std::vector<std::pair<std::string, std::string>> out;
    out.reserve(all.size());
    for (const auto& [day, name] : all) {
        int64_t dy = 0;
        int m = 0;
        int d = 0;
        civilFromDays(day, dy, m, d);
        if (dy != y) continue;  // a substitute of 31 December would fall into the next year
        out.emplace_back(keyOfDays(day), name);
    }
    return out;
}
