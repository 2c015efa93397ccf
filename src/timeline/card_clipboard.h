#pragma once

#include "models/day_page.h"

#include <QString>
#include <functional>
#include <optional>

class QMimeData;

// A card on the application clipboard: the card's JSON under a private type, with the day it
// was copied from, and its title and times as plain text for other programs.
namespace CardClipboard {

inline constexpr char kMimeType[] = "application/x-varnel-card+json";

// The clipboard's contents for a card copied from the page of `dayKey`.
QMimeData* mimeFor(const TimelineEntry& entry, const QString& dayKey);
// The card the contents hold, with the day key it was copied from; nothing for anything
// else (foreign text, a damaged or foreign JSON).
struct Copied {
    TimelineEntry entry;
    QString dayKey;
};
std::optional<Copied> fromMime(const QMimeData* mime);

// Puts a card on the system clipboard; reads one back from it.
void copy(const TimelineEntry& entry, const QString& dayKey);
std::optional<Copied> pasted();

// The card as pasted onto the page of `dayKey` among `cards`, with the id `newId`. A card with
// times keeps its wall-clock times, now on that day, and its rows; it takes the leftmost
// column where it overlaps no card, or its own column when every one is taken. A sticky
// note without times keeps its size and takes the first free spot from its own row down,
// then from the top; its own place when there is none.
TimelineEntry placedOnto(const Copied& copied, const QString& dayKey, const QList<TimelineEntry>& cards,
                         const QString& newId);

}  // namespace CardClipboard
