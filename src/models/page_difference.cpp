#include "models/page_difference.h"

#include <QHash>
#include <QSet>

namespace {

// The ids on only one side, plus those on both sides with other values. An id twice on one
// side counts once, by its first item.
template <typename Item>
int differingItems(const QList<Item>& a, const QList<Item>& b) {
    QHash<QString, const Item*> other;
    for (const Item& item : b) {
        if (!other.contains(item.id)) other.insert(item.id, &item);
    }
    QSet<QString> seen;
    int count = 0;
    for (const Item& item : a) {
        if (seen.contains(item.id)) continue;
        seen.insert(item.id);
        const Item* match = other.value(item.id);
        if (!match || !(*match == item)) ++count;
    }
    for (const Item& item : b) {
        if (!seen.contains(item.id)) {
            seen.insert(item.id);
            ++count;
        }
    }
    return count;
}

}  // namespace

PageDifference pageDifference(const DayPage& a, const DayPage& b) {
    return {.todos = differingItems(a.todos, b.todos),
            .cards = differingItems(a.timelineEntries, b.timelineEntries),
            .notes = a.notes != b.notes || (!a.notes.isEmpty() && a.notesCategory != b.notesCategory)};
}
