#pragma once

#include "l10n/app_strings.h"
#include "models/day_page.h"
#include "models/search_hit.h"

#include <QList>
#include <QString>
#include <utility>

// The one-line summary of a day on its search result card: the trimmed notes (at most 60
// characters, then "…"), the first three timeline entries as "HH:MM title" (title alone
// without a start), the first three to-dos as "□ text" ("☑ text" when done), joined by
// " / "; "(内容なし)" / "(No content)" when the day yields nothing.
QString searchExcerpt(const AppStrings& strings, const SearchHit& hit);
// The summary as a card shows it for a query: cut to begin a little before the first match
// when that lies further in, or led by the matched text's surroundings when the summary
// does not show the match at all.
QString searchExcerpt(const AppStrings& strings, const SearchHit& hit, const QString& needle);
QString searchExcerpt(const AppStrings& strings, const DayPage& page);

// Where needle occurs in text, case-insensitively: (start, length) pairs, in order, not
// overlapping. An empty or blank needle matches nowhere.
QList<std::pair<int, int>> matchRanges(const QString& text, const QString& needle);
