#pragma once

#include "models/category_type.h"
#include "models/day_page.h"
#include "models/holiday_set.h"
#include "models/page_version.h"
#include "models/pending_change.h"
#include "models/repeat_rule.h"
#include "models/search_hit.h"

#include <QByteArray>
#include <QFuture>
#include <QPromise>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QCoroTask>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class DatabaseConnection;

// The notebook database an operation belongs to, taken at once when the operation starts
// (DatabaseService::bindCurrent). Work done through it lands in that notebook's file even when
// the store has switched to another notebook meanwhile.
class DatabaseBinding {
public:
    // The dbName of the notebook the binding belongs to.
    const QString& dbName() const { return dbName_; }

private:
    friend class DatabaseService;
    std::shared_ptr<DatabaseConnection> db_;
    QString dbName_;
    quint64 generation_ = 0;
    std::optional<QFuture<void>> opening_;  // the switch that was running when the binding was taken
    bool openFailed_ = false;  // the notebook's file was not open because its opening had failed
};

// The local store: one SQLite database per notebook ("tarvik_cache_<dbName>.db" in the
// documents folder) with the day cache, the queue of pending changes and the holidays.
//
// At most one database is open. Switches run strictly one after the other; every operation
// first waits for the latest switch and then works on its database. When no database is
// open (nothing opened yet, or the last open failed) operations return their empty result.
//
// The connection is used only by one worker thread; every operation is a task that the UI
// thread awaits. SQLite and read errors reach the awaiting caller unchanged.
class DatabaseService : public QObject {
    Q_OBJECT

public:
    explicit DatabaseService(QString documentsDir, QObject* parent = nullptr);
    ~DatabaseService() override;  // stops a running import, waits for the worker, closes the database

    // The running or finished switch when dbName is the name of the latest one; otherwise a
    // new switch.
    QFuture<void> init(const QString& dbName);
    // Closes the current database and opens dbName's; finishes when the file is open or its
    // opening failed. Never fails.
    QFuture<void> switchDatabase(const QString& dbName);
    // Raised by one by every switch.
    quint64 switchGeneration() const;
    // The dbName of the latest switch ("app" before the first).
    QString currentDbName() const;
    // "tarvik_cache_" + x + ".db", where x is dbName itself when it cannot leave the folder
    // (no "/", "\", ":", "..", control character) and otherwise ".." followed by its UTF-8
    // bytes with every byte outside [A-Za-z0-9_-] percent-encoded.
    static QString safeFileName(const QString& dbName);
    QString databasePath(const QString& dbName) const;

    // The current notebook's database, as it is at this moment: the open one, or the one whose
    // switch is running. Take it before the first wait of an operation.
    DatabaseBinding bindCurrent() const;

    // The write path of an edit: the page's cache row and the day's queue row (overwritten,
    // keeping its id, or added) in one transaction, in the bound notebook's database. When that
    // database has been closed by a switch since, the bound notebook's file is opened for this
    // write alone; an edit never lands in another notebook. When the file's opening failed,
    // it is tried again for the write, and the reason it still fails reaches the caller (an edit
    // is never dropped in silence). Nothing happens when no database was open or opening when
    // the binding was taken.
    QCoro::Task<void> persistEdit(DatabaseBinding binding, DayPage page);
    // Runs on the worker before the write of every edit; an error it throws fails that write as
    // a failing disk would. For tests; none by default.
    void setEditWriteCheck(std::function<void()> check);

