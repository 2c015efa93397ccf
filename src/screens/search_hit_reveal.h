#pragma once

// Shows on the day page where an opened search result matched: once the result's day is
// shown and loaded, the notes mark every occurrence of the query, the first matching card is
// selected, the matching to-dos mark it, and the body scrolls to the first of these in the
// order the search decides a match (notes, cards, to-dos). The category filter of the search
// applies as it did there.
//
//     new SearchHitReveal(dayScreen, scope);   // owned by the screen

#include "models/category_type.h"

#include <QObject>
#include <QString>
#include <optional>

class DayScreen;
class ProviderScope;

class SearchHitReveal : public QObject {
    Q_OBJECT

public:
    SearchHitReveal(DayScreen& screen, ProviderScope& scope);

private:
    struct Pending {
        QString dayKey;
        QString needle;
        std::optional<CategoryType> category;
    };
    void revealWhenShown();
    void reveal();

    DayScreen& screen_;
    ProviderScope& scope_;
    std::optional<Pending> pending_;
    bool queued_ = false;
};
