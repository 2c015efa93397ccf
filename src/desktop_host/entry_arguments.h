#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The longest argument converted from UTF-16, in UTF-16 units (the Windows command-line limit).
inline constexpr std::size_t kMaxArgumentUnits = 32767;

// Strict UTF-16 to UTF-8: an unpaired surrogate, or more than `maxUnits` units, fails.
std::optional<std::string> utf8FromUtf16(std::u16string_view text, std::size_t maxUnits = kMaxArgumentUnits);

// True for well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool isValidUtf8(std::string_view text);

// The library's entry arguments from a UTF-16 command line split into words: the program
// name (the first word) is dropped, the rest are converted in order, a failed one as "".
std::vector<std::string> entryArgumentsFromUtf16(const std::vector<std::u16string>& commandLine);

// The same from a byte command line (argv): words that are not valid UTF-8 arrive as "".
std::vector<std::string> entryArgumentsFromUtf8(int argc, const char* const* argv);
