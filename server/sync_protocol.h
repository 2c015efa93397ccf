#pragma once

#include <optional>
#include <string>

// The pieces of the sync exchange that do not depend on how pages are kept: the error body,
// the empty page, checks of day keys and notebook names, and the holiday answer.
namespace sync_protocol {

// {"error": code, "message": message}
std::string errorBody(const std::string& code, const std::string& message);
// The page of a day that has nothing stored.
std::string emptyPage(const std::string& dayKey);
// YYYY-MM-DD of a real calendar date (years of four to six digits).
bool isDayKey(const std::string& text);
// 1 to 64 characters of A-Z a-z 0-9 "_" "-" ".", not starting with ".".
bool isNotebookName(const std::string& text);
// {"holidays": {day key: name, ...}} of a year by the law's rules.
std::string holidaysAnswer(int year);
// A decimal year from 1 to 9999, or nothing.
std::optional<int> parseYear(const std::string& text);
// The stored body of a page sent for `dayKey`, or the reason it is refused: the body must be
// a day page JSON object (strict field types) whose "date" is `dayKey`.
std::optional<std::string> pageProblem(const std::string& body, const std::string& dayKey);

}  // namespace sync_protocol
