/*
 * Reads a recurrence rule and lists the starts it produces. parse() gives nothing for a rule it
 * cannot expand, such as one with BYSETPOS, so callers never get a partly understood version of
 * it. starts() walks from period to period, gathers the days each one picks, and tests them in
 * date order, so the first day past a bound can end the walk. Days are handled as plain dates and
 * get the start's time and zone last, which keeps the clock time the same when the zone's offset
 * changes.
 */
#include "services/exchange/ics_recurrence.h"

#include <QTimeZone>
#include <algorithm>

namespace {

int weekdayOf(const QString& code) {
    static const QStringList codes = {QStringLiteral("MO"), QStringLiteral("TU"), QStringLiteral("WE"), QStringLiteral("TH"),
                                      QStringLiteral("FR"), QStringLiteral("SA"), QStringLiteral("SU")};
    // Monday is 1 and Sunday 7, as in QDate::dayOfWeek(). indexOf gives -1 for an unknown code,
    // which becomes 0.
    return int(codes.indexOf(code)) + 1;  // 0 when unknown
}

// One bad piece voids the whole list. Zero is refused even inside the range, since neither a day
// nor a month has that number. The flag is only ever lowered here, so the caller has to hand it in
// as true.
QList<int> intList(const QString& value, int low, int high, bool& ok) {
    QList<int> out;
    for (const QString& piece : value.split(u',')) {
        bool isInt = false;
        const int v = piece.trimmed().toInt(&isInt);
        if (!isInt || v < low || v > high || v == 0) {
            ok = false;
            return {};
        }
        out.append(v);
    }
    return out;
}

// The days of a month that the rule's BYMONTHDAY or BYDAY pick, or `fallbackDay`.
QList<QDate> daysInMonth(const IcsRecurrence& r, int year, int month, int fallbackDay) {
    QList<QDate> out;
    const QDate first(year, month, 1);
    const int length = first.daysInMonth();
    if (!r.byMonthDay.isEmpty()) {
        for (int d : r.byMonthDay) {
            // Negative days count from the end: -1 in a month of 30 days gives 30 - 1 + 1 = 30. A
            // day the month does not have, such as 31 in April, is dropped below.
            const int day = d > 0 ? d : length + d + 1;
            if (day >= 1 && day <= length) out.append(QDate(year, month, day));
        }
    } else if (!r.byDay.isEmpty()) {
        for (const auto& [ordinal, weekday] : r.byDay) {
            QList<QDate> matching;
            for (int day = 1; day <= length; ++day) {
                if (QDate(year, month, day).dayOfWeek() == weekday) matching.append(QDate(year, month, day));
            }
            // Zero means each such weekday of the month, 2 the second at index 1, and -1 the last
            // at size - 1. A fifth Friday in a month with four gives no day.
            if (ordinal == 0) out += matching;
            else if (ordinal > 0 && ordinal <= matching.size()) out.append(matching[ordinal - 1]);
            else if (ordinal < 0 && -ordinal <= matching.size()) out.append(matching[matching.size() + ordinal]);
        }
    } else if (fallbackDay <= length) {
        // A start on the 31st skips shorter months instead of moving to their last day.
        out.append(QDate(year, month, fallbackDay));
    }
    return out;
}

}  // namespace

std::optional<IcsRecurrence> IcsRecurrence::parse(const QString& value) {
    IcsRecurrence r;
    bool hasFrequency = false;
    bool ok = true;
    for (const QString& part : value.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(u'=');
        if (eq < 0) return std::nullopt;
        const QString key = part.left(eq).trimmed().toUpper();
        const QString v = part.mid(eq + 1).trimmed().toUpper();
        if (key == u"FREQ") {
            hasFrequency = true;
            if (v == u"DAILY") r.frequency = Frequency::daily;
            else if (v == u"WEEKLY") r.frequency = Frequency::weekly;
            else if (v == u"MONTHLY") r.frequency = Frequency::monthly;
            else if (v == u"YEARLY") r.frequency = Frequency::yearly;
            else return std::nullopt;
        } else if (key == u"INTERVAL") {
            r.interval = v.toInt(&ok);
            // An interval of zero would stay on the same period for ever.
            if (!ok || r.interval < 1) return std::nullopt;
        } else if (key == u"COUNT") {
            r.count = v.toInt(&ok);
            if (!ok || *r.count < 1) return std::nullopt;
        } else if (key == u"UNTIL") {
            // Eight characters are a date without a time, which is kept apart because it is
            // compared by day and not by instant.
            if (v.size() == 8) {
                r.untilDate = QDate::fromString(v, QStringLiteral("yyyyMMdd"));
                if (!r.untilDate->isValid()) return std::nullopt;
            } else {
                // The Z is taken off so that one format fits texts with and without it.
                QDateTime t = QDateTime::fromString(QString(v).remove(u'Z'), QStringLiteral("yyyyMMdd'T'HHmmss"));
                if (!t.isValid()) return std::nullopt;
                t.setTimeZone(QTimeZone::utc());  // an UNTIL with a time is given in UTC
                r.until = t;
            }
        } else if (key == u"BYDAY") {
            for (const QString& piece : v.split(u',')) {
                const QString p = piece.trimmed();
                // "-1FR" splits into FR, weekday 5, and the ordinal -1; a plain "FR" gets ordinal
                // 0. A piece too short to hold a code fails on the weekday.
                const int weekday = weekdayOf(p.right(2));
                const QString ordinalText = p.left(p.size() - 2);
                const int ordinal = ordinalText.isEmpty() ? 0 : ordinalText.toInt(&ok);
                if (!weekday || !ok || ordinal < -53 || ordinal > 53) return std::nullopt;
                r.byDay.append({ordinal, weekday});
            }
        } else if (key == u"BYMONTHDAY") {
            r.byMonthDay = intList(v, -31, 31, ok);
        } else if (key == u"BYMONTH") {
            r.byMonth = intList(v, 1, 12, ok);
        } else if (key == u"WKST") {
            r.weekStart = weekdayOf(v);
            if (!r.weekStart) return std::nullopt;
        } else if (key == u"BYSETPOS" || key == u"BYYEARDAY" || key == u"BYWEEKNO" || key == u"BYHOUR" ||
                   key == u"BYMINUTE" || key == u"BYSECOND") {
            return std::nullopt;  // rules this reader does not expand
        }
        // Catches the lists read by intList, which report failure only through the flag.
        if (!ok) return std::nullopt;
    }
    if (!hasFrequency) return std::nullopt;
    return r;
}

