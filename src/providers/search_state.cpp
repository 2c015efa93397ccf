/*
 * Makes the next search state as a copy with the given changes laid over it, leaving the current
 * one untouched.
 */
#include "providers/search_state.h"

SearchState SearchState::copyWith(const Changes& c) const {
    SearchState s = *this;
    if (c.query) s.query = *c.query;
    // An empty optional already means "unchanged", so removing a value needs its own flag.
    if (c.clearCategoryFilter) {
        s.categoryFilter.reset();
    } else if (c.categoryFilter) {
        s.categoryFilter = c.categoryFilter;
    }
    if (c.period) s.period = *c.period;
    if (c.clearCustomRange) {
        s.customFrom.reset();
        s.customTo.reset();
    } else {
        if (c.customFrom) s.customFrom = c.customFrom;
        if (c.customTo) s.customTo = c.customTo;
    }
    if (c.results) s.results = *c.results;
    if (c.isLoading) s.isLoading = *c.isLoading;
    s.errorMessage = c.errorMessage;
    return s;
}
