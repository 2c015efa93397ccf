/*
 * Turns the bytes of a calendar file into events and then into cards placed on day grids. read()
 * first gathers the usable VEVENTs of the file, because both the day span and the replaced
 * occurrences depend on the file as a whole; only then does it expand recurrence rules, filter by
 * day and sort. plan() takes that sorted result and gives each event free cells in order, so the
 * sorting decides who gets the leftmost columns. What is left out travels along as skipped entries
 * with a reason, which plan() extends. Existing pages are only read; the new cards are handed back
 * to the caller.
 */
#include "services/exchange/ics_import.h"

#include "services/exchange/ics_recurrence.h"
#include "services/exchange/ics_text.h"

#include <algorithm>
#include <array>
#include <QColor>
#include <QDateTime>
#include <QSet>
#include <QTimeZone>
#include <algorithm>
#include <stdexcept>

namespace {

// One row is half an hour, so 48 rows make a day; plan() computes rows and heights on that basis.
constexpr int kRows = 48;
constexpr int kColumns = 4;
constexpr qint64 kDayMs = 24 * 3600 * 1000;

struct Zones {
    QHash<QString, QTimeZone> byId;  // the file's own VTIMEZONE ids that the system does not know

    // The order of the lookups matters: the system's own zone data knows daylight saving, so it
    // wins over the file's VTIMEZONE, which is kept here only as a fixed offset. An id that nobody
    // knows falls back to the system zone, so its times read as local wall clock.
    QTimeZone of(const QString& id) const {
        if (id.isEmpty()) return QTimeZone::systemTimeZone();
        const QTimeZone known(id.toUtf8());
        if (known.isValid()) return known;
        // Some programs name zones by their Windows names.
        const QByteArray iana = QTimeZone::windowsIdToDefaultIanaId(id.toUtf8());
        if (!iana.isEmpty()) return QTimeZone(iana);
        return byId.value(id, QTimeZone::systemTimeZone());
    }
};

// Reads "+HHMM" or "+HHMMSS": "-0330" gives -(3 * 3600 + 30 * 60) = -12600. A text shorter than
// five characters counts as offset 0.
int offsetSeconds(const QString& text) {
    const QString t = text.trimmed();
    if (t.size() < 5) return 0;
    const int sign = t.at(0) == u'-' ? -1 : 1;
    const int seconds = t.mid(1, 2).toInt() * 3600 + t.mid(3, 2).toInt() * 60 + (t.size() >= 7 ? t.mid(5, 2).toInt() : 0);
    return sign * seconds;
}

// A zone that the system does not know, taken as the fixed offset of its standard observance.
Zones zonesOf(const Ics::Component& calendar) {
    Zones zones;
    for (const Ics::Component& c : calendar.children) {
        if (c.name != u"VTIMEZONE" || !c.find(QStringLiteral("TZID"))) continue;
        const QString id = c.find(QStringLiteral("TZID"))->value.trimmed();
        for (const Ics::Component& o : c.children) {
            const Ics::Line* to = o.find(QStringLiteral("TZOFFSETTO"));
            // STANDARD overwrites whatever is there, while another observance is taken only as
            // long as the id has no entry. The standard offset therefore wins whether it comes
            // before or after DAYLIGHT in the file.
            if (to && (o.name == u"STANDARD" || !zones.byId.contains(id))) {
                zones.byId.insert(id, QTimeZone(offsetSeconds(to->value)));
            }
        }
    }
    return zones;
}

struct Time {
    QDateTime at;  // in its zone
    // True for a plain date without a time of day; `at` is then midnight in the system zone.
    bool isDate = false;
};

// Accepts "20240305" as a date even without VALUE=DATE, and "20240305T093000" or "20240305T0930"
// as a time. Anything else gives nullopt, which callers treat as if the property were absent.
std::optional<Time> timeOf(const QString& rawValue, const QString& valueType, const QString& tzid, const Zones& zones) {
    const QString v = rawValue.trimmed();
    if (valueType.compare(QStringLiteral("DATE"), Qt::CaseInsensitive) == 0 || (v.size() == 8 && !v.contains(u'T'))) {
        const QDate d = QDate::fromString(v, QStringLiteral("yyyyMMdd"));
        if (!d.isValid()) return std::nullopt;
        // A date belongs to no zone. Anchoring it at the system's midnight keeps it on the same
        // day when it is later turned into local time.
        return Time{QDateTime(d, QTime(0, 0), QTimeZone::systemTimeZone()), true};
    }
    const bool utc = v.endsWith(u'Z') || v.endsWith(u'z');
    const QString digits = utc ? v.chopped(1) : v;
    QDateTime t = QDateTime::fromString(digits, QStringLiteral("yyyyMMdd'T'HHmmss"));
    if (!t.isValid()) t = QDateTime::fromString(digits, QStringLiteral("yyyyMMdd'T'HHmm"));
    if (!t.isValid()) return std::nullopt;
    // Parsing yields the digits as system time. Date and time are put together again in the right
    // zone, not converted, so 09:30 stays 09:30 there. A trailing Z takes precedence over a TZID.
    t = QDateTime(t.date(), t.time(), utc ? QTimeZone::utc() : zones.of(tzid));
    return Time{t, false};
}

// A null line gives nullopt, so the result of find() can be passed in unchecked.
std::optional<Time> timeOf(const Ics::Line* line, const Zones& zones) {
    if (!line) return std::nullopt;
    return timeOf(line->value, line->param(QStringLiteral("VALUE")), line->param(QStringLiteral("TZID")), zones);
}

// "P1D", "PT1H30M", "-PT15M", "P2W": seconds.
std::optional<qint64> durationSeconds(const QString& text) {
    // Each number is multiplied by the unit letter after it: "PT1H30M" gives 1 * 3600 + 30 * 60 =
    // 5400. M means minutes on either side of the T, as calendar durations have no months. An
    // unknown letter or a text without digits gives nullopt.
    QString t = text.trimmed().toUpper();
    int sign = 1;
    if (t.startsWith(u'-')) sign = -1;
    if (t.startsWith(u'-') || t.startsWith(u'+')) t.remove(0, 1);
    if (!t.startsWith(u'P')) return std::nullopt;
    qint64 total = 0, number = 0;
    bool any = false;
    for (qsizetype i = 1; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c.isDigit()) {
            number = number * 10 + c.digitValue();
            any = true;
        } else if (c == u'T') {
            continue;
        } else {
            const qint64 unit = c == u'W' ? 604800 : c == u'D' ? 86400 : c == u'H' ? 3600 : c == u'M' ? 60 : c == u'S' ? 1 : -1;
            if (unit < 0) return std::nullopt;
            total += number * unit;
            number = 0;
        }
    }
    if (!any) return std::nullopt;
    return sign * total;
}

