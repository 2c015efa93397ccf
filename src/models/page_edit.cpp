/*
 * Names an edit by comparing page states before and after it, without being told what the user
 * did. For one page, cards are compared first, then to-dos, then notes, and the first difference
 * found gives the name. For several pages, each is named on its own, and then the set is checked
 * for items that went from one page to another. Typing in notes is narrowed separately to one
 * replaced span.
 */
#include "models/page_edit.h"

#include <algorithm>

namespace {

// Gives the first item with the id, or null. The pointer goes into the list passed in, so it must
// not outlive that list or a change to it.
template <typename Item>
const Item* findById(const QList<Item>& items, const QString& id) {
    const auto it = std::find_if(items.begin(), items.end(), [&](const Item& i) { return i.id == id; });
    return it == items.end() ? nullptr : &*it;
}

template <typename Item>
QStringList idsOf(const QList<Item>& items) {
    QStringList ids;
    for (const Item& i : items) ids << i.id;
    return ids;
}

// Additions are looked for before deletions, so a to-do replaced by one with a new id counts as
// added. Later steps rely on both loops having found no missing id.
std::optional<PageEditSummary> todoEdit(const QList<TodoItem>& before, const QList<TodoItem>& after) {
    for (const TodoItem& t : after) {
        if (!findById(before, t.id)) return PageEditSummary{PageEditKind::addTodo, t.id, t.text};
    }
    for (const TodoItem& t : before) {
        if (!findById(after, t.id)) return PageEditSummary{PageEditKind::deleteTodo, t.id, t.text};
    }
    for (const TodoItem& t : after) {
        // Never null here: the first loop has already returned for an id absent from `before`.
        const TodoItem* old = findById(before, t.id);
        if (*old == t) continue;
        if (old->text == t.text && old->category == t.category) {
            return PageEditSummary{t.done ? PageEditKind::tickTodo : PageEditKind::untickTodo, t.id, t.text};
        }
        return PageEditSummary{PageEditKind::editTodo, t.id, t.text};
    }
    // Both lists hold the same ids by now, so a different sequence means a new order.
    if (idsOf(before) != idsOf(after)) return PageEditSummary{PageEditKind::reorderTodos, {}, {}};
    return std::nullopt;
}

std::optional<PageEditSummary> cardEdit(const QList<TimelineEntry>& before, const QList<TimelineEntry>& after) {
    for (const TimelineEntry& e : after) {
        if (!findById(before, e.id)) return PageEditSummary{PageEditKind::addCard, e.id, e.title};
    }
    for (const TimelineEntry& e : before) {
        if (!findById(after, e.id)) return PageEditSummary{PageEditKind::deleteCard, e.id, e.title};
    }
    for (const TimelineEntry& e : after) {
        const TimelineEntry* old = findById(before, e.id);
        if (*old == e) continue;
        // The card's times follow its rows: they do not make a move an edit.
        TimelineEntry placed = *old;
        // The old card takes the new placement; if it then equals the new card, nothing but
        // placement changed.
        placed.gridX = e.gridX;
        placed.gridY = e.gridY;
        placed.gridWidth = e.gridWidth;
        placed.gridHeight = e.gridHeight;
        placed.start = e.start;
        placed.end = e.end;
        if (placed == e) {
            // A changed start counts as a move even when the size changed too; a resize keeps grid
            // position and start, as when only the height and end grow.
            const bool moved = old->gridX != e.gridX || old->gridY != e.gridY;
            return PageEditSummary{moved || old->start != e.start ? PageEditKind::moveCard : PageEditKind::resizeCard,
                                   e.id, e.title};
        }
        TimelineEntry coloured = *old;
        coloured.color = e.color;
        if (coloured == e) return PageEditSummary{PageEditKind::recolourCard, e.id, e.title};
        return PageEditSummary{PageEditKind::editCard, e.id, e.title};
    }
    // With a, b, c turned into b, c, a, the card named is a. The emptiness check guards last().
    if (idsOf(before) != idsOf(after) && !after.isEmpty()) {
        // The card that went to the end of the list came to the front.
        const TimelineEntry& top = after.last();
        return PageEditSummary{PageEditKind::bringCardForward, top.id, top.title};
    }
    return std::nullopt;
}

}  // namespace

// An edit touching both a card and the notes is named by the card. A change of the notes category
// alone gives `other`.
PageEditSummary describePageEdit(const DayPage& before, const DayPage& after) {
    if (auto cards = cardEdit(before.timelineEntries, after.timelineEntries)) return *cards;
    if (auto todos = todoEdit(before.todos, after.todos)) return *todos;
    if (before.notes != after.notes) return {PageEditKind::notes, {}, {}};
    return {};
}

PageEditSummary describePageEdits(const QList<PageChange>& changes) {
    if (changes.isEmpty()) return {};
    QList<PageEditSummary> each;
    for (const PageChange& c : changes) each << describePageEdit(c.before, c.after);
    // A card deleted from one page and added to another went from one day to the other.
    for (const PageEditSummary& added : each) {
        if (added.kind != PageEditKind::addCard) continue;
        const bool leftAnother = std::any_of(each.begin(), each.end(), [&](const PageEditSummary& s) {
            return s.kind == PageEditKind::deleteCard && s.itemId == added.itemId;
        });
        if (leftAnother) return {PageEditKind::moveCard, added.itemId, added.title};
    }
    // To-dos taken off one page and added to another (they may have new ids there).
    const auto lostTodos = [](const PageChange& c) {
        // Fewer to-dos, and none that is new: a page going from ids 1, 2, 3 to 1, 3 fits, but one
        // going to 1, 4 does not.
        return c.after.todos.size() < c.before.todos.size() &&
               std::all_of(c.after.todos.begin(), c.after.todos.end(),
                           [&](const TodoItem& t) { return findById(c.before.todos, t.id) != nullptr; });
    };
    const auto gainedTodos = [](const PageChange& c) {
        return c.after.todos.size() > c.before.todos.size() &&
               std::all_of(c.before.todos.begin(), c.before.todos.end(),
                           [&](const TodoItem& t) { return findById(c.after.todos, t.id) != nullptr; });
    };
    // Either page may come first. The numbers lost and gained are not compared.
    if (changes.size() == 2 && ((lostTodos(changes[0]) && gainedTodos(changes[1])) ||
                                (gainedTodos(changes[0]) && lostTodos(changes[1])))) {
        return {PageEditKind::moveTodos, {}, {}};
    }
    // With no move between pages recognised, the first page's edit names the whole step.
    return each.first();
}

NotesTyping notesTyping(const QString& before, const QString& after) {
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype prefix = 0;
    while (prefix < shorter && before.at(prefix) == after.at(prefix)) ++prefix;
    qsizetype suffix = 0;
    // The suffix stops where the prefix ended, so no character is counted twice: "aa" to "aaa" has
    // prefix 2 and suffix 0, giving "a" inserted at 2.
    while (suffix < shorter - prefix && before.at(before.size() - 1 - suffix) == after.at(after.size() - 1 - suffix)) {
        ++suffix;
    }
    return {int(prefix), before.mid(prefix, before.size() - prefix - suffix),
            after.mid(prefix, after.size() - prefix - suffix)};
}
