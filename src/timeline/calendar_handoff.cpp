/*
 * Turns a card into the address of a prefilled calendar event. url() joins the query from fields
 * that formEncode() has escaped one by one, so a "&" in a title cannot end its value, and dates()
 * supplies the time range.
 */
#include "timeline/calendar_handoff.h"

namespace {

QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

QString dayDigits(const DateTime::Fields& f) {
    // Zero padding keeps the digits at fixed places: 7 March 2025 gives 20250307.
    return QStringLiteral("%1").arg(qlonglong(f.year), 4, 10, QLatin1Char('0')) + two(f.month) + two(f.day);
}

QString stamp(const DateTime& t) {
    const auto f = t.toLocal().fields();
    return dayDigits(f) + QLatin1Char('T') + two(f.hour) + two(f.minute) + QStringLiteral("00");
}

}  // namespace

QByteArray formEncode(const QString& value) {
    // The space is exempted here and replaced afterwards. A real plus sign is already %2B by then,
    // so "a+b c" becomes "a%2Bb+c".
    QByteArray out = value.toUtf8().toPercentEncoding(QByteArray(" -._~"));
    out.replace(' ', '+');
    return out;
}

QString CalendarHandoff::dates() const {
    if (start) {
        const DateTime until = end ? *end : start->addMicroseconds(int64_t(3600) * 1000000);
        return stamp(*start) + QLatin1Char('/') + stamp(until);
    }
    // The next calendar day, not 24 hours later: a day with a clock change is 23 or 25 hours.
    const auto d = pageDate.toLocal().fields();
    const auto next = DateTime::local(d.year, d.month, d.day + 1).fields();
    return dayDigits(d) + QLatin1Char('/') + dayDigits(next);
}

QUrl CalendarHandoff::url() const {
    QByteArray query = "action=TEMPLATE";
    query += "&text=" + formEncode(title);
    query += "&dates=" + formEncode(dates());
    if (!note.isEmpty()) query += "&details=" + formEncode(note);
    if (calendarId && !calendarId->isEmpty()) query += "&src=" + formEncode(*calendarId);
    return QUrl::fromEncoded(QByteArray("https://") + kHost + "/calendar/render?" + query, QUrl::StrictMode);
}
