/*
 * Carries a timeline card through the system clipboard and finds it a place on the page it is
 * pasted onto. Copying wraps the card's JSON with its day key; pasting unwraps and checks both,
 * yielding nothing when either is unusable. placedOnto() then works on a copy with a new id and
 * only computes the result: storing the card is left to the caller.
 */
#include "timeline/card_clipboard.h"

#include "models/clock_text.h"
#include "models/day_key.h"
#include "models/json_io.h"
#include "timeline/timeline_geometry.h"
#include "timeline/timeline_times.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QRect>

namespace CardClipboard {

namespace {

QRect cellsOf(const GridPlacement& p) {
    const GridPlacement n = TimelineGeometry::normalized(p);
    return QRect(n.x, n.y, n.width, n.height);
}

bool isFree(const GridPlacement& p, const QList<TimelineEntry>& cards) {
    const QRect wanted = cellsOf(p);
    for (const TimelineEntry& c : cards) {
        // QRect counts whole cells, so touching cards do not collide: one at column 0 with width 2
        // covers columns 0 and 1, and a neighbour may start at column 2.
        if (cellsOf(GridPlacement{c.gridX, c.gridY, c.gridWidth, c.gridHeight}).intersects(wanted)) return false;
    }
    return true;
}

}  // namespace

// The caller owns the returned object until it hands it on, as copy() does to the clipboard.
QMimeData* mimeFor(const TimelineEntry& entry, const QString& dayKey) {
    Json wrapper = Json::object();
    wrapper["day"] = json_io::utf8(dayKey);
    wrapper["card"] = json_io::toJson(entry);
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kMimeType), json_io::dump(wrapper));
    mime->setText(entry.start ? clockSpanText(*entry.start, entry.end) + QLatin1Char(' ') + entry.title : entry.title);
    return mime;
}

std::optional<Copied> fromMime(const QMimeData* mime) {
    if (!mime || !mime->hasFormat(QString::fromLatin1(kMimeType))) return std::nullopt;
    try {
        const Json wrapper = json_io::parse(mime->data(QString::fromLatin1(kMimeType)));
        if (!wrapper.is_object() || !wrapper.contains("card") || !wrapper.contains("day")) return std::nullopt;
        const Json& day = wrapper.at("day");
        if (!day.is_string()) return std::nullopt;
        Copied out{json_io::entryFromJson(wrapper.at("card")), json_io::qstr(day.get<std::string>())};
        // The day key is the base for the time arithmetic in placedOnto(), so a malformed one
        // rejects the whole card.
        if (!isDayKey(out.dayKey)) return std::nullopt;
        return out;
    } catch (const std::exception&) {
        // Parsing and card conversion report damage by throwing; here that becomes the same
        // "nothing" as foreign contents.
        return std::nullopt;
    }
}

void copy(const TimelineEntry& entry, const QString& dayKey) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setMimeData(mimeFor(entry, dayKey));
}

std::optional<Copied> pasted() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? fromMime(clipboard->mimeData()) : std::nullopt;
}

TimelineEntry placedOnto(const Copied& copied, const QString& dayKey, const QList<TimelineEntry>& cards,
                         const QString& newId) {
    TimelineEntry out = copied.entry;
    out.id = newId;
    const GridPlacement own = TimelineGeometry::normalized(
        GridPlacement{out.gridX, out.gridY, out.gridWidth, out.gridHeight});
    out.gridX = own.x;
    out.gridY = own.y;
    out.gridWidth = own.width;
    out.gridHeight = own.height;
    if (out.start && isDayKey(dayKey) && isDayKey(copied.dayKey)) {
        // The same wall-clock times on the new day; the rows follow them.
        const int start = TimelineTimes::minutesOnDay(copied.dayKey, *out.start);
        out.start = TimelineTimes::atMinutes(dayKey, start);
        // Both times are measured from the copied day: 09:30 is minute 570 there and becomes
        // minute 570 of the new day.
        if (out.end) out.end = TimelineTimes::atMinutes(dayKey, TimelineTimes::minutesOnDay(copied.dayKey, *out.end));
        for (int x = 0; x + own.width <= TimelineGeometry::kColumns; ++x) {
            if (isFree(GridPlacement{x, own.y, own.width, own.height}, cards)) {
                out.gridX = x;
                return out;
            }
        }
        return out;
    }
    const int lastRow = TimelineGeometry::kRows - own.height;
    for (int step = 0; step <= lastRow; ++step) {
        // Wraps around to try each possible row once: with a last row of 10 and an own row of 8,
        // the order is 8, 9, 10, 0, 1 and on to 7.
        const int row = (own.y + step) % (lastRow + 1);
        for (int x = 0; x + own.width <= TimelineGeometry::kColumns; ++x) {
            if (isFree(GridPlacement{x, row, own.width, own.height}, cards)) {
                out.gridX = x;
                out.gridY = row;
                return out;
            }
        }
    }
    return out;
}

}  // namespace CardClipboard
