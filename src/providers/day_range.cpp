/*
 * Turns a span of days into a list of pages for exports and prints. parseRange checks the text of
 * a span, keysOf walks it day by day, and everyDay joins that walk with the pages storedDays reads
 * from the database, filling the gaps with empty ones. Both page readers work on copies, so the
 * holiday names they add or remove are not written back.
 */
#include "providers/day_range.h"

#include "models/day_key.h"
#include "services/holidays/japanese_holidays.h"
#include "services/store/database_service.h"

#include <QDate>
#include <QHash>
#include <QPointer>

namespace DayRange {

namespace {

QDate dateOf(const QString& key) { return isDayKey(key) ? calendarDateOfKey(key) : QDate(); }

}  // namespace

std::optional<std::pair<QString, QString>> parseRange(const QString& text) {
    const QStringList parts = text.split(QStringLiteral(".."));
    if (parts.size() > 2) return std::nullopt;
    const QString from = parts.first().trimmed();
    const QString to = parts.size() == 2 ? parts.last().trimmed() : from;
    // The order is tested on the key text itself. "A..B..C" has already been refused for its three
    // parts, and an open end such as "A.." fails here because its second part is empty.
    if (!isDayKey(from) || !isDayKey(to) || to < from) return std::nullopt;
    return std::pair{from, to};
}

QList<QString> keysOf(const QString& from, const QString& to) {
    QList<QString> keys;
    const QDate last = dateOf(to);
    // If either end is not a day key its date is invalid and the list comes out empty.
    for (QDate d = dateOf(from); d.isValid() && d <= last; d = d.addDays(1)) keys.append(dayKeyOfDate(d));
    return keys;
}

QCoro::Task<QList<DayPage>> storedDays(DatabaseService& database, std::optional<QString> from,
                                       std::optional<QString> to, bool showHolidays) {
    auto exporting = database.exportAll(std::move(from), std::move(to));
    const QByteArray text = co_await std::move(exporting);
    QList<DayPage> days = DayExportData::fromJsonText(text).days;
    for (DayPage& day : days) {
        if (!showHolidays) {
            day.holidayName.reset();
        } else if (!day.holidayName || day.holidayName->isEmpty()) {
            if (isDayKey(day.date)) day.holidayName = JapaneseHolidays::getHolidayName(dayKeyToDate(day.date));
        }
    }
    co_return days;
}

QCoro::Task<QList<DayPage>> everyDay(DatabaseService& database, QString from, QString to, bool showHolidays,
                                     CategoryType defaultCategory) {
    QPointer<DatabaseService> alive(&database);
    // Asked without holidays, so stored names are stripped here and the loop below looks each one
    // up again, first in the store's table.
    auto reading = storedDays(database, from, to, false);
    const QList<DayPage> stored = co_await std::move(reading);
    QHash<QString, DayPage> byKey;
    for (const DayPage& day : stored) byKey.insert(day.date, day);

    QList<DayPage> days;
    for (const QString& key : keysOf(from, to)) {
        DayPage page = byKey.value(key, DayPage::empty(key));
        // A stored page keeps its own category, even when it differs from the default.
        if (!byKey.contains(key)) page.notesCategory = defaultCategory;
        if (!showHolidays) {
            page.holidayName.reset();
        } else if (!page.holidayName || page.holidayName->isEmpty()) {
            std::optional<QString> name;
            // Each lookup is a wait in which the store may go away; the remaining days then get
            // the computed name.
            if (alive) {
                auto asking = alive->getHolidayName(key);
                name = co_await std::move(asking);
            }
            if (!name) name = JapaneseHolidays::getHolidayName(dayKeyToDate(key));
            page.holidayName = name;
        }
        days.append(page);
    }
    co_return days;
}

}  // namespace DayRange