DateTime localOf(const QDateTime& t) { return DateTime::fromMilliseconds(t.toMSecsSinceEpoch(), false); }

// Always in UTC, so the same instant gives the same text whatever zone it was written in. Card ids
// are built on this.
QString stampOf(const QDateTime& t) { return t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")); }

QString keyOf(const QDateTime& t) { return dateToKey(localOf(t)); }

// One VEVENT as read.
struct Source {
    QString uid;
    QString title;
    QString note;
    Time start;
    // Exclusive, and already settled from DTEND, DURATION or the default by the time the Source is
    // stored.
    QDateTime end;
    std::optional<IcsRecurrence> rule;
    QList<Time> exdates;
    // The start that the replaced occurrence had in its series, which can differ from this event's
    // own start.
    std::optional<Time> recurrenceId;
    bool cancelled = false;
    std::optional<QString> color;
};

// Start and end are passed separately because an occurrence of a series has its own times, while
// title, note, colour and the date flag come from the shared source.
IcsImport::Event eventOf(const Source& s, const QDateTime& start, const QDateTime& end, const QString& cardId) {
    IcsImport::Event e;
    e.cardId = cardId;
    e.title = s.title;
    e.note = s.note;
    e.color = s.color;
    // Exactly 24 hours still counts as a timed event; only a longer one becomes all-day.
    const bool longerThanADay = start.msecsTo(end) > kDayMs;
    e.allDay = s.start.isDate || longerThanADay;
    if (e.allDay) {
        const DateTime first = localOf(start);
        const auto f = first.fields();
        e.start = DateTime::local(f.year, f.month, f.day);
        // The end is exclusive: midnight after the last day touched.
        const DateTime last = localOf(end);
        const auto l = last.fields();
        const bool atMidnight = l.hour == 0 && l.minute == 0 && l.second == 0;
        // An event from 5 March 10:00 to 7 March 15:00 gets the end 8 March, while one that ends
        // on 7 March at 00:00 keeps 7 March, since it does not touch that day.
        e.end = DateTime::local(l.year, l.month, l.day + (atMidnight ? 0 : 1));
        // A date event whose end equals its start would cover no day at all, so it gets one.
        if (!e.end.isAfter(e.start)) e.end = DateTime::local(f.year, f.month, f.day + 1);
    } else {
        e.start = localOf(start);
        e.end = localOf(end);
    }
    return e;
}

// A plain date matches whatever the time of day; a time must be the same instant, though it may be
// written in another zone.
bool sameOccurrence(const Time& a, const QDateTime& at) {
    if (a.isDate) return a.at.date() == at.date();
    return a.at.toMSecsSinceEpoch() == at.toMSecsSinceEpoch();
}

}  // namespace

