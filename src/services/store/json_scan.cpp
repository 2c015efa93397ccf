/*
 * Checks JSON text in place and turns its strings into decoded text on demand. A Cursor moves p
 * towards end: value() walks one whole value with the help of memberKey(), string(), number() and
 * literal(), and each of them answers false once the text stops being well formed. string() copies
 * nothing; it records in a Str where the body lies and what kinds of bytes it holds. unescaped()
 * and decode() build text from such a Str later and do not check its escapes again, so they need
 * one that string() has accepted.
 */
#include "services/store/json_scan.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace json_scan {

namespace {

bool isDigit(Byte c) { return c >= '0' && c <= '9'; }

// Bytes that stand for themselves inside a JSON string and are ASCII.
constexpr auto kPlain = [] {
    // Sized for every byte value, so any input byte can index it without a range check. Entries
    // from 0x80 up stay false, which makes the scan in string() stop at multi-byte characters.
    std::array<bool, 256> plain{};
    for (int b = 0x20; b < 0x80; ++b) plain[size_t(b)] = b != '"' && b != '\\';
    return plain;
}();

// A number token whose text does not fit a 64-bit integer is read as a double, and one that
// overflows to infinity makes the whole text unreadable; underflow to zero is fine. Only
// tokens with a fraction, an exponent or many digits can do either.
bool numberFitsDouble(const Byte* begin, const Byte* end) {
    double value = 0;
    const auto [ptr, ec] = std::from_chars(reinterpret_cast<const char*>(begin), reinterpret_cast<const char*>(end),
                                           value);
    (void)ptr;
    // The parsed value itself is not needed: every result except out of range counts as fitting.
    // That error covers both overflow and underflow, so the digits have to tell the two apart.
    if (ec != std::errc::result_out_of_range) return true;
    // Out of range: too large when the first significant digit sits at a positive power of ten.
    const Byte* p = begin;
    if (*p == '-') ++p;
    std::int64_t position = 0;  // power of ten of the first significant digit, before the exponent
    bool found = false;
    const Byte* intStart = p;
    while (p < end && isDigit(*p)) ++p;
    for (const Byte* q = intStart; q < p; ++q) {
        if (*q != '0') {
            // For "123.4" the first digit has two integer digits after it, so position is 2, as in
            // 1.234e2.
            position = (p - q) - 1;
            found = true;
            break;
        }
    }
    if (p < end && *p == '.') {
        ++p;
        const Byte* fracStart = p;
        while (p < end && isDigit(*p)) ++p;
        if (!found) {
            for (const Byte* q = fracStart; q < p; ++q) {
                if (*q != '0') {
                    // For "0.05" the 5 is at index 1 of the fraction, so position is -2, as in
                    // 5e-2.
                    position = -((q - fracStart) + 1);
                    found = true;
                    break;
                }
            }
        }
    }
    std::int64_t exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool negative = p < end && *p == '-';
        if (p < end && (*p == '-' || *p == '+')) ++p;
        // The cap keeps an exponent with very many digits from overflowing the 64-bit sum; the
        // digits are still consumed.
        for (; p < end && isDigit(*p); ++p) exponent = std::min<std::int64_t>(exponent * 10 + (*p - '0'), 1'000'000'000);
        if (negative) exponent = -exponent;
    }
    // "1e400" gives 0 + 400, which is an overflow and is refused; "0.001e-400" gives -3 - 400,
    // which is an underflow and is accepted. A number with only zero digits is accepted whatever
    // its exponent.
    return !found || position + exponent < 0;
}

int hexDigit(Byte c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Reads four bytes without a bounds check, so the caller must know they exist. Gives -1 when one
// of them is not a hex digit; "00e9" gives 14 * 16 + 9 = 233.
int hex4(const Byte* p) {
    int value = 0;
    for (int k = 0; k < 4; ++k) {
        const int d = hexDigit(p[k]);
        if (d < 0) return -1;
        value = value * 16 + d;
    }
    return value;
}

namespace {

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

std::string unescaped(const Str& s) {
    std::string out;
    // An escape is never shorter than the UTF-8 it becomes (six bytes give at most three, a
    // surrogate pair's twelve give four), so the source length is enough room.
    out.reserve(size_t(s.end - s.begin));
    for (const Byte* p = s.begin; p < s.end;) {
        const void* hit = std::memchr(p, '\\', size_t(s.end - p));
        const Byte* slash = hit ? static_cast<const Byte*>(hit) : s.end;
        out.append(reinterpret_cast<const char*>(p), size_t(slash - p));
        if (slash == s.end) break;
        // Reading past the backslash is in bounds because string() refuses a body that ends in the
        // middle of an escape.
        const Byte e = slash[1];
        p = slash + 2;
        switch (e) {
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
            char32_t cp = char32_t(hex4(p));
            p += 4;
            if (cp >= 0xD800 && cp <= 0xDBFF) {  // checked: a low surrogate escape follows
                // p now stands on the backslash of the second escape, so its digits start two
                // bytes on and the whole escape is six bytes long.
                const char32_t low = char32_t(hex4(p + 2));
                p += 6;
                // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            }
            appendUtf8(out, cp);
            break;
        }
        default: out.push_back(char(e)); break;  // " \ /
        }
    }
    return out;
}

QString decode(const Str& s) {
    // Without escapes the source bytes already are the text, so the intermediate std::string is
    // skipped.
    if (!s.escaped) return QString::fromUtf8(reinterpret_cast<const char*>(s.begin), s.end - s.begin);
    const std::string text = unescaped(s);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Expects p on the opening quote. On success p is just past the closing quote and out spans the
// bytes between the quotes, still escaped; on failure p has not moved, but out may be partly
// filled.
bool Cursor::string(Str& out) {
    const Byte* q = p + 1;
    out.begin = q;
    out.escaped = false;
    out.unicodeEscape = false;
    out.ascii = true;
    for (;;) {
        // Eight bytes at a time while they are all plain ASCII.
        while (end - q >= 8) {
            std::uint64_t v;
            std::memcpy(&v, q, 8);
            constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
            const std::uint64_t quote = v ^ (kOnes * '"'), backslash = v ^ (kOnes * '\\');
            // A byte above 0x7f, below 0x20, or equal to a quote or a backslash.
            const std::uint64_t special =
                (v | (v - kOnes * 0x20) | ((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash)) & kHighs;
            if (special) break;
            q += 8;
        }
        while (q < end && kPlain[*q]) ++q;
        // The text ended before a closing quote.
        if (q >= end) return false;
        const Byte c = *q;
        if (c == '"') break;
        if (c < 0x20) return false;  // control characters must be escaped
        if (c == '\\') {
            out.escaped = true;
            if (end - q < 2) return false;
            switch (q[1]) {
            case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': q += 2; break;
            case 'u': {
                out.unicodeEscape = true;
                if (end - q < 6) return false;
                const int cp = hex4(q + 2);
                if (cp < 0) return false;
                q += 6;
                if (cp >= 0xDC00 && cp <= 0xDFFF) return false;  // a low surrogate alone
                if (cp >= 0xD800 && cp <= 0xDBFF) {                // must be followed by a low one
                    if (end - q < 6 || q[0] != '\\' || q[1] != 'u') return false;
                    const int low = hex4(q + 2);
                    // This also catches the -1 that hex4() gives for a bad digit.
                    if (low < 0xDC00 || low > 0xDFFF) return false;
                    q += 6;
                }
                break;
            }
            default: return false;
            }
            continue;
        }
        // A UTF-8 sequence: the well-formed ranges only (no overlong forms, no surrogates,
        // nothing above U+10FFFF).
        out.ascii = false;
        // Checks the bound before reading, so a sequence cut off by the end of the text is
        // refused.
        auto cont = [&](int k, Byte lo, Byte hi) { return q + k < end && q[k] >= lo && q[k] <= hi; };
        if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {  // most of CJK text
            if (!cont(1, 0x80, 0xBF) || !cont(2, 0x80, 0xBF)) return false;
            q += 3;
        } else if (c >= 0xC2 && c <= 0xDF) {
            if (!cont(1, 0x80, 0xBF)) return false;
            q += 2;
        } else if (c == 0xE0) {
            // A second byte below 0xA0 would encode a value under 0x800, which has a two-byte
            // form.
            if (!cont(1, 0xA0, 0xBF) || !cont(2, 0x80, 0xBF)) return false;
            q += 3;
        } else if (c == 0xED) {
            // ED A0 80 would be U+D800, the first surrogate, so the second byte stops at 0x9F.
            if (!cont(1, 0x80, 0x9F) || !cont(2, 0x80, 0xBF)) return false;
            q += 3;
        } else if (c == 0xF0) {
            if (!cont(1, 0x90, 0xBF) || !cont(2, 0x80, 0xBF) || !cont(3, 0x80, 0xBF)) return false;
            q += 4;
        } else if (c >= 0xF1 && c <= 0xF3) {
            if (!cont(1, 0x80, 0xBF) || !cont(2, 0x80, 0xBF) || !cont(3, 0x80, 0xBF)) return false;
            q += 4;
        } else if (c == 0xF4) {
            // F4 8F BF BF is U+10FFFF, the highest code point.
            if (!cont(1, 0x80, 0x8F) || !cont(2, 0x80, 0xBF) || !cont(3, 0x80, 0xBF)) return false;
            q += 4;
        } else {
            // Left over are stray continuation bytes, C0 and C1, and F5 upwards, none of which can
            // start a sequence.
            return false;
        }
    }
    out.end = q;
    p = q + 1;
    return true;
}

// Stops after the longest valid token and does not look at what follows. For "012" it accepts the
// 0 and leaves "12", which value() refuses inside a list or object and leaves to its caller at the
// outermost level.
bool Cursor::number() {
    const Byte* start = p;
    if (p < end && *p == '-') ++p;
    if (p >= end) return false;
    if (*p == '0') {
        ++p;
    } else if (*p >= '1' && *p <= '9') {
        while (p < end && isDigit(*p)) ++p;
    } else {
        return false;
    }
    bool plain = true;
    if (p < end && *p == '.') {
        ++p;
        if (p >= end || !isDigit(*p)) return false;
        while (p < end && isDigit(*p)) ++p;
        plain = false;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '+' || *p == '-')) ++p;
        if (p >= end || !isDigit(*p)) return false;
        while (p < end && isDigit(*p)) ++p;
        plain = false;
    }
    // A plain integer of at most 19 characters (a sign and 18 digits, or 19 digits) always fits a
    // 64-bit integer.
    if (plain && p - start <= 19) return true;
    // Reached with a fraction, an exponent or a long integer; an integer of 400 digits fails here
    // because it overflows a double.
    return numberFitsDouble(start, p);
}

bool Cursor::literal(std::string_view word) {
    // The length is compared first so that memcmp never reads past the end.
    if (size_t(end - p) < word.size() || std::memcmp(p, word.data(), word.size()) != 0) return false;
    p += word.size();
    return true;
}

// Reads a key and its colon and leaves p at the start of the member's value, which the caller
// still has to read.
bool Cursor::memberKey(Str& key) {
    ws();
    if (p >= end || *p != '"' || !string(key)) return false;
    ws();
    if (p >= end || *p != ':') return false;
    ++p;
    ws();
    return true;
}

// Walks nested values in a loop with an explicit stack, so deep nesting does not use up the call
// stack. On success p is just past the value and the stack is back at its starting size; on
// failure both stay as they were when the error was met.
bool Cursor::value() {
    // Entries below base belong to whoever filled the stack before this call and are never popped
    // here.
    const size_t base = stack.size();
    Str ignored;
    for (;;) {
        ws();
        if (p >= end) return false;
        switch (*p) {
        case '{':
            ++p;
            ws();
            if (p < end && *p == '}') {
                ++p;
                // An empty object is already a finished value: it is not pushed, and leaving the
                // switch goes on to the closing step. The continue further down instead goes back
                // to read the first member's value.
                break;
            }
            if (!memberKey(ignored)) return false;
            stack.push_back('{');
            continue;
        case '[':
            ++p;
            ws();
            if (p < end && *p == ']') {
                ++p;
                break;
            }
            stack.push_back('[');
            continue;
        case '"':
            if (!string(ignored)) return false;
            break;
        case 't':
            if (!literal("true")) return false;
            break;
        case 'f':
            if (!literal("false")) return false;
            break;
        case 'n':
            if (!literal("null")) return false;
            break;
        default:
            if (!number()) return false;
            break;
        }
        // A value ended: close what it ended, or go on to the next element.
        bool more = false;
        // In {"a":[1,2]} the comma after 1 sets more and the outer loop reads 2; then "]" and "}"
        // are closed in turn here and the value is complete. A scalar at the outermost level skips
        // this loop.
        while (stack.size() > base) {
            ws();
            if (p >= end) return false;
            const char top = stack.back();
            if (*p == ',') {
                ++p;
                // An object needs another key after a comma, so {"a":1,} fails here. In a list the
                // next round expects a value, so [1,] fails there.
                if (top == '{' && !memberKey(ignored)) return false;
                more = true;
                break;
            }
            if ((*p == '}' && top == '{') || (*p == ']' && top == '[')) {
                ++p;
                stack.pop_back();
                continue;
            }
            // A closer that does not match the innermost opener, or any other byte after a value,
            // ends up here.
            return false;
        }
        if (!more) return true;
    }
}

}  // namespace json_scan
