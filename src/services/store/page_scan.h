#pragma once

#include "models/category_type.h"
#include "models/search_hit.h"

#include <QString>
#include <memory>
#include <optional>
#include <string_view>

// Searches one cached page in its stored JSON text without building the page.
//
// The text is read in one pass with the acceptance rules of DayPage::fromJsonText: strict JSON
// (UTF-8 checked, escapes and surrogate pairs checked, numbers that overflow a double refused,
// an optional byte-order mark), the last of repeated keys counts, wrong value types and
// unreadable date-times refuse the page. Only the searched texts are decoded, and only when
// their raw bytes cannot be compared directly; a page that matches is cut into its SearchHit.
class PageScanner {
public:
    // needle: the trimmed query in lower case (database_search::needleOf).
    PageScanner(const QString& needle, std::optional<CategoryType> categoryFilter);
    ~PageScanner();
    PageScanner(const PageScanner&) = delete;
    PageScanner& operator=(const PageScanner&) = delete;

    // The page's hit when the text reads as a page and one of its searched texts (notes,
    // card titles and notes, to-do texts, each of the filter's category) contains the needle
    // after lower-casing; nothing otherwise.
    std::optional<SearchHit> scan(std::string_view json);

private:
    struct State;
    std::unique_ptr<State> state_;
};
