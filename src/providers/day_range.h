#pragma once

#include "models/category_type.h"
#include "models/day_page.h"

#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class DatabaseService;

// The day pages of a span of days, read from the store's notebook for exports and prints.
namespace DayRange {

// The stored days in [from, to] (either end open when none), in date order. With
// showHolidays, a day without a stored holiday name gets the computed one; without it, pages
// carry no holiday name.
QCoro::Task<QList<DayPage>> storedDays(DatabaseService& database, std::optional<QString> from,
                                       std::optional<QString> to, bool showHolidays);

// Every day from `from` to `to`, both included: the stored page or an empty one (with the
// default category), with holiday names as above (the store's holiday table first).
QCoro::Task<QList<DayPage>> everyDay(DatabaseService& database, QString from, QString to, bool showHolidays,
                                     CategoryType defaultCategory);

// "DAY" or "FROM..TO" as two day keys, from not after to; nothing for any other text.
std::optional<std::pair<QString, QString>> parseRange(const QString& text);

// The days of a span as keys, in order.
QList<QString> keysOf(const QString& from, const QString& to);

}  // namespace DayRange
