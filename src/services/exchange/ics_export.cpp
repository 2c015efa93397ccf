/*
 * Turns day pages into one iCalendar text. A first pass over the cards finds the time span they
 * cover, because the VTIMEZONE is written ahead of the events that refer to it; a second pass
 * writes the events, to-dos and notes page by page. Each property goes through Writer, which folds
 * the line, while free text is escaped by the caller beforehand. Whether the zone id is valid is
 * settled once at the start and decides the form of the timed stamps: local time with a TZID, or
 * UTC.
 */
#include "services/exchange/ics_export.h"

#include "services/exchange/ics_text.h"

#include <QColor>
#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <limits>

namespace {

QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

// Pads with zeros to a fixed width, since the format has no separators: 7 March 2024 becomes
// 20240307.
QString dateText(int64_t year, int month, int day) {
    return QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0')) + two(month) + two(day);
}

// The text does not say which zone it is in, so it must follow a TZID parameter, as timeValue
// writes it.
QString localStamp(const DateTime& t) {
    const auto f = t.toLocal().fields();
    return dateText(f.year, f.month, f.day) + u'T' + two(f.hour) + two(f.minute) + two(f.second);
}

QString utcStamp(const DateTime& t) {
    const auto f = t.toUtc().fields();
    return dateText(f.year, f.month, f.day) + u'T' + two(f.hour) + two(f.minute) + two(f.second) + u'Z';
}

// Works on a copy because remove() changes the string in place: "2024-03-07" becomes "20240307".
QString dayKeyDate(const QString& key) { return QString(key).remove(u'-'); }

// The sign is taken first and the parts come from the absolute value, so that no part is negative:
// 19800 gives +0530 and -12600 gives -0330. Seconds are written only when there are any, as in
// 1172, which gives +001932.
QString offsetText(int seconds) {
    const QChar sign = seconds < 0 ? u'-' : u'+';
    const int a = std::abs(seconds);
    QString s = sign + two(a / 3600) + two(a / 60 % 60);
    if (a % 60) s += two(a % 60);
    return s;
}

// Judged in local time, because an all-day card covers whole local days.
bool isMidnight(const DateTime& t) {
    const auto f = t.toLocal().fields();
    return f.hour == 0 && f.minute == 0 && f.second == 0 && f.microsecond == 0;
}

class Writer {
public:
    void add(const QString& line) { text_ += Ics::foldedLine(line); }
    void add(const char* name, const QString& value) { add(QLatin1String(name) + u':' + value); }
    // Moves the buffer out, so it has to be the last call on a Writer.
    QByteArray take() { return std::move(text_); }

private:
    QByteArray text_;
};

// The VTIMEZONE of the zone over [from, to]: one observance per change of offset in that time
// (and the year around it), or one standard observance for a zone that never changes.
void writeZone(Writer& w, const QTimeZone& zone, const QByteArray& id, int64_t fromMs, int64_t toMs) {
    // The extra year on each side brings in the change that set the offset in force at the first
    // card. For cards in July only, the change in spring lies before the span and would otherwise
    // be missed.
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(fromMs, QTimeZone::utc()).addDays(-366);
    const QDateTime to = QDateTime::fromMSecsSinceEpoch(toMs, QTimeZone::utc()).addDays(366);
    w.add("BEGIN", QStringLiteral("VTIMEZONE"));
    w.add("TZID", QString::fromUtf8(id));
    const QTimeZone::OffsetDataList changes = zone.transitions(from, to);
    if (changes.isEmpty()) {
        const int offset = zone.offsetFromUtc(from);
        w.add("BEGIN", QStringLiteral("STANDARD"));
        w.add("DTSTART", QStringLiteral("19700101T000000"));
        // Nothing changes in the span, so the offset before and after is the same.
        w.add("TZOFFSETFROM", offsetText(offset));
        w.add("TZOFFSETTO", offsetText(offset));
        const QString abbreviation = zone.abbreviation(from);
        if (!abbreviation.isEmpty()) w.add("TZNAME", Ics::escapeText(abbreviation));
        w.add("END", QStringLiteral("STANDARD"));
    }
    for (const QTimeZone::OffsetData& change : changes) {
        // One second before the change the old offset still holds.
        const int before = zone.offsetFromUtc(change.atUtc.addSecs(-1));
        const char* kind = change.daylightTimeOffset != 0 ? "DAYLIGHT" : "STANDARD";
        // The wall-clock time at which the change happens, read on the clock before it.
        const QDateTime wall = change.atUtc.addSecs(before).toTimeZone(QTimeZone::utc());
        // A change at 01:00 UTC with 3600 seconds in force before it reads 02:00: the old offset
        // is added to the instant and the sum is read as if it were UTC.
        const QDate d = wall.date();
        const QTime t = wall.time();
        w.add("BEGIN", QLatin1String(kind));
        w.add("DTSTART", dateText(d.year(), d.month(), d.day()) + u'T' + two(t.hour()) + two(t.minute()) + two(t.second()));
        w.add("TZOFFSETFROM", offsetText(before));
        w.add("TZOFFSETTO", offsetText(change.offsetFromUtc));
        if (!change.abbreviation.isEmpty()) w.add("TZNAME", Ics::escapeText(change.abbreviation));
        w.add("END", QLatin1String(kind));
    }
    w.add("END", QStringLiteral("VTIMEZONE"));
}

}  // namespace

