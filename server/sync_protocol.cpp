/*
 * Checks the text that a sync client sends and builds the answers it gets, in free functions that
 * keep no state between calls. The checks report unfit input through their return value, while a
 * page tag that cannot be computed throws. Small answers go through the JSON library; the export
 * is joined from stored text.
 */
#include "sync_protocol.h"

#include "civil_date.h"
#include "holiday_law_rules.h"

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <charconv>
#include <stdexcept>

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

// Ignores the result of from_chars, so the range must have passed allDigits first; the longest
// one, a six-digit year, fits an int.
int number(const std::string& text, size_t from, size_t to)
{
    int value = 0;
    std::from_chars(text.data() + from, text.data() + to, value);
    return value;
}

}  // namespace

std::string errorBody(const std::string& code, const std::string& message)
{
    // The replace handler puts U+FFFD for invalid UTF-8 in the message, where the default would
    // throw.
    return Json{{"error", code}, {"message", message}}.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool isDayKey(const std::string& text)
{
    if (text.size() < 10 || text.size() > 12)
        return false;
    // The "-MM-DD" tail takes 6 characters: "12024-02-29" has 11, so the year is 5 digits, the
    // month starts at 6 and the day at 9.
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
    // 2023-02-30 comes back as 2 March, so the month differs and the key is refused.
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
    // Checking `end` refuses "2024x", and `ec` refuses numbers too big for an int; "-5" parses but
    // fails the range.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), year);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || year < 1 || year > 9999)
        return std::nullopt;
    return year;
}

std::string pageTag(std::string_view body)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(body.data(), body.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("the page's tag could not be computed");
    static const char* const kHex = "0123456789abcdef";
    std::string tag = "\"";
    // Half of the SHA-256 digest is used: 16 bytes give 32 hex digits, 34 characters with the
    // quotes.
    for (unsigned int i = 0; i < 16 && i < length; ++i) {
        tag += kHex[digest[i] >> 4];
        tag += kHex[digest[i] & 15];
    }
    tag += '"';
    return tag;
}

bool tagMatches(std::string_view ifMatch, std::string_view tag)
{
    size_t at = 0;
    // With no comma left, `at` becomes size + 1 and ends the loop; an empty header still gets one
    // pass and matches only an empty tag.
    while (at <= ifMatch.size()) {
        size_t comma = ifMatch.find(',', at);
        if (comma == std::string_view::npos)
            comma = ifMatch.size();
        std::string_view one = ifMatch.substr(at, comma - at);
        while (!one.empty() && (one.front() == ' ' || one.front() == '\t'))
            one.remove_prefix(1);
        while (!one.empty() && (one.back() == ' ' || one.back() == '\t'))
            one.remove_suffix(1);
        if (one == "*" || one == tag)
            return true;
        at = comma + 1;
    }
    return false;
}

bool sameSecret(const std::string& a, const std::string& b)
{
    // The sizes are compared first because CRYPTO_memcmp reads a.size() bytes from both.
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
    // Starts as an object so that a year without holidays gives {} and not null.
    Json holidays = Json::object();
    for (const auto& [key, name] : holidayLawRules(year))
        holidays[key] = name;
    return Json{{"holidays", holidays}}.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace sync_protocol
