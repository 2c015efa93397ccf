/*
 * Builds the JSON text {"holidays": {key: name, ...}} for one year; the ordered JSON type keeps
 * the entries in the order the holiday set yields them.
 */
#include "sync_protocol.h"

#include "japanese_holidays.h"

#include <nlohmann/json.hpp>

namespace sync_protocol {

std::string holidaysAnswer(int year)
{
    nlohmann::ordered_json holidays = nlohmann::ordered_json::object();
    const HolidaySet set = JapaneseHolidays::getHolidaysForYear(year);
    for (const auto& [key, name] : set.entries())
        holidays[key.toStdString()] = name.toStdString();
    return nlohmann::ordered_json{{"holidays", holidays}}.dump();
}

}  // namespace sync_protocol