// Card "a1" on 2024-03-07 gives "a1-20240307" before the fixed ending. To-dos use it with their
// own id, and a day's notes with the word "notes", so changing the form changes the identity of
// every exported item.
QString IcsExport::eventUid(const QString& cardId, const QString& dayKey) {
    return cardId + u'-' + dayKeyDate(dayKey) + QStringLiteral("@varnel");
}

QString IcsExport::cssColorName(const QString& hex) {
    const QColor color = QColor::fromString(hex.trimmed());
    // QColor also reads colour names, so the leading # is checked separately to let only hex texts
    // through.
    if (!color.isValid() || !hex.trimmed().startsWith(u'#')) return {};
    static const QStringList names = QColor::colorNames();
    QString best;
    long bestDistance = std::numeric_limits<long>::max();
    for (const QString& name : names) {
        // It has the red, green and blue of black, and alpha plays no part in the distance, so it
        // would compete with black.
        if (name == u"transparent") continue;
        const QColor c = QColor::fromString(name);
        const long dr = c.red() - color.red(), dg = c.green() - color.green(), db = c.blue() - color.blue();
        // Weighted as the eye sees differences (red 2, green 4, blue 3).
        const long distance = 2 * dr * dr + 4 * dg * dg + 3 * db * db;
        // On equal distance the name listed first stays, as for aqua and cyan, which are the same
        // colour.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = name;
        }
    }
    return best;
}