IcsImport::Events IcsImport::read(const QByteArray& file, std::optional<QString> from, std::optional<QString> to) {
    const QList<Ics::Component> calendars = Ics::parse(file);
    Events out;
    QList<Source> sources;
    for (const Ics::Component& calendar : calendars) {
        // Zone ids are looked up per calendar, so two calendars in one file may define the same id
        // differently.
        const Zones zones = zonesOf(calendar);
        for (const Ics::Component& c : calendar.children) {
            if (c.name != u"VEVENT") continue;
            Source s;
            if (const auto* uid = c.find(QStringLiteral("UID"))) s.uid = Ics::unescapeText(uid->value).trimmed();
            if (const auto* summary = c.find(QStringLiteral("SUMMARY"))) s.title = Ics::unescapeText(summary->value).trimmed();
            if (const auto* description = c.find(QStringLiteral("DESCRIPTION"))) s.note = Ics::unescapeText(description->value).trimmed();
            if (const auto* status = c.find(QStringLiteral("STATUS"))) s.cancelled = status->value.trimmed().toUpper() == u"CANCELLED";
            if (const auto* color = c.find(QStringLiteral("COLOR"))) {
                const QColor named = QColor::fromString(color->value.trimmed());
                if (named.isValid()) s.color = named.name(QColor::HexRgb).toUpper();
            }
            const auto start = timeOf(c.find(QStringLiteral("DTSTART")), zones);
            // Without a readable start there is no day to put the event on. It is reported and has
            // no influence on the span below.
            if (!start) {
                out.skipped.append({s.title, QString(), SkipReason::noStart});
                continue;
            }
            s.start = *start;
            // An end before the start is ignored, and the event is treated as if it had no DTEND:
            // first DURATION is tried, then the default.
            if (const auto end = timeOf(c.find(QStringLiteral("DTEND")), zones); end && end->at >= start->at) {
                s.end = end->at;
            } else if (const auto* duration = c.find(QStringLiteral("DURATION")); duration && durationSeconds(duration->value)) {
                s.end = start->at.addSecs(std::max<qint64>(0, *durationSeconds(duration->value)));
            } else {
                // With no usable end, a date lasts one day and a timed event has length zero;
                // plan() still gives the latter a visible height.
                s.end = start->isDate ? start->at.addDays(1) : start->at;
            }
            if (const auto* rule = c.find(QStringLiteral("RRULE"))) s.rule = IcsRecurrence::parse(rule->value);
            for (const Ics::Line* ex : c.findAll(QStringLiteral("EXDATE"))) {
                // One EXDATE line may list several values, which share the parameters of the line.
                for (const QString& value : ex->value.split(u',')) {
                    if (auto t = timeOf(value, ex->param(QStringLiteral("VALUE")), ex->param(QStringLiteral("TZID")), zones)) s.exdates.append(*t);
                }
            }
            s.recurrenceId = timeOf(c.find(QStringLiteral("RECURRENCE-ID")), zones);
            // Built from start and title, so that a second import arrives at the same id. Two
            // events alike in both share it, and plan() then reports the later one as already
            // there.
            if (s.uid.isEmpty()) s.uid = stampOf(s.start.at) + u'-' + s.title;  // a file without UIDs
            sources.append(s);
        }
    }

    // The span: the chosen one, else from the first start to the last end or rule end.
    QString first = from.value_or(QString()), last = to.value_or(QString());
    if (!from || !to) {
        QString earliest, latest;
        for (const Source& s : sources) {
            const QString a = keyOf(s.start.at);
            // The end of a date event is the midnight after its last day; one millisecond less
            // gives the last day itself, so a one-day event on 5 March does not stretch the span
            // to 6 March.
            QString b = keyOf(s.end.addMSecs(s.start.isDate ? -1 : 0));
            // A rule without an end adds only its first occurrence to the span, as it would
            // otherwise have no last day.
            if (s.rule && (s.rule->count || s.rule->until || s.rule->untilDate)) {
                // A rule with an end of its own reaches to its last occurrence.
                bool cut = false;
                const QList<QDateTime> all = s.rule->starts(s.start.at, QDate(9999, 12, 31), kLimit, cut);
                if (!all.isEmpty()) b = std::max(b, keyOf(all.last()));
            }
            if (earliest.isEmpty() || a < earliest) earliest = a;
            if (latest.isEmpty() || b > latest) latest = b;
        }
        // A side chosen by the caller stays as it is; only the open side is taken from the file.
        if (!from) first = earliest;
        if (!to) last = latest;
    }
    out.from = first;
    out.to = last;

    // Occurrences replaced by an event of their own (RECURRENCE-ID), by UID.
    QHash<QString, QList<Time>> replaced;
    for (const Source& s : sources) {
        // Gathered before the expansion, since the replacing event may stand before or after its
        // series. Cancelled ones are included on purpose of the rule below: their occurrence
        // vanishes from the series and is not added in its place.
        if (s.recurrenceId) replaced[s.uid].append(*s.recurrenceId);
    }

    // Keys are compared as text, which works because they are ISO dates. Both bounds are
    // inclusive, and an empty one is open.
    const auto inRange = [&](const QString& key) { return (first.isEmpty() || key >= first) && (last.isEmpty() || key <= last); };
    const auto add = [&](const Event& e) {
        if (inRange(e.dayKey())) out.events.append(e);
        else out.skipped.append({e.title, e.dayKey(), SkipReason::outsideRange});
    };
    for (const Source& s : sources) {
        if (s.cancelled) {
            out.skipped.append({s.title, keyOf(s.start.at), SkipReason::cancelled});
            continue;
        }
        const qint64 length = s.start.at.msecsTo(s.end);
        if (s.recurrenceId) {
            // The id carries the original start, not the new one, so it equals the id the
            // occurrence would have had in the series. A moved occurrence thus remains
            // recognisable.
            add(eventOf(s, s.start.at, s.end, QStringLiteral("ical:") + s.uid + u'/' + stampOf(s.recurrenceId->at)));
            continue;
        }
        if (!s.rule) {
            add(eventOf(s, s.start.at, s.end, QStringLiteral("ical:") + s.uid));
            continue;
        }
        // A rule with its own end is expanded whole (up to the limit) when no end was chosen.
        // A rule with an end of its own is expanded to it (what lies outside the days is
        // counted); an open one only over the days.
        const bool bounded = s.rule->count || s.rule->until || s.rule->untilDate;
        const QDate lastDate = bounded || last.isEmpty() ? QDate(9999, 12, 31) : QDate::fromString(last, Qt::ISODate);
        bool truncated = false;
        // Occurrences outside the days are only counted, so that a long series gives one skipped
        // entry with a number instead of hundreds.
        int outside = 0;
        for (const QDateTime& at : s.rule->starts(s.start.at, lastDate, kLimit, truncated)) {
            const bool excluded = std::any_of(s.exdates.begin(), s.exdates.end(), [&](const Time& t) { return sameOccurrence(t, at); });
            const QList<Time> own = replaced.value(s.uid);
            const bool overridden = std::any_of(own.begin(), own.end(), [&](const Time& t) { return sameOccurrence(t, at); });
            // Dropped without a skipped entry: the file itself excludes these or supplies them as
            // events of their own.
            if (excluded || overridden) continue;
            const Event e = eventOf(s, at, at.addMSecs(length), QStringLiteral("ical:") + s.uid + u'/' + stampOf(at));
            if (inRange(e.dayKey())) out.events.append(e);
            else ++outside;
        }
        if (outside > 0) out.skipped.append({s.title, QString(), SkipReason::outsideRange, outside});
        if (truncated) out.skipped.append({s.title, QString(), SkipReason::beyondLimit});
    }
    // By day; on a day the all-day events first, then by start.
    std::stable_sort(out.events.begin(), out.events.end(), [](const Event& a, const Event& b) {
        // plan() hands out cells in this order, so all-day events get the leftmost free columns.
        // Events equal in all three respects keep the order of the file.
        if (a.dayKey() != b.dayKey()) return a.dayKey() < b.dayKey();
        if (a.allDay != b.allDay) return a.allDay;
        return a.start.isBefore(b.start);
    });
    return out;
}

