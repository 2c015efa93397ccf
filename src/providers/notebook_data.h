#pragma once

#include "models/calendar_import_plan.h"
#include "models/category_type.h"
#include "models/day_page.h"
#include "models/page_version.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class DatabaseService;

// The active notebook's stored data as the screens ask for it: backups out and in, clearing
// it on this device, the days of a span (for exports and prints), calendar files in, and the
// marks of a month. Each call reads or writes the scope's store as it is at the call.
class NotebookData : public QObject {
    Q_OBJECT

public:
    explicit NotebookData(DatabaseService& store, QObject* parent = nullptr);

    // Whether changes of this device still wait to be uploaded.
    QCoro::Task<bool> hasPendingChanges();
    // Deletes every cached day, and with discardQueue the queued changes too.
    QCoro::Task<void> clear(bool discardQueue);
    // The backup text of all days or of a range, and the writing of one into the notebook.
    QCoro::Task<QByteArray> exportBackup(std::optional<QString> from, std::optional<QString> to);
    QCoro::Task<void> importBackup(QByteArray text);

    // The stored days in [from, to] (either end open), in date order; with showHolidays a day
    // gets its holiday name.
    QCoro::Task<QList<DayPage>> storedDays(std::optional<QString> from, std::optional<QString> to, bool showHolidays);
    // Every day from `from` to `to`: the stored page or an empty one with the default category.
    QCoro::Task<QList<DayPage>> everyDay(QString from, QString to, bool showHolidays, CategoryType defaultCategory);

    // A calendar file planned against the stored days; throws std::runtime_error when the
    // bytes are not a calendar. Then the writing of the plan: the number of cards added.
    QCoro::Task<CalendarImportPlan> planCalendarImport(QByteArray file, CategoryType category);
    QCoro::Task<int> importCalendar(CalendarImportPlan plan, CategoryType category);

    // What the month sheet marks: the days of a month with something on them and the
    // holidays the store holds for it. notebookSwitched: the store changed notebooks while
    // they were read, so they belong to neither.
    struct MonthMarks {
        QSet<QString> contentDays;
        QMap<QString, QString> holidays;
        bool notebookSwitched = false;
    };
    QCoro::Task<MonthMarks> monthMarks(int year, int month);

    // The page history of a day in the active notebook, newest first, and one version of it
    // (none when it is gone).
    QCoro::Task<QList<PageVersion>> versionsOf(QString dayKey);
    QCoro::Task<std::optional<PageVersion>> pageVersion(qint64 id);
    // Brings a version of that day back as an edit of the active notebook (cached and queued,
    // to be uploaded by the next sync), the page it replaces going to the history first. Gives
    // the restored page; none when the version is gone or belongs to another day.
    QCoro::Task<std::optional<DayPage>> restoreVersion(QString dayKey, qint64 id);

    // The database file the store reads and writes now (it follows the active notebook a
    // moment after the controller has switched).
    QString currentStoreName() const;

private:
    DatabaseService& store_;
};