IcsExport::Result IcsExport::build(const QList<DayPage>& days, const Options& options) {
    Result result;
    const QByteArray zoneId = options.zoneId.isEmpty() ? QTimeZone::systemTimeZoneId() : options.zoneId;
    const QTimeZone zone(zoneId);
    // An id that Qt does not know leads to UTC stamps and no VTIMEZONE.
    const bool withZone = zone.isValid();

    // The time span of the timed cards, for the zone's observances.
    int64_t firstMs = std::numeric_limits<int64_t>::max(), lastMs = std::numeric_limits<int64_t>::min();
    for (const DayPage& page : days) {
        for (const TimelineEntry& e : page.timelineEntries) {
            if (!e.start || !e.end) continue;
            // Both ends enter both bounds, because a card's end can lie before its start.
            firstMs = std::min({firstMs, e.start->millisecondsSinceEpoch(), e.end->millisecondsSinceEpoch()});
            lastMs = std::max({lastMs, e.start->millisecondsSinceEpoch(), e.end->millisecondsSinceEpoch()});
        }
    }

    const auto category = [&](CategoryType c) {
        return Ics::escapeText(c == CategoryType::business ? options.business : options.personal);
    };
    const auto stampOf = [&](const DayPage& page) {
        // A page whose update time is at or before the epoch counts as having none and takes the
        // time of the export.
        return utcStamp(page.updatedAt.millisecondsSinceEpoch() > 0 ? page.updatedAt : options.now);
    };
    // Returns the whole property, name included, because the TZID parameter stands before the
    // colon. It therefore goes to the add() that takes a finished line.
    const auto timeValue = [&](const char* name, const DateTime& t) -> QString {
        if (withZone) return QLatin1String(name) + QStringLiteral(";TZID=") + QString::fromUtf8(zoneId) + u':' + localStamp(t);
        return QLatin1String(name) + u':' + utcStamp(t);
    };

    Writer w;
    w.add("BEGIN", QStringLiteral("VCALENDAR"));
    w.add("VERSION", QStringLiteral("2.0"));
    w.add("PRODID", QStringLiteral("-//VARNEL//Day planner//EN"));
    w.add("CALSCALE", QStringLiteral("GREGORIAN"));
    // With no timed card the bounds keep their initial values, first above last, and no zone is
    // written.
    if (withZone && firstMs <= lastMs) writeZone(w, zone, zoneId, firstMs, lastMs);

    for (const DayPage& page : days) {
        const QString stamp = stampOf(page);
        for (const TimelineEntry& e : page.timelineEntries) {
            if (!e.start || !e.end) {
                ++result.skippedUntimed;
                continue;
            }
            w.add("BEGIN", QStringLiteral("VEVENT"));
            w.add("UID", Ics::escapeText(eventUid(e.id, page.date)));
            w.add("DTSTAMP", stamp);
            // The end must be later than the start, so a card of no length at midnight stays a
            // timed event.
            const bool allDay = isMidnight(*e.start) && isMidnight(*e.end) && e.end->isAfter(*e.start);
            if (allDay) {
                const auto s = e.start->toLocal().fields(), f = e.end->toLocal().fields();
                w.add("DTSTART;VALUE=DATE", dateText(s.year, s.month, s.day));
                // The end date is exclusive: a card from midnight on 7 March to midnight on 8
                // March gets 20240307 and 20240308 and covers one day.
                w.add("DTEND;VALUE=DATE", dateText(f.year, f.month, f.day));
            } else {
                w.add(timeValue("DTSTART", *e.start));
                // A calendar rejects an end before the start: such a card ends where it starts.
                w.add(timeValue("DTEND", e.end->isBefore(*e.start) ? *e.start : *e.end));
            }
            w.add("SUMMARY", Ics::escapeText(e.title));
            // A note of blanks only is left out, but a real one is written with its outer spaces
            // kept.
            if (e.note && !e.note->trimmed().isEmpty()) w.add("DESCRIPTION", Ics::escapeText(*e.note));
            w.add("CATEGORIES", category(e.category));
            if (e.color) {
                const QString name = cssColorName(*e.color);
                if (!name.isEmpty()) w.add("COLOR", name);
            }
            w.add("END", QStringLiteral("VEVENT"));
            ++result.events;
        }
        for (const TodoItem& t : page.todos) {
            w.add("BEGIN", QStringLiteral("VTODO"));
            w.add("UID", Ics::escapeText(eventUid(t.id, page.date)));
            w.add("DTSTAMP", stamp);
            w.add("DUE;VALUE=DATE", dayKeyDate(page.date));
            w.add("SUMMARY", Ics::escapeText(t.text));
            w.add("STATUS", t.done ? QStringLiteral("COMPLETED") : QStringLiteral("NEEDS-ACTION"));
            w.add("CATEGORIES", category(t.category));
            w.add("END", QStringLiteral("VTODO"));
            ++result.todos;
        }
        if (!page.notes.trimmed().isEmpty()) {
            w.add("BEGIN", QStringLiteral("VJOURNAL"));
            // The fixed id is enough because the day in the UID tells one journal entry from
            // another.
            w.add("UID", Ics::escapeText(eventUid(QStringLiteral("notes"), page.date)));
            w.add("DTSTAMP", stamp);
            w.add("DTSTART;VALUE=DATE", dayKeyDate(page.date));
            w.add("DESCRIPTION", Ics::escapeText(page.notes));
            w.add("CATEGORIES", category(page.notesCategory));
            w.add("END", QStringLiteral("VJOURNAL"));
            ++result.journals;
        }
    }
    w.add("END", QStringLiteral("VCALENDAR"));
    // The writer gives up its text here, after the closing line.
    result.text = w.take();
    return result;
}
