#pragma once

#include "models/day_page.h"

// What differs between two versions of one day's page, as the page history sums it up: the
// to-dos and cards found on only one of them or changed between them (matched by id), and
// whether the notes differ (their text, or the category of notes that are there).
struct PageDifference {
    int todos = 0;
    int cards = 0;
    bool notes = false;

    bool isNone() const { return todos == 0 && cards == 0 && !notes; }
    bool operator==(const PageDifference&) const = default;
};

PageDifference pageDifference(const DayPage& a, const DayPage& b);
