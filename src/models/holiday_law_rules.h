#pragma once

#include <string>
#include <utility>
#include <vector>

// The rules behind holidaysByLaw (holiday_law.h) without Qt, so that programs that do not use
// Qt (the loopback sync test server) answer from the same source: (day key, UTF-8 name) pairs
// of the year in date order; empty before 1948.
std::vector<std::pair<std::string, std::string>> holidayLawRules(int year);
