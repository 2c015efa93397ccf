#pragma once

#include <optional>
#include <string>
#include <string_view>

// Day pages as the server receives and answers them, read with the application's own record
// code so that the server accepts exactly what a client can read back.
namespace page_check {

// The page of a day that has nothing stored.
std::string emptyPage(const std::string& dayKey);
// Why a text is not one JSON object that every reader takes whole, or nothing: it must be
// valid UTF-8 without a byte-order mark and without NUL bytes (a JSON reader may skip the
// one and stop at the other, so the text would read alone but break a list of pages).
std::optional<std::string> textProblem(std::string_view text);
// Why a page sent for `dayKey` is refused, or nothing: besides the above, the body must be a
// day page JSON object (strict field types) whose "date" is `dayKey`.
std::optional<std::string> problem(const std::string& body, const std::string& dayKey);
// A stored page as an element of the export: the text itself when it is one JSON object,
// without a byte-order mark a page stored by an older server began with, and otherwise
// "null", which clients skip (and which keeps them from dropping days they hold).
std::string_view exportForm(std::string_view stored);

}  // namespace page_check
