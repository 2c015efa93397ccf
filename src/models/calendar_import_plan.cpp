/*
 * Sums the cards over the days; skipped events do not count.
 */
#include "models/calendar_import_plan.h"

int CalendarImportPlan::cardCount() const {
    int n = 0;
    for (const auto& cards : cardsByDay) n += int(cards.size());
    return n;
}
