#pragma once

#include "models/date_time.h"

#include <QString>
#include <optional>

// Clock times as cards, printed sheets and the now line write them: HH:MM, 24-hour.
QString clockText(const DateTime& time);
// A card's times: the start, or the start, " - " and the end. An end at the midnight after
// the start's day is written 24:00, the end of that day.
QString clockSpanText(const DateTime& start, const std::optional<DateTime>& end);
