#pragma once

#include "models/day_page.h"

#include <QList>
#include <QString>

// One page as it was before an edit and as the edit left it.
struct PageChange {
    DayPage before;
    DayPage after;

    bool operator==(const PageChange&) const = default;
};

// What an edit of one or more pages did, as the undo menu names it.
enum class PageEditKind {
    notes,
    addTodo,
    editTodo,
    tickTodo,
    untickTodo,
    deleteTodo,
    reorderTodos,
    moveTodos,
    addCard,
    editCard,
    moveCard,
    resizeCard,
    recolourCard,
    bringCardForward,
    deleteCard,
    restoreVersion,
    other,
};

struct PageEditSummary {
    PageEditKind kind = PageEditKind::other;
    QString itemId;  // the to-do's or card's id, when the edit is of one
    QString title;   // its text or title

    bool isDeletion() const { return kind == PageEditKind::deleteTodo || kind == PageEditKind::deleteCard; }
    bool operator==(const PageEditSummary&) const = default;
};

// The edit that turned `before` into `after`, read from what differs: a to-do or card found on
// one side only, the one changed field of an item, the order, the notes. A card that left one
// page and came onto another is a move, and so are to-dos that left one page while another
// page gained to-dos.
PageEditSummary describePageEdit(const DayPage& before, const DayPage& after);
PageEditSummary describePageEdits(const QList<PageChange>& changes);

// What a step of typing in the notes did to the text: `removed` characters at `position`
// replaced by `inserted`.
struct NotesTyping {
    int position = 0;
    QString removed;
    QString inserted;
};
NotesTyping notesTyping(const QString& before, const QString& after);
