/*
 * Decides whether a text can stand as a day page, for pages coming in and for stored pages going
 * out. textProblem makes the checks that both need, on the text alone; problem adds the date and
 * the strict reading by DayPage for a page sent by a client, and exportForm turns a stored text
 * that fails into null.
 */
#include "page_check.h"

#include "day_page.h"

#include <nlohmann/json.hpp>

namespace page_check {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Steps from one lead byte to the next. C3 A9 has length 2 and its second byte lies in 80 to BF,
// so i moves on by 2; a lone continuation byte, C0, C1 or anything above F4 is no lead byte and
// fails.
bool validUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        unsigned int low = 0x80, high = 0xBF;  // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF)
            length = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0;  // no overlong forms
            if (c == 0xED)
                high = 0x9F;  // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            if (c == 0xF4)
                high = 0x8F;  // nothing above U+10FFFF
        } else {
            return false;
        }
        // A sequence cut off by the end of the text fails here, before its missing bytes are read.
        if (i + length > text.size())
            return false;
        const auto second = static_cast<unsigned char>(text[i + 1]);
        if (second < low || second > high)
            return false;
        for (size_t k = 2; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

}  // namespace

std::string emptyPage(const std::string& dayKey)
{
    return DayPage::empty(QString::fromStdString(dayKey)).toJsonText().toStdString();
}

std::optional<std::string> textProblem(std::string_view text)
{
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        return "The body must not begin with a byte-order mark";
    // NUL is valid UTF-8, so the check below would let it pass.
    if (text.find('\0') != std::string_view::npos)
        return "The body must not contain NUL bytes";
    if (!validUtf8(text))
        return "The body is not valid UTF-8";
    // With NUL bytes excluded the reader sees the whole text.
    if (!Json::accept(text))
        return "The body is not valid JSON";
    // accept also takes arrays, numbers and strings, so "[1]" gets this far; in valid JSON the
    // first character after the blanks tells an object from the rest.
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos || text[first] != '{')
        return "The body must be a day page JSON object";
    return std::nullopt;
}

std::optional<std::string> problem(const std::string& body, const std::string& dayKey)
{
    if (auto why = textProblem(body))
        return why;
    // Parsing without exceptions gives a discarded value on failure, which the next test turns
    // into a reason.
    const Json json = Json::parse(body, nullptr, false);
    if (json.is_discarded() || !json.is_object())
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

// The result points into `stored` or at a literal, so `stored` must outlive it. One byte-order
// mark is removed; a second one would fail textProblem and give null.
std::string_view exportForm(std::string_view stored)
{
    if (stored.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        stored.remove_prefix(kByteOrderMark.size());
    return textProblem(stored) ? std::string_view("null") : stored;
}

}  // namespace page_check
