/*
 * Serves requests for the active notebook's stored data, passing them to helper functions or
 * straight to the store it holds by reference. The one-line methods hand back the callee's task
 * unchanged. monthMarks and restoreVersion are coroutines that read in steps, so the object may
 * end or the notebook may change between two steps: the first reports a switch to its caller, the
 * second fixes its notebook before it first waits.
 */
#include "providers/notebook_data.h"

#include "providers/calendar_import.h"
#include "providers/data_management.h"
#include "providers/day_range.h"
#include "services/store/database_service.h"

#include <QPointer>

NotebookData::NotebookData(DatabaseService& store, QObject* parent) : QObject(parent), store_(store) {}

QCoro::Task<bool> NotebookData::hasPendingChanges() { return store_.hasPendingChanges(); }

// A plain function, not a coroutine: the work runs in the task handed back, so this object is not
// touched again once the call has returned.
QCoro::Task<void> NotebookData::clear(bool discardQueue) {
    return DataManagement::clearNotebookData(store_, discardQueue);
}

QCoro::Task<QByteArray> NotebookData::exportBackup(std::optional<QString> from, std::optional<QString> to) {
    return DataManagement::exportBackup(store_, std::move(from), std::move(to));
}

QCoro::Task<void> NotebookData::importBackup(QByteArray text) {
    return DataManagement::importBackup(store_, std::move(text));
}

QCoro::Task<QList<DayPage>> NotebookData::storedDays(std::optional<QString> from, std::optional<QString> to,
                                                     bool showHolidays) {
    return DayRange::storedDays(store_, std::move(from), std::move(to), showHolidays);
}

QCoro::Task<QList<DayPage>> NotebookData::everyDay(QString from, QString to, bool showHolidays,
                                                   CategoryType defaultCategory) {
    return DayRange::everyDay(store_, std::move(from), std::move(to), showHolidays, defaultCategory);
}

QCoro::Task<CalendarImportPlan> NotebookData::planCalendarImport(QByteArray file, CategoryType category) {
    return CalendarImport::preview(store_, std::move(file), std::nullopt, std::nullopt, category);
}

QCoro::Task<int> NotebookData::importCalendar(CalendarImportPlan plan, CategoryType category) {
    return CalendarImport::apply(store_, std::move(plan), category);
}

QCoro::Task<NotebookData::MonthMarks> NotebookData::monthMarks(int year, int month) {
    QPointer<NotebookData> self(this);
    DatabaseService& db = store_;
    // Compared again after both reads: with generation 4 here and 5 at the end, the days and the
    // holidays may come from different notebooks, and notebookSwitched says so.
    const quint64 generation = db.switchGeneration();
    MonthMarks marks;
    auto contentTask = db.getDatesWithContentForMonth(year, month);
    marks.contentDays = co_await std::move(contentTask);
    // If the object ended during the read, the marks go back half filled, with notebookSwitched
    // still false.
    if (!self) co_return marks;
    auto holidayTask = db.getHolidaysForMonth(year, month);
    marks.holidays = co_await std::move(holidayTask);
    if (!self) co_return marks;
    marks.notebookSwitched = db.switchGeneration() != generation;
    co_return marks;
}

QCoro::Task<QList<PageVersion>> NotebookData::versionsOf(QString dayKey) {
    return store_.versionsOf(std::move(dayKey));
}

QCoro::Task<std::optional<PageVersion>> NotebookData::pageVersion(qint64 id) {
    return store_.pageVersion(id);
}

QCoro::Task<std::optional<DayPage>> NotebookData::restoreVersion(QString dayKey, qint64 id) {
    QPointer<NotebookData> self(this);
    DatabaseService& db = store_;
    // The notebook as it is now: a switch meanwhile does not move the restore elsewhere.
    const DatabaseBinding binding = db.bindCurrent();
    auto reading = db.pageVersion(id);
    const std::optional<PageVersion> version = co_await reading;
    // The id alone does not settle the day: version 12 of one day, asked for under another day's
    // key, gives none and nothing is written.
    if (!self || !version || version->dayKey != dayKey) co_return std::nullopt;
    auto restoring = db.restoreVersion(binding, id, DateTime::nowUtc());
    co_return co_await restoring;
}

QString NotebookData::currentStoreName() const { return store_.currentDbName(); }