IcsImport::Plan IcsImport::plan(const Events& events, const QHash<QString, DayPage>& existing, CategoryType category) {
    Plan plan;
    plan.skipped = events.skipped;
    // Occupied cells of each day's grid: [row][column].
    QHash<QString, std::array<std::array<bool, kColumns>, kRows>> grids;
    QHash<QString, QSet<QString>> idsByDay;
    const auto gridOf = [&](const QString& key) -> std::array<std::array<bool, kColumns>, kRows>& {
        // Fills the grid and the ids of a day on first use, from its existing cards; a day without
        // a page starts empty. The returned reference holds only until another day is inserted.
        if (!grids.contains(key)) {
            std::array<std::array<bool, kColumns>, kRows> cells{};
            for (const TimelineEntry& card : existing.value(key).timelineEntries) {
                idsByDay[key].insert(card.id);
                // Clamped on both sides, so a card that reaches beyond the grid marks only the
                // cells inside it.
                for (int r = std::max(0, card.gridY); r < std::min(kRows, card.gridY + card.gridHeight); ++r) {
                    for (int c = std::max(0, card.gridX); c < std::min(kColumns, card.gridX + card.gridWidth); ++c) cells[r][c] = true;
                }
            }
            grids.insert(key, cells);
        }
        return grids[key];
    };

    for (const Event& e : events.events) {
        const QString key = e.dayKey();
        auto& cells = gridOf(key);
        // Must come after gridOf(), which loads the ids of the day's existing cards. The check
        // also catches a repeated id within the same import.
        if (idsByDay[key].contains(e.cardId)) {
            plan.skipped.append({e.title, key, SkipReason::alreadyThere});
            continue;
        }
        idsByDay[key].insert(e.cardId);
        // All-day events keep these values: the top two rows of the day.
        int row = 0, height = 2;
        if (!e.allDay) {
            const auto f = e.start.fields();
            // 09:45 gives 9 * 2 + 1 = row 19.
            row = f.hour * 2 + (f.minute >= 30 ? 1 : 0);
            const qint64 minutes = (e.end.millisecondsSinceEpoch() - e.start.millisecondsSinceEpoch()) / 60000;
            // Rounded to the nearest half hour, with at least two rows: 80 minutes give (80 + 15)
            // / 30 = 3, while 10 minutes still give 2.
            height = std::max<int>(2, int((minutes + 15) / 30));
        }
        // Leaves room for the minimum height: an event at 23:45 moves from row 47 to 46. The next
        // line cuts what would run past midnight, so five hours from 22:00 take rows 44 to 47.
        row = std::min(row, kRows - 2);
        height = std::min(height, kRows - row);
        const auto isFree = [&](int column, int width) {
            for (int r = row; r < row + height; ++r) {
                for (int c = column; c < column + width; ++c) {
                    if (cells[r][c]) return false;
                }
            }
            return true;
        };
        int column = -1, width = 2;
        // Two columns are tried across the whole grid before one column is, each from the left.
        // With only column 0 taken, the card gets columns 1 and 2.
        for (int w : {2, 1}) {
            for (int c = 0; c + w <= kColumns && column < 0; ++c) {
                if (isFree(c, w)) {
                    column = c;
                    width = w;
                }
            }
            if (column >= 0) break;
        }
        if (column < 0) {
            column = kColumns - 1;  // a full grid: the card lies over the last column
            width = 1;
        }
        // Marked at once, so that the next event of the day sees these cells as taken.
        for (int r = row; r < row + height; ++r) {
            for (int c = column; c < column + width; ++c) cells[r][c] = true;
        }
        TimelineEntry card;
        card.id = e.cardId;
        // The card keeps the event's real times; only its place in the grid was clamped and
        // rounded.
        card.start = e.start;
        card.end = e.end;
        card.title = e.title;
        card.note = e.note;
        card.category = category;
        card.gridX = column;
        card.gridY = row;
        card.gridWidth = width;
        card.gridHeight = height;
        card.color = e.color;
        plan.cardsByDay[key].append(card);
    }
    return plan;
}
