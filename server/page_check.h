#pragma once

#include <optional>
#include <string>

// Day pages as the server receives and answers them, read with the application's own record
// code so that the server accepts exactly what a client can read back.
namespace page_check {

// The page of a day that has nothing stored.
std::string emptyPage(const std::string& dayKey);
// Why a page sent for `dayKey` is refused, or nothing: the body must be a day page JSON
// object (strict field types) whose "date" is `dayKey`.
std::optional<std::string> problem(const std::string& body, const std::string& dayKey);

}  // namespace page_check
