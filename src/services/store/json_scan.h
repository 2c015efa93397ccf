#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

// A strict one-pass reader of JSON text (RFC 8259, as the project's JSON library reads it):
// values are checked and skipped without being built. Strings are handed out as their raw
// bytes and decoded only on request.
namespace json_scan {

using Byte = unsigned char;

// The raw content of a JSON string, between its quotes.
struct Str {
    const Byte* begin = nullptr;
    const Byte* end = nullptr;
    bool escaped = false;        // holds a backslash escape
    bool unicodeEscape = false;  // holds a \u escape
    bool ascii = true;           // no byte above 0x7f (escapes aside)
    std::string_view view() const { return {reinterpret_cast<const char*>(begin), size_t(end - begin)}; }
};

// The UTF-8 text of a checked string, escapes resolved.
std::string unescaped(const Str& s);
QString decode(const Str& s);
// Whether a checked string reads as name.
inline bool isKey(const Str& key, std::string_view name) {
    return key.escaped ? unescaped(key) == name : key.view() == name;
}
// The value of four hex digits at p, or -1.
int hex4(const Byte* p);

// The cursor over one text. Every reader starts at p and returns false on text the JSON
// library refuses; on success p is just past what it read.
struct Cursor {
    const Byte* p = nullptr;
    const Byte* end = nullptr;
    std::string stack;  // open containers of a skipped value

    void ws() {
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) ++p;
    }
    // p at the opening quote. Refuses control characters, unknown escapes, unpaired
    // surrogate escapes and malformed UTF-8 (overlong forms, surrogates, beyond U+10FFFF).
    bool string(Str& out);
    // A number of JSON's grammar; one that overflows a double is refused.
    bool number();
    bool literal(std::string_view word);
    // A member's key and the colon after it; p anywhere before the key.
    bool memberKey(Str& key);
    // Any value, checked and skipped, without recursion (nesting has no limit).
    bool value();
    // After a member or an element: a ',' (more follow) or the container's `close` (it
    // ended) is taken; anything else is refused.
    bool next(Byte close, bool& more) {
        ws();
        if (p >= end) return false;
        if (*p != ',' && *p != close) return false;
        more = *p++ == ',';
        return true;
    }
};

}  // namespace json_scan
