#include "sync_protocol.h"

#include "civil_date.h"
#include "day_page.h"

#include <nlohmann/json.hpp>

#include <charconv>

using Json = nlohmann::ordered_json;

namespace sync_protocol {

namespace {

bool allDigits(const std::string& text, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return to > from;
}

int number(const std::string& text, size_t from, size_t to)
{
    int value = 0;
    std::from_chars(text.data() + from, text.data() + to, value);
    return value;
}

}  // namespace

std::string errorBody(const std::string& code, const std::string& message)
{
    return Json{{"error", code}, {"message", message}}.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string emptyPage(const std::string& dayKey)
{
    return DayPage::empty(QString::fromStdString(dayKey)).toJsonText().toStdString();
}

bool isDayKey(const std::string& text)
{
    if (text.size() < 10 || text.size() > 12)
        return false;
    const size_t yearDigits = text.size() - 6;
    if (!allDigits(text, 0, yearDigits) || text[yearDigits] != '-' || !allDigits(text, yearDigits + 1, yearDigits + 3)
        || text[yearDigits + 3] != '-' || !allDigits(text, yearDigits + 4, text.size()))
        return false;
    const int year = number(text, 0, yearDigits);
    const int month = number(text, yearDigits + 1, yearDigits + 3);
    const int day = number(text, yearDigits + 4, text.size());
    if (month < 1 || month > 12 || day < 1)
        return false;
    // The day must not roll into the next month.
    int64_t y = 0;
    int m = 0, d = 0;
    civil::civilFromDays(civil::daysFromCivil(year, month, day), y, m, d);
    return m == month && d == day;
}

bool isNotebookName(const std::string& text)
{
    if (text.empty() || text.size() > 64 || text[0] == '.')
        return false;
    for (char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
            || c == '-' || c == '.';
        if (!ok)
            return false;
    }
    return true;
}

std::optional<int> parseYear(const std::string& text)
{
    int year = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), year);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || year < 1 || year > 9999)
        return std::nullopt;
    return year;
}

std::optional<std::string> pageProblem(const std::string& body, const std::string& dayKey)
{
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

}  // namespace sync_protocol