    QCoro::Task<std::optional<DayPage>> getDay(QString dateKey);
    // The cached page of a day in the database of the notebook dbName, whichever notebook is
    // current: read on the open connection when it is the current one, otherwise on its file
    // opened for this read alone. Nothing when that notebook has no file yet (none is made).
    QCoro::Task<std::optional<DayPage>> getDayOf(QString dbName, QString dateKey);
    // Caches a page downloaded from the server (the only pages written this way): the cached
    // page it replaces is kept as a version, and unless the day is queued the page becomes the
    // one this computer and the server agree on (saveServerPage without a tag).
    QCoro::Task<void> saveDayCache(DayPage page);
    QCoro::Task<void> addPendingChange(QString dateKey, QString payloadJson);
    QCoro::Task<QList<PendingChange>> getPendingChanges();
    QCoro::Task<void> deletePendingChange(qint64 id);
    QCoro::Task<bool> hasPendingChanges();
    QCoro::Task<void> clearCacheOnly();
    // Deletes the cached days outside keepKeys, except days with a queued change.
    QCoro::Task<void> pruneCachedDaysExcept(QSet<QString> keepKeys);
    QCoro::Task<void> saveHolidays(HolidaySet namesByDayKey);  // insert-or-replace, one batch
    // In one transaction: removes every holiday row of that year and stores the set.
    QCoro::Task<void> replaceHolidaysOfYear(int year, HolidaySet namesByDayKey);
    QCoro::Task<std::optional<QString>> getHolidayName(QString dateKey);
    // Day keys of the month whose cached page has notes, cards or to-dos.
    QCoro::Task<QSet<QString>> getDatesWithContentForMonth(int year, int month);
    QCoro::Task<QMap<QString, QString>> getHolidaysForMonth(int year, int month);
    // Days containing the trimmed query (case-insensitive), newest first; limited to
    // [startKey, endKey] when both are given.
    QCoro::Task<QList<DayPage>> searchDays(QString query, std::optional<CategoryType> categoryFilter,
                                           std::optional<QString> startKey, std::optional<QString> endKey);
    // The same days as searchDays, as hits cut from the stored pages without decoding them.
    // With a limit above 0, stops after that many hits (continueBefore set); with beforeKey,
    // only days whose key sorts before it (continuing an earlier batch).
    QCoro::Task<SearchBatch> searchHits(QString query, std::optional<CategoryType> categoryFilter,
                                        std::optional<QString> startKey, std::optional<QString> endKey,
                                        int limit = 0, std::optional<QByteArray> beforeKey = std::nullopt);
    // The backup object as JSON text with two-space indentation (keys in the documented order).
    QCoro::Task<QByteArray> exportAll(std::optional<QString> from, std::optional<QString> to);
    // Takes the backup's text (a JSON object); a missing "days", one that is not a list, or
    // one none of whose days can be read throws (nothing written); broken elements are
    // skipped one by one; stops when the store switches notebooks.
    QCoro::Task<void> importAll(QByteArray jsonObjectText);

    // In one transaction: when the queue row `id` still holds exactly `sentPayload`, deletes it
    // and writes `plainPage` to the cache and returns true; otherwise changes nothing and
    // returns false. Without a database: false.
    QCoro::Task<bool> completeUpload(qint64 id, QString sentPayload, DayPage plainPage);
    // The same three on a bound database (the upload pass keeps to the notebook it started on).
    QCoro::Task<QList<PendingChange>> getPendingChanges(DatabaseBinding binding);
    QCoro::Task<bool> completeUpload(DatabaseBinding binding, qint64 id, QString sentPayload, DayPage plainPage);
    // Removes the queue row `id` only while it is still the delete that was sent (action
    // "delete" and payload `sentPayload`); returns whether it was removed.
    QCoro::Task<bool> completeDelete(DatabaseBinding binding, qint64 id, QString sentPayload);
    // Writes many pages to the cache in one transaction, skipping every page whose date has a
    // queue row at the time of writing.
    QCoro::Task<void> saveDaysCacheUnlessQueued(QList<DayPage> pages);
    // In one transaction: caches the pages like saveDaysCacheUnlessQueued, then queues every
    // cached day that is not queued yet, so that the whole notebook is sent again. Gives the
    // number of queued changes afterwards (0 without a database).
    QCoro::Task<int> queueEveryDay(QList<DayPage> pages);

