#pragma once

#include "models/repeat_rule.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class DatabaseConnection;

// The cards repeated to later days, as this computer remembers them: each series' rule and,
// for every copy, its day and the card as it was copied. Kept on this computer only, never
// uploaded. Run on the store's worker thread; a file without the tables keeps nothing.
namespace repeat_store {

// Writes a new series with its copies, in one transaction.
void save(DatabaseConnection& db, const RepeatSeries& series);
// The latest series that holds the card, with every copy in date order; none when no series does.
std::optional<RepeatSeries> seriesOf(DatabaseConnection& db, const QString& cardId);
// The ids of every card that some series holds.
QSet<QString> cardIds(DatabaseConnection& db);
// The copies' cards as they now stand become the cards "as copied" (after an edit of them).
void replaceCopies(DatabaseConnection& db, const QString& seriesId, const QList<RepeatCopy>& copies);
// The copies of those cards leave the series; a series without copies goes too.
void removeCopies(DatabaseConnection& db, const QString& seriesId, const QStringList& cardIds);

}  // namespace repeat_store
