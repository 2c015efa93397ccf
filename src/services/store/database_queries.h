#pragma once

#include "models/category_type.h"
#include "models/day_page.h"
#include "models/holiday_set.h"
#include "models/pending_change.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <optional>

class DatabaseConnection;

// The table operations of a notebook database, run synchronously on the store's worker
// thread. Every SQLite failure and every unreadable row that the caller must hear about
// throws std::runtime_error.
namespace database_queries {

std::optional<DayPage> getDay(DatabaseConnection& db, const QString& dateKey);
// Insert-or-replace of the page's row (compact JSON text, updatedAt text).
void saveDayCacheTo(DatabaseConnection& db, const DayPage& page);
// The same with the page's JSON text already made (page.toJsonText()).
void saveDayCacheTo(DatabaseConnection& db, const DayPage& page, const QByteArray& pageJson);
// Overwrites the day's queue row (keeping its id) or adds one; created_at is the local now.
void addPendingChangeTo(DatabaseConnection& db, const QString& dateKey, const QString& payloadJson);
// Oldest write first; rows written within the same stamp keep the order of their ids. A row
// that does not read (wrong types, an unparsable created_at) is skipped and stays in the table;
// the debug log names it once.
// The cache row and the queue row of an edit, in one transaction.
void persistEdit(DatabaseConnection& db, const DayPage& page);
// The edits of many days in one transaction: every page's cache row and queue row.
void persistEdits(DatabaseConnection& db, const QList<DayPage>& pages);
QList<PendingChange> getPendingChanges(DatabaseConnection& db);
void deletePendingChange(DatabaseConnection& db, qint64 id);
bool hasPendingChanges(DatabaseConnection& db);
// Every cached page with something on it is kept as a version first.
void clearCacheOnly(DatabaseConnection& db);
void pruneCachedDaysExcept(DatabaseConnection& db, const QSet<QString>& keepKeys);
void saveHolidays(DatabaseConnection& db, const HolidaySet& namesByDayKey);
void replaceHolidaysOfYear(DatabaseConnection& db, int year, const HolidaySet& namesByDayKey);
std::optional<QString> getHolidayName(DatabaseConnection& db, const QString& dateKey);
QSet<QString> getDatesWithContentForMonth(DatabaseConnection& db, int year, int month);
QMap<QString, QString> getHolidaysForMonth(DatabaseConnection& db, int year, int month);
bool completeUpload(DatabaseConnection& db, qint64 id, const QString& sentPayload, const DayPage& plainPage);
// When the queue row `id` still holds `queuedPayload`: deletes it, caches `sentPage` and makes
// it the day's agreed page with the server's tag. Otherwise the page that was queued becomes the
// agreed page (without a tag). With `mergeClashes` (the sent page is a merge; a JSON array of
// the losing values, or empty), the page the merge replaces is kept as a version with them.
// Gives whether the row was deleted.
bool completeUpload(DatabaseConnection& db, qint64 id, const QString& queuedPayload, const DayPage& sentPage,
                    const std::optional<QString>& tag, const std::optional<QString>& mergeClashes);
// A page downloaded from the server: the cached page it replaces is kept as a version when it
// differs, and the page becomes the day's cached page and, unless the day is queued, its agreed
// page (with `tag`; without one, an agreed page equal to it keeps its tag), in one transaction.
void saveServerPage(DatabaseConnection& db, const DayPage& page, const std::optional<QString>& tag);
// Writes version `id` back as an edit dated `now` (cached and queued); the cached page it
// replaces is kept as a version. None when there is no such version.
std::optional<DayPage> restoreVersion(DatabaseConnection& db, qint64 id, const DateTime& now);
// Deletes the row only while it is still a delete carrying sentPayload.
bool completeDelete(DatabaseConnection& db, qint64 id, const QString& sentPayload);
void saveDaysCacheUnlessQueued(DatabaseConnection& db, const QList<DayPage>& pages);
// In one transaction: the pages are cached like saveDaysCacheUnlessQueued, then every cached
// day that reads as a page with something on it and has no queue row is queued for upload as
// it is cached, oldest date first. Gives the number of queue rows afterwards.
int queueEveryDay(DatabaseConnection& db, const QList<DayPage>& pages);

}  // namespace database_queries
