#include "providers/notebook_data.h"

#include "providers/calendar_import.h"
#include "providers/data_management.h"
#include "providers/day_range.h"
#include "providers/provider_scope.h"
#include "services/store/database_service.h"

#include <QPointer>

NotebookData::NotebookData(ProviderScope& scope, QObject* parent) : QObject(parent), scope_(scope) {}

QCoro::Task<bool> NotebookData::hasPendingChanges() { return scope_.database().hasPendingChanges(); }

QCoro::Task<void> NotebookData::clear(bool discardQueue) {
    return DataManagement::clearNotebookData(scope_.database(), discardQueue);
}

QCoro::Task<QByteArray> NotebookData::exportBackup(std::optional<QString> from, std::optional<QString> to) {
    return DataManagement::exportBackup(scope_.database(), std::move(from), std::move(to));
}

QCoro::Task<void> NotebookData::importBackup(QByteArray text) {
    return DataManagement::importBackup(scope_.database(), std::move(text));
}

QCoro::Task<QList<DayPage>> NotebookData::storedDays(std::optional<QString> from, std::optional<QString> to,
                                                     bool showHolidays) {
    return DayRange::storedDays(scope_.database(), std::move(from), std::move(to), showHolidays);
}

QCoro::Task<QList<DayPage>> NotebookData::everyDay(QString from, QString to, bool showHolidays,
                                                   CategoryType defaultCategory) {
    return DayRange::everyDay(scope_.database(), std::move(from), std::move(to), showHolidays, defaultCategory);
}

QCoro::Task<CalendarImportPlan> NotebookData::planCalendarImport(QByteArray file, CategoryType category) {
    return CalendarImport::preview(scope_.database(), std::move(file), std::nullopt, std::nullopt, category);
}

QCoro::Task<int> NotebookData::importCalendar(CalendarImportPlan plan, CategoryType category) {
    return CalendarImport::apply(scope_.database(), std::move(plan), category);
}

QCoro::Task<NotebookData::MonthMarks> NotebookData::monthMarks(int year, int month) {
    QPointer<NotebookData> self(this);
    DatabaseService& db = scope_.database();
    const quint64 generation = db.switchGeneration();
    MonthMarks marks;
    auto contentTask = db.getDatesWithContentForMonth(year, month);
    marks.contentDays = co_await std::move(contentTask);
    if (!self) co_return marks;
    auto holidayTask = db.getHolidaysForMonth(year, month);
    marks.holidays = co_await std::move(holidayTask);
    if (!self) co_return marks;
    marks.notebookSwitched = db.switchGeneration() != generation;
    co_return marks;
}

QCoro::Task<QList<PageVersion>> NotebookData::versionsOf(QString dayKey) {
    return scope_.database().versionsOf(std::move(dayKey));
}

QCoro::Task<std::optional<PageVersion>> NotebookData::pageVersion(qint64 id) {
    return scope_.database().pageVersion(id);
}

QCoro::Task<std::optional<DayPage>> NotebookData::restoreVersion(QString dayKey, qint64 id) {
    QPointer<NotebookData> self(this);
    DatabaseService& db = scope_.database();
    // The notebook as it is now: a switch meanwhile does not move the restore elsewhere.
    const DatabaseBinding binding = db.bindCurrent();
    auto reading = db.pageVersion(id);
    const std::optional<PageVersion> version = co_await reading;
    if (!self || !version || version->dayKey != dayKey) co_return std::nullopt;
    auto restoring = db.restoreVersion(binding, id, DateTime::nowUtc());
    co_return co_await restoring;
}

QString NotebookData::currentStoreName() const { return scope_.database().currentDbName(); }
