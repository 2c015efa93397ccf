#include "models/day_page.h"

#include "models/civil_date.h"
#include "models/json_io.h"

#include <stdexcept>

TodoItem TodoItem::copyWith(const Changes& c) const {
    TodoItem t = *this;
    if (c.text) t.text = *c.text;
    if (c.done) t.done = *c.done;
    if (c.category) t.category = *c.category;
    return t;
}

TimelineEntry TimelineEntry::copyWith(const Changes& c) const {
    TimelineEntry e = *this;
    if (c.title) e.title = *c.title;
    if (c.note) e.note = *c.note;
    if (c.gridX) e.gridX = *c.gridX;
    if (c.gridY) e.gridY = *c.gridY;
    if (c.gridWidth) e.gridWidth = *c.gridWidth;
    if (c.gridHeight) e.gridHeight = *c.gridHeight;
    return e;
}

DayPage DayPage::empty(const QString& date) {
    static const QList<TimelineEntry> kNoEntries;
    static const QList<TodoItem> kNoTodos;
    DayPage page;
    page.date = date;
    page.timelineEntries = kNoEntries;
    page.todos = kNoTodos;
    return page;
}

DayPage DayPage::copyWith(const Changes& c) const {
    DayPage p = *this;
    if (c.notes) p.notes = *c.notes;
    if (c.notesCategory) p.notesCategory = *c.notesCategory;
    if (c.timelineEntries) p.timelineEntries = *c.timelineEntries;
    if (c.todos) p.todos = *c.todos;
    if (c.updatedAt) p.updatedAt = *c.updatedAt;
    if (c.holidayName) p.holidayName = *c.holidayName;
    return p;
}

QByteArray DayPage::toJsonText() const { return json_io::dump(json_io::toJson(*this)); }

DayPage DayPage::fromJsonText(const QByteArray& json) { return json_io::dayPageFromJson(json_io::parse(json)); }

QByteArray DayExportData::toJsonText() const { return json_io::dump(json_io::toJson(*this)); }

DayExportData DayExportData::fromJsonText(const QByteArray& json) {
    return json_io::exportDataFromJson(json_io::parse(json));
}

namespace {

QString formatDayKey(int64_t year, int month, int day) {
    const QString y = year < 0 ? u'-' + QString::number(-year).rightJustified(4, u'0')
                               : QString::number(year).rightJustified(4, u'0');
    return y + u'-' + QString::number(month).rightJustified(2, u'0') + u'-' + QString::number(day).rightJustified(2, u'0');
}

struct KeyFields {
    int year;
    int month;
    int day;
};

// Pieces split at "-" must be integers; throws std::invalid_argument otherwise.
KeyFields keyFields(const QString& key) {
    const QStringList pieces = key.split(u'-');
    if (pieces.size() < 3) throw std::invalid_argument(("Not a day key: " + key).toStdString());
    int values[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        values[i] = pieces[i].toInt(&ok);
        if (!ok) throw std::invalid_argument(("Not a day key: " + key).toStdString());
    }
    for (qsizetype i = 3; i < pieces.size(); ++i) {
        bool ok = false;
        pieces[i].toInt(&ok);
        if (!ok) throw std::invalid_argument(("Not a day key: " + key).toStdString());
    }
    return {values[0], values[1], values[2]};
}

}  // namespace

QString dateToKey(const DateTime& dateTime) {
    const auto f = dateTime.fields();
    return formatDayKey(f.year, f.month, f.day);
}

bool isDayKey(const QString& key) {
    const qsizetype n = key.size();
    if (n < 10 || n > 20 || key[n - 3] != u'-' || key[n - 6] != u'-') return false;
    for (qsizetype i = 0; i < n; ++i) {
        if (i == n - 3 || i == n - 6) continue;
        if (key[i] < u'0' || key[i] > u'9') return false;
    }
    const qlonglong year = key.left(n - 6).toLongLong();
    const int month = key.mid(n - 5, 2).toInt();
    const int day = key.mid(n - 2, 2).toInt();
    if (month < 1 || month > 12 || day < 1) return false;
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= (month == 2 && !leap ? 28 : kDays[month - 1]);
}

DateTime dayKeyToDate(const QString& key) {
    const KeyFields f = keyFields(key);
    return DateTime::local(f.year, f.month, f.day);
}

QString addDaysToKey(const QString& key, int days) {
    const KeyFields f = keyFields(key);
    int64_t year = 0;
    int month = 1;
    int day = 1;
    civil::civilFromDays(civil::daysFromCivil(f.year, f.month, f.day) + days, year, month, day);
    return formatDayKey(year, month, day);
}

QDate calendarDateOfKey(const QString& key) {
    try {
        const KeyFields f = keyFields(key);
        return QDate(f.year, f.month, f.day);
    } catch (const std::invalid_argument&) {
        return {};
    }
}
