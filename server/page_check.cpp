#include "page_check.h"

#include "day_page.h"

#include <nlohmann/json.hpp>

namespace page_check {

std::string emptyPage(const std::string& dayKey)
{
    return DayPage::empty(QString::fromStdString(dayKey)).toJsonText().toStdString();
}

std::optional<std::string> problem(const std::string& body, const std::string& dayKey)
{
    using Json = nlohmann::ordered_json;
    const Json json = Json::parse(body, nullptr, false);
    if (json.is_discarded())
        return "The body is not valid JSON";
    if (!json.is_object())
        return "The body must be a day page JSON object";
    const auto date = json.find("date");
    if (date == json.end() || !date->is_string())
        return "The page has no \"date\" text";
    if (date->get<std::string>() != dayKey)
        return "The page's \"date\" must equal the day key of the path";
    try {
        DayPage::fromJsonText(QByteArray::fromStdString(body));
    } catch (const std::exception& e) {
        return std::string("The page does not read as a day page: ") + e.what();
    }
    return std::nullopt;
}

}  // namespace page_check
