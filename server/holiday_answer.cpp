#include "sync_protocol.h"

#include "holiday_law.h"

#include <nlohmann/json.hpp>

namespace sync_protocol {

std::string holidaysAnswer(int year)
{
    nlohmann::ordered_json holidays = nlohmann::ordered_json::object();
    for (const auto& [key, name] : holidaysByLaw(year))
        holidays[key.toStdString()] = name.toStdString();
    return nlohmann::ordered_json{{"holidays", holidays}}.dump();
}

}  // namespace sync_protocol
