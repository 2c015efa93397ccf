#pragma once

#include "models/day_page.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

// A value that lost when this computer and the server changed the same field of a page, a card
// or a to-do to different values: the side whose page is newer keeps its value.
struct MergeClash {
    QString kind;         // "page", "card" or "todo"
    QString itemId;       // the card's or to-do's id; empty for the page's own fields
    QString field;        // the JSON name of the field ("title", "done", "notesCategory", ...)
    QJsonValue lostValue;  // as written in the page's JSON
    QJsonValue keptValue;
    bool lostHere = false;  // the losing value was this computer's (otherwise the server's)

    bool operator==(const MergeClash&) const = default;
};

struct PageMergeResult {
    DayPage page;
    QList<MergeClash> clashes;
    // Both sides changed the same lines of the notes: both texts were kept, split by the line
    // the caller gave.
    bool notesClashed = false;
};

// The three-way merge of a day page: `base` is the page this computer and the server last
// agreed on (none when they never did), `local` this computer's page, `server` the server's.
//
// Cards and to-dos are matched by id (the n-th item of an id on one side with the n-th of the
// same id on the other). An item added on either side is kept; one deleted on one side goes when
// the other side left it unchanged and stays, with the other side's change, when it did not.
// An item changed on both sides is merged field by field: a field changed on one side takes that
// change, one changed to different values on both takes the value of the newer page
// (`updatedAt`; the server's on a tie) and the other value is reported as a clash. The page's
// category and holiday name follow the same rule.
//
// Order: the server's, then this computer's additions; a card this computer brought to the
// front (to the end of the list) stays there, in this computer's order, after the server's cards.
//
// Notes are merged line by line: edits in different places are all kept; where both sides
// changed the same lines, this computer's lines come first, then `separatorLine`, then the
// server's. Nothing is cut, whatever the length. Without a base, the lines both notes share
// stand in for it.
//
// The merged page is dated `now`. The function has no side effects.
PageMergeResult mergeDayPages(const std::optional<DayPage>& base, const DayPage& local, const DayPage& server,
                              const DateTime& now, const QString& separatorLine);

// Equal in everything but `updatedAt`.
bool sameContent(const DayPage& a, const DayPage& b);
// ... once both are written as the store keeps them: a page read back may differ from the one
// written in what its text does not tell apart (a card without a note, one with an empty note).
bool sameStoredContent(const DayPage& a, const DayPage& b);