QList<QDateTime> IcsRecurrence::starts(const QDateTime& start, QDate lastDate, int limit, bool& truncated) const {
    truncated = false;
    QList<QDateTime> out;
    const QDate first = start.date();
    int produced = 0;  // counted for COUNT, from the first start on
    // A rule that matches no day (the 31st of February) must still end: a bound on periods.
    constexpr int kMaxPeriods = 20000;
    // Each period is computed from the first start and not from the one before, so an adjusted
    // date cannot carry over into later periods.
    for (int k = 0; k < kMaxPeriods; ++k) {
        QList<QDate> candidates;
        QDate periodStart;
        switch (frequency) {
        case Frequency::daily: {
            const QDate d = first.addDays(qint64(k) * interval);
            periodStart = d;
            const bool dayOk = byDay.isEmpty() || std::any_of(byDay.begin(), byDay.end(), [&](auto p) { return p.second == d.dayOfWeek(); });
            // The second test gives the day's number from the end: the 31st of a 31-day month is
            // 31 - 31 - 1 = -1.
            const bool monthDayOk = byMonthDay.isEmpty() || byMonthDay.contains(d.day()) || byMonthDay.contains(d.day() - d.daysInMonth() - 1);
            if (dayOk && monthDayOk) candidates.append(d);
            break;
        }
        case Frequency::weekly: {
            // Goes back to the first day of the start's week, since an interval of two or more
            // skips whole weeks. For a Wednesday with weeks from Sunday, (3 - 7 + 7) % 7 = 3 days
            // back.
            const QDate weekFirst = first.addDays(-((first.dayOfWeek() - weekStart + 7) % 7)).addDays(qint64(k) * 7 * interval);
            periodStart = weekFirst;
            for (int i = 0; i < 7; ++i) {
                const QDate d = weekFirst.addDays(i);
                const bool match = byDay.isEmpty() ? d.dayOfWeek() == first.dayOfWeek()
                                                   : std::any_of(byDay.begin(), byDay.end(), [&](auto p) { return p.second == d.dayOfWeek(); });
                if (match) candidates.append(d);
            }
            break;
        }
        case Frequency::monthly: {
            // Counted from the 1st, because adding months to a 31st would be shortened to the end
            // of a shorter month.
            const QDate month = QDate(first.year(), first.month(), 1).addMonths(k * interval);
            periodStart = month;
            candidates = daysInMonth(*this, month.year(), month.month(), first.day());
            break;
        }
        case Frequency::yearly: {
            const int year = first.year() + k * interval;
            periodStart = QDate(year, 1, 1);
            const QList<int> months = byMonth.isEmpty() ? QList<int>{first.month()} : byMonth;
            for (int m : months) candidates += daysInMonth(*this, year, m, first.day());
            break;
        }
        }
        // Also ends the walk when the date arithmetic leaves the range QDate can hold.
        if (!periodStart.isValid() || periodStart > lastDate) break;
        // The rule can name days in any order and twice, as "31,-1" does in a long month. The
        // bounds below need date order, and a duplicate would use up COUNT.
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        for (const QDate& d : candidates) {
            // The first period can begin before the start; such days are neither listed nor
            // counted.
            if (d < first) continue;
            // A yearly rule has already used BYMONTH to pick its months, so the test is for the
            // other frequencies.
            if (!byMonth.isEmpty() && frequency != Frequency::yearly && !byMonth.contains(d.month())) continue;
            QDateTime at(d, start.time(), start.timeZone());
            // With COUNT=3 the fourth matching day ends the list. Both UNTIL forms are inclusive,
            // since only a later day or instant ends it.
            if (count && produced >= *count) return out;
            if (untilDate && d > *untilDate) return out;
            if (until && at > *until) return out;
            if (d > lastDate) return out;
            ++produced;
            // Tested only when another occurrence is due, so a rule with exactly as many as the
            // limit is not reported as cut.
            if (out.size() >= limit) {
                truncated = true;
                return out;
            }
            out.append(at);
        }
    }
    return out;
}
