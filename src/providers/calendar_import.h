#pragma once

#include "models/calendar_import_plan.h"
#include "models/category_type.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class DatabaseService;

// Calendar files into the store's notebook: first a plan (what each day gets, what is left
// out and why), then the writing of it. Every changed day goes through the write path of an
// edit (cache row and queued change), so it is uploaded, and encrypted for a server notebook,
// like any edit.
namespace CalendarImport {

// Reads the file (off the UI thread) and plans it against the days stored now. Throws
// std::runtime_error when the bytes are not a calendar.
QCoro::Task<CalendarImportPlan> preview(DatabaseService& database, QByteArray file, std::optional<QString> from,
                                     std::optional<QString> to, CategoryType category);

// Adds the planned cards, day by day; a card whose id a day holds already is not added again.
// Stops when the store switches notebooks. Returns how many cards were added.
QCoro::Task<int> apply(DatabaseService& database, CalendarImportPlan plan, CategoryType category);

}  // namespace CalendarImport
