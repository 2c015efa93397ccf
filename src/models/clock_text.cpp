/*
 * Writes times in the local zone, whichever zone they come in.
 */
#include "models/clock_text.h"

#include <tuple>

QString clockText(const DateTime& time) {
    const auto f = time.toLocal().fields();
    return QStringLiteral("%1:%2").arg(f.hour, 2, 10, QLatin1Char('0')).arg(f.minute, 2, 10, QLatin1Char('0'));
}

QString clockSpanText(const DateTime& start, const std::optional<DateTime>& end) {
    if (!end) return clockText(start);
    const auto s = start.toLocal().fields();
    const auto e = end->toLocal().fields();
    // Dates compare year first, so 31 December 22:00 to 1 January 00:00 gives "22:00 - 24:00"; an
    // end equal to a midnight start stays 00:00.
    const bool nextMidnight =
        e.hour == 0 && e.minute == 0 && std::tuple(e.year, e.month, e.day) > std::tuple(s.year, s.month, s.day);
    return clockText(start) + QStringLiteral(" - ") + (nextMidnight ? QStringLiteral("24:00") : clockText(*end));
}
