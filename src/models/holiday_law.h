#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

// Japan's public holidays as the holiday law has defined them year by year since it came into
// force on 20 July 1948: each rule with the years it applied (成人の日 on 15 January until
// 1999, 体育の日 on 10 October until 1999, 海の日 on 20 July from 1996 to 2002, 敬老の日 on
// 15 September until 2002, 天皇誕生日 on 29 April, 23 December and 23 February, みどりの日 on
// 29 April and later 4 May), the substitute holiday (from 1973: the Monday after a Sunday
// holiday; from 2007: the first following day that is no holiday), the day between two
// holidays (from 1986), the days fixed by separate laws (1959, 1989, 1990, 1993, 2019) and the
// moved holidays of 2020 and 2021. The equinox days follow the usual astronomical formulas.
//
// Returns (day key, Japanese name) pairs of that year in date order; empty before 1948.
std::vector<std::pair<QString, QString>> holidaysByLaw(int year);

// The English name of a holiday known by its Japanese name: every name the law above gives,
// and those the holiday service adds ("休日"). Nothing for a name it does not know.
std::optional<QString> englishHolidayName(const QString& japaneseName);
// The name a page shows: the Japanese name in Japanese; in English the English name, or the
// name as it came when it is not known.
QString holidayNameIn(const QString& japaneseName, bool english);