    // The page this computer and the server last agreed on for the day, with the server's tag
    // when it gave one; none when there is no such page (or no database).
    QCoro::Task<std::optional<AgreedPage>> agreedPage(DatabaseBinding binding, QString dayKey);
    // The upload's end: like completeUpload, and the sent page becomes the day's agreed page
    // with the server's tag. When the queue row changed meanwhile, the page that was queued
    // becomes the agreed page (without a tag) and the row stays. With `mergeClashes` the sent
    // page is a merge: the page it replaces is kept as a version with the losing values (a JSON
    // array text, empty when none lost).
    QCoro::Task<bool> completeUpload(DatabaseBinding binding, qint64 id, QString queuedPayload, DayPage sentPage,
                                     std::optional<QString> tag, std::optional<QString> mergeClashes = std::nullopt);
    // A page downloaded from the server, for the current notebook: the cached page it replaces
    // is kept as a version, and unless the day is queued it becomes the day's agreed page with
    // that tag (without one, an agreed page equal to it keeps its tag).
    QCoro::Task<void> saveServerPage(DayPage page, std::optional<QString> tag);
    // The current notebook's versions of a day, newest first (the page history; never uploaded).
    QCoro::Task<QList<PageVersion>> versionsOf(QString dayKey);
    // One version by its id; none when it is gone (or there is no database).
    QCoro::Task<std::optional<PageVersion>> pageVersion(qint64 id);
    // Brings a version back as an edit of its day dated `now` (cached and queued, in one
    // transaction); the page it replaces is kept as a version. Gives the restored page, none
    // when the version is gone.
    QCoro::Task<std::optional<DayPage>> restoreVersion(DatabaseBinding binding, qint64 id, DateTime now);

    // ---- Repeated cards ----
    // The edits of many days written like persistEdit, all in one transaction.
    QCoro::Task<void> persistEdits(DatabaseBinding binding, QList<DayPage> pages);
    // The cached pages of those days that have one, by day key.
    QCoro::Task<QMap<QString, DayPage>> getDays(QStringList dateKeys);
    // The series of repeated cards this computer remembers (never uploaded): a new one, the
    // latest that holds a card, the ids of every card some series holds, copies that now stand
    // as edited, and copies that leave their series.
    QCoro::Task<void> saveRepeatSeries(DatabaseBinding binding, RepeatSeries series);
    QCoro::Task<std::optional<RepeatSeries>> repeatSeriesOf(QString cardId);
    QCoro::Task<QSet<QString>> repeatedCardIds();
    QCoro::Task<void> replaceRepeatCopies(DatabaseBinding binding, QString seriesId, QList<RepeatCopy> copies);
    QCoro::Task<void> removeRepeatCopies(DatabaseBinding binding, QString seriesId, QStringList cardIds);

Q_SIGNALS:
    // A queued change of that notebook has been sent and taken off the queue.
    void uploadCompleted(const QString& dbName);

private:
    using Database = std::shared_ptr<DatabaseConnection>;

    QCoro::Task<void> _runSwitch(std::optional<QFuture<void>> previous, Database toClose, QString dbName,
                                 quint64 generation, QPromise<void> done);
    QCoro::Task<Database> _getDatabase();
    QCoro::Task<Database> _open(QString dbName);
    static void _saveDayCacheTo(DatabaseConnection& database, const DayPage& page);
    static void _addPendingChangeTo(DatabaseConnection& database, const QString& dateKey, const QString& payloadJson);

    // Runs job on the worker thread and hands back its result or its error, unchanged.
    template <typename Job>
    auto _onWorker(Job job) -> QCoro::Task<std::invoke_result_t<Job&>>;
    // Waits for the database; `empty` without one, otherwise work(database) on the worker.
    template <typename R, typename Work>
    QCoro::Task<R> _withDatabase(R empty, Work work);
    // `empty` when the binding had no database, otherwise work(database) on the worker, on the
    // bound connection or, when that is closed, on the bound notebook's file opened for it.
    // With reopenFailed, a notebook whose opening failed is opened again for the work.
    template <typename R, typename Work>
    QCoro::Task<R> _withBinding(DatabaseBinding binding, R empty, Work work, bool reopenFailed = false);

    const QString _documentsDir;
    QThreadPool _pool;  // one thread: the only user of the connection
    Database _db;
    std::optional<QFuture<void>> _openFuture;
    QString _dbName = QStringLiteral("app");
    std::function<void()> _editWriteCheck;
    // Shared with the worker, which reads it between the days of an import.
    std::shared_ptr<std::atomic<quint64>> _switchGeneration = std::make_shared<std::atomic<quint64>>(0);
};
