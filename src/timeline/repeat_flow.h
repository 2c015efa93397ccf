#pragma once

#include "models/day_page.h"
#include "providers/repeat_cards.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;
class RepeatDialog;

// The steps of repeating a card and of changing a series, for every view that shows cards (the
// shown day's timeline and the week).
namespace repeat_flow {

// Copies go where a pasted card would; an edit given to later copies keeps its place and takes
// its wall-clock times to their days.
RepeatCards::Placement cardPlacement();

// Opens the repeat dialog over `parent` for the card of the page of `dayKey`; on Copy the
// copies are made, then `done` runs.
RepeatDialog* openRepeat(QWidget* parent, RepeatCards& cards, const QString& dayKey, const TimelineEntry& entry,
                         std::function<void()> done);

// Asks over `parent` before acting on the card and its later copies still as they were made
// (with `edited`, giving them the edit; without, deleting them), saying how many changed copies
// are skipped; `done` runs once they are written. When no series holds the card any more, an
// edit is one of the card alone: `alone` gets it.
void askFollowing(QWidget* parent, RepeatCards& cards, const QString& id, std::optional<TimelineEntry> edited,
                  std::function<void()> done, std::function<void(const TimelineEntry&)> alone);

}  // namespace repeat_flow
