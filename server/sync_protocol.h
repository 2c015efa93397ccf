#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The pieces of the sync exchange that do not depend on how pages are kept, shared by
// varnel-server and the loopback test server: the error body, the export answer, the holiday
// answer, checks of day keys and notebook names, and the key comparison. Plain C++, no Qt.
namespace sync_protocol {

// {"error": code, "message": message}
std::string errorBody(const std::string& code, const std::string& message);
// {"schemaVersion":1,"days":[...]} around the stored page texts that `forEachPage` hands to
// its visitor, in the order it visits them.
std::string exportAnswer(const std::function<void(const std::function<void(std::string_view)>&)>& forEachPage);
// {"holidays": {day key: name, ...}} of a year by the holiday law; empty before 1948.
std::string holidaysAnswer(int year);
// YYYY-MM-DD of a real calendar date (years of four to six digits).
bool isDayKey(const std::string& text);
// 1 to 64 characters of A-Z a-z 0-9 "_" "-" ".", not starting with ".".
bool isNotebookName(const std::string& text);
// A decimal year from 1 to 9999, or nothing.
std::optional<int> parseYear(const std::string& text);
// The ETag of a stored page: a quoted digest of its text, so that it changes whenever the
// page does. Days without a page are tagged by the empty page they are answered with.
std::string pageTag(std::string_view body);
// Whether an If-Match header value (one tag, a comma-separated list, or "*") admits `tag`.
bool tagMatches(std::string_view ifMatch, std::string_view tag);
// Equality in a time that depends only on the lengths, for secrets.
bool sameSecret(const std::string& a, const std::string& b);

}  // namespace sync_protocol
