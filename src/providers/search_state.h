#pragma once

#include "models/category_type.h"
#include "models/search_hit.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

enum class SearchPeriod { all, thisMonth, thisYear, last3Months, custom };

// The search screen's state: query, filters and results (newest day first).
struct SearchState {
    QString query;  // as typed, not trimmed
    std::optional<CategoryType> categoryFilter;
    SearchPeriod period = SearchPeriod::all;
    std::optional<QDate> customFrom;  // used only while period is custom
    std::optional<QDate> customTo;
    QList<SearchHit> results;
    // True while a search runs; the first results may already be shown while the rest are found.
    bool isLoading = false;
    std::optional<QString> errorMessage;

    struct Changes {
        std::optional<QString> query;
        std::optional<CategoryType> categoryFilter;
        std::optional<SearchPeriod> period;
        std::optional<QDate> customFrom;
        std::optional<QDate> customTo;
        std::optional<QList<SearchHit>> results;
        std::optional<bool> isLoading;
        // Always taken as given: a change that passes no message clears it.
        std::optional<QString> errorMessage;
        bool clearCategoryFilter = false;  // wins over categoryFilter
        bool clearCustomRange = false;     // wins over customFrom and customTo
    };
    // Absent fields keep their value, except errorMessage (see Changes).
    SearchState copyWith(const Changes& c) const;

    bool operator==(const SearchState&) const = default;
};
