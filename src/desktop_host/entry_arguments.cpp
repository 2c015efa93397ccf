/*
 * Turns a command line, in UTF-16 or in bytes, into UTF-8 arguments without the program name. Both
 * routes check the encoding strictly and put an empty string in place of a word that fails, so the
 * words after it keep their positions.
 */
#include "desktop_host/entry_arguments.h"

namespace {

// Writes one to four bytes, with the length chosen by the size of c: U+20AC becomes E2 82 AC.
// Callers must pass a code point up to U+10FFFF that is not a surrogate, as nothing is checked
// here.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool isHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

std::optional<std::string> utf8FromUtf16(std::u16string_view text, std::size_t maxUnits) {
    if (text.size() > maxUnits) return std::nullopt;
    std::string out;
    // Three bytes per unit is the most that can be needed, since a surrogate pair uses two units
    // for four bytes.
    out.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (isHighSurrogate(u)) {
            if (i + 1 >= text.size() || !isLowSurrogate(text[i + 1])) return std::nullopt;
            const char16_t low = text[++i];
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The
            // low half was already stepped over.
            appendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
        } else if (isLowSurrogate(u)) {
            return std::nullopt;
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        if (b0 < 0x80) {
            ++i;
            continue;
        }
        // minimum is the smallest value that needs this length. C0 AF decodes to 0x2F, below 0x80,
        // and is refused as overlong.
        int length = 0;
        char32_t c = 0;
        char32_t minimum = 0;
        if ((b0 & 0xE0) == 0xC0) {
            length = 2, c = b0 & 0x1F, minimum = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            length = 3, c = b0 & 0x0F, minimum = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            length = 4, c = b0 & 0x07, minimum = 0x10000;
        } else {
            return false;
        }
        // Checked before the following bytes are read, so a sequence cut off at the end fails.
        if (i + length > text.size()) return false;
        for (int k = 1; k < length; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            c = (c << 6) | (b & 0x3F);
        }
        if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

std::vector<std::string> entryArgumentsFromUtf16(const std::vector<std::u16string>& commandLine) {
    std::vector<std::string> arguments;
    // Starting at 1 also gives an empty result for an empty command line.
    for (std::size_t i = 1; i < commandLine.size(); ++i) {
        arguments.push_back(utf8FromUtf16(commandLine[i]).value_or(std::string()));
    }
    return arguments;
}

std::vector<std::string> entryArgumentsFromUtf8(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        // A null entry counts as an empty word, since a string_view cannot be built from null.
        const std::string_view word = argv[i] ? argv[i] : "";
        arguments.emplace_back(isValidUtf8(word) ? std::string(word) : std::string());
    }
    return arguments;
}
