/*
 * Checks the text a sync request carries and builds the JSON answers sent back, as free functions
 * that share no state and report bad input through their result. Stored pages are spliced into the
 * export as they are, while error and holiday answers go through the JSON library.
 */
#include "sync_protocol.h"

#include "civil_date.h"
#include "holiday_law_rules.h"

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>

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

// Call it only after allDigits has accepted the range, because the result of from_chars is not
// looked at. Six digits at most reach it, so the value fits an int.
int number(const std::string& text, size_t from, size_t to)
{
    int value = 0;
    std::from_chars(text.data() + from, text.data() + to, value);
    return value;
}

}  // namespace

std::string errorBody(const std::string& code, const std::string& message)
{
    // With the replace handler, invalid UTF-8 in the message becomes a replacement character; the
    // default handler would throw.
    return Json{{"error", code}, {"message", message}}.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool isDayKey(const std::string& text)
{
    if (text.size() < 10 || text.size() > 12)
        return false;
    // "-MM-DD" takes six characters, so lengths 10 to 12 leave four to six for the year:
    // "12024-02-29" has 11 characters and five year digits.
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
    // For example, 2023-02-29 comes back as 1 March, so m is 3 instead of 2 and the key is
    // refused.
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
    // The end check refuses trailing characters, as in "2024a"; "-5" parses whole but falls below
    // 1.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || year < 1 || year > 9999)
        return std::nullopt;
    return year;
}

bool sameSecret(const std::string& a, const std::string& b)
{
    // The sizes must be compared first, because CRYPTO_memcmp reads a.size() bytes from both
    // strings.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string exportAnswer(const std::function<void(const std::function<void(std::string_view)>&)>& forEachPage)
{
    // Stored pages are already JSON text: the answer is put together without re-encoding them.
    std::string body = R"({"schemaVersion":1,"days":[)";
    bool first = true;
    forEachPage([&](std::string_view page) {
        if (!first)
            body += ',';
        first = false;
        body.append(page);
    });
    body += "]}";
    return body;
}

std::string holidaysAnswer(int year)
{
    // Starting from an object makes a year without holidays come out as {} rather than null.
    Json holidays = Json::object();
    for (const auto& [key, name] : holidayLawRules(year))
        holidays[key] = name;
    return Json{{"holidays", holidays}}.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace sync_protocol
