/*
 * Runs the app's database work on one worker thread and hands the results back through coroutines.
 * A job reaches its connection in one of two ways: _withDatabase waits for the latest switch and
 * uses whatever is open then, while _withBinding stays with the notebook captured earlier by
 * bindCurrent, even if that means opening its file again. Switches are chained through _openFuture
 * and numbered by _switchGeneration, which lets late work notice that it has been overtaken. The
 * table operations further down copy their arguments into a job and leave the SQL to the query
 * modules. Until init or switchDatabase is called, operations return their empty result.
 */
#include "services/store/database_service.h"

#include "services/store/database_backup.h"
#include "services/store/database_connection.h"
#include "services/store/database_queries.h"
#include "services/store/page_history.h"
#include "services/store/repeat_store.h"
#include "services/store/database_search.h"
#include "services/tasks/off_thread.h"

#include <QCoroFuture>
#include <QDebug>
#include <QFileInfo>
#include <QPointer>

#include <stdexcept>
#include <type_traits>
#include <utility>

namespace {
// The result of work that returns nothing.
struct Done {};
}  // namespace

DatabaseService::DatabaseService(QString documentsDir, QObject* parent)
    : QObject(parent), _documentsDir(std::move(documentsDir)) {
    // With a single thread, jobs run one at a time in the order they were queued. The rest of the
    // class builds on this: a close queued after a write runs after that write, and two jobs
    // cannot use one connection at the same moment.
    _pool.setMaxThreadCount(1);
    _pool.setExpiryTimeout(-1);  // keep the one thread for the service's whole life
}

// The order matters: raising the counter first shortens a running import, waitForDone then lets
// the jobs already queued finish, and only after that can the connection be closed from this
// thread without a job still using it. During a switch _db is null, and _runSwitch closes the
// connection it holds.
DatabaseService::~DatabaseService() {
    ++*_switchGeneration;  // a running import stops before its next day
    _pool.waitForDone();
    if (_db) _db->close();
}

// --- worker plumbing ---

template <typename Job>
auto DatabaseService::_onWorker(Job job) -> QCoro::Task<std::invoke_result_t<Job&>> {
    // The one place that hands work to _pool, so the ordering given by the single thread covers
    // reads, writes, opens and the closes queued by a switch.
    return runOffThread(std::move(job), &_pool);
}

// The database is chosen after the wait, not at the time of the call: an operation started during
// a switch from A to B runs on B. Work that must stay with A has to use _withBinding. The job
// holds its own reference to the connection, so the object outlives a switch that drops _db.
template <typename R, typename Work>
QCoro::Task<R> DatabaseService::_withDatabase(R empty, Work work) {
    auto waiting = _getDatabase();
    Database db = co_await waiting;
    // Null also stands for a service destroyed during the wait. Returning here keeps the code
    // below from reaching _pool, which no longer exists in that case.
    if (!db) co_return empty;
    auto job = [db, empty, work = std::move(work)]() -> R {
        // Closed by a switch that overtook this operation: as good as no database.
        if (!db->isOpen()) return empty;
        return work(*db);
    };
    auto task = _onWorker(std::move(job));
    co_return co_await task;
}

// Runs work on the bound notebook, whatever is current by now. Example: bound to A at generation
// 3, then a switch to B makes it 4. If the close of A is already queued, the job finds the
// connection closed, opens A's file itself, does the work and closes it again. With reopenFailed
// true, a notebook whose opening failed gets another attempt; with false the work is skipped and
// empty comes back.
template <typename R, typename Work>
QCoro::Task<R> DatabaseService::_withBinding(DatabaseBinding binding, R empty, Work work, bool reopenFailed) {
    QPointer<DatabaseService> self(this);
    Database db = binding.db_;
    if (!db && binding.openFailed_) {
        if (!reopenFailed) co_return empty;
        // The worker opens the bound file for this work (and reports why when it cannot).
    } else if (!db) {
        if (!binding.opening_) co_return empty;  // nothing was open or opening
        // Waits for the switch that was running when the binding was made, not for the newest one,
        // since only that switch was opening the bound file.
        QFuture<void> opening = *binding.opening_;
        try {
            co_await opening;
        } catch (...) {
            // A switch never fails; _db tells the outcome.
        }
        if (!self) co_return empty;
        // An equal generation proves that _db is the outcome of the awaited switch. If it differs,
        // _db may belong to another notebook, and using it would read from or write to the wrong
        // file, so db stays null and the job goes by name.
        if (_switchGeneration->load() == binding.generation_) {
            db = _db;
            // The bound notebook's file could not be opened.
            if (!db && !reopenFailed) co_return empty;
        }
        // Otherwise a newer switch has started and the bound connection is closed or was never
        // kept: the worker opens the bound file for this work.
    }
    // The directory and name are copied into the job, which therefore uses nothing of the service
    // while it runs on the worker.
    auto job = [db, dir = _documentsDir, dbName = binding.dbName_, work = std::move(work)]() -> R {
        // This has to be tested on the worker, where the order against a queued close is settled:
        // a close queued earlier has already run, and one queued later waits until this work is
        // finished.
        if (db && db->isOpen()) return work(*db);
        // A temporary connection for this job alone; it does not become _db. If the file cannot be
        // opened, the exception leaves the job instead of turning into the empty result.
        const std::unique_ptr<DatabaseConnection> own = DatabaseConnection::open(dir, dbName);
        R result = work(*own);
        own->close();
        return result;
    };
    auto task = _onWorker(std::move(job));
    co_return co_await task;
}

// --- opening and switching ---

DatabaseBinding DatabaseService::bindCurrent() const {
    // A snapshot taken without any waiting, so name, connection and generation belong together.
    // Take it when the user's action happens, before the first co_await, or a switch in between
    // would bind the work to the wrong notebook.
    DatabaseBinding binding;
    binding.db_ = _db;
    binding.dbName_ = _dbName;
    binding.generation_ = _switchGeneration->load();
    if (!_db && _openFuture && !_openFuture->isFinished()) binding.opening_ = _openFuture;
    // switchDatabase clears _db and installs an unfinished future in the same step, so a finished
    // future beside a null _db means that the opening failed. With no future at all nothing was
    // ever opened, and both this flag and opening_ stay unset.
    binding.openFailed_ = !_db && _openFuture && _openFuture->isFinished();
    return binding;
}

QString DatabaseService::safeFileName(const QString& dbName) { return DatabaseConnection::fileName(dbName); }

QString DatabaseService::databasePath(const QString& dbName) const {
    return DatabaseConnection::path(_documentsDir, dbName);
}

// Grows by one with each switch and once more on destruction. Two equal readings mean that no
// switch began between them, even if the name went from A to B and back to A.
quint64 DatabaseService::switchGeneration() const { return _switchGeneration->load(); }

// Changes as soon as a switch is requested, before the file is open, and keeps the new name when
// opening fails.
QString DatabaseService::currentDbName() const { return _dbName; }

// Calling this again with the same name returns the existing future, finished or not, and opens
// nothing. That holds after a failed opening too; switchDatabase is the call that tries again.
QFuture<void> DatabaseService::init(const QString& dbName) {
    if (dbName == _dbName && _openFuture) return *_openFuture;
    return switchDatabase(dbName);
}

// The returned future finishes once the file is open, has failed to open, or was overtaken by a
// newer switch. It carries no outcome.
QFuture<void> DatabaseService::switchDatabase(const QString& dbName) {
    // Everything up to the start of the switch happens at once, before any waiting.
    const quint64 generation = ++*_switchGeneration;
    // Ownership of the old connection moves to this switch, which is now the one to close it.
    // Operations started from here on find _db null and wait for _openFuture.
    Database toClose = std::exchange(_db, nullptr);
    _dbName = dbName;
    // Each switch waits for the one before it, so their closing and opening steps cannot
    // interleave.
    std::optional<QFuture<void>> previous = _openFuture;
    QPromise<void> done;
    done.start();
    QFuture<void> future = done.future();
    _openFuture = future;
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without an
    // owner. Its arguments are passed by value because the coroutine outlives this call.
    _runSwitch(std::move(previous), std::move(toClose), dbName, generation, std::move(done));
    return future;
}

// Waits for the previous switch, closes the old connection, opens the new file and publishes it if
// no newer switch has begun. Example: switches to A (generation 1) and B (generation 2) come in
// quick succession. A still opens its file, sees 2 instead of 1, closes it and finishes; B then
// opens its own and sets _db. Both early returns and the normal end finish the promise, which
// wakes those waiting for it.
QCoro::Task<void> DatabaseService::_runSwitch(std::optional<QFuture<void>> previous, Database toClose,
                                              QString dbName, quint64 generation, QPromise<void> done) {
    // The service may be destroyed at any co_await, so self is tested after each wait before a
    // member is touched again.
    QPointer<DatabaseService> self(this);
    try {
        if (previous) {
            try {
                co_await *previous;
            } catch (...) {
                // The previous switch's outcome does not matter here.
            }
        }
        if (!self) {
            // The worker is gone; nothing else can touch the connection any more.
            if (toClose) toClose->close();
            done.finish();
            co_return;
        }
        if (toClose) {
            // Closing is queued on the worker so that jobs queued earlier for the old notebook
            // still find their connection open.
            auto closing = _onWorker([toClose] { toClose->close(); });
            co_await closing;
        }
        if (!self) {
            done.finish();
            co_return;
        }
        auto opening = _open(dbName);
        Database opened = co_await opening;
        if (!self) {
            if (opened) opened->close();
        } else if (generation == _switchGeneration->load()) {
            // May store null: that is how a failed opening shows itself to _getDatabase and
            // bindCurrent.
            _db = std::move(opened);
        } else if (opened) {
            // A newer switch started meanwhile and will open its own file.
            auto closing = _onWorker([opened] { opened->close(); });
            co_await closing;
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << "Local DB switch failed (" + dbName + "): " + QString::fromUtf8(e.what());
    }
    done.finish();
}

// Gives the connection of the newest switch, or null when nothing was opened, the opening failed
// or the service is gone. If generation 3 was awaited and the counter reads 4 afterwards, the loop
// waits for the newer future as well.
QCoro::Task<DatabaseService::Database> DatabaseService::_getDatabase() {
    QPointer<DatabaseService> self(this);
    while (_openFuture) {
        // Counter and future are read with no wait between them, so they describe the same switch.
        const quint64 generation = _switchGeneration->load();
        QFuture<void> latest = *_openFuture;
        try {
            co_await latest;
        } catch (...) {
            // A switch never fails; whatever it reports, _db tells the outcome.
        }
        if (!self) co_return Database();
        if (_switchGeneration->load() == generation) break;  // no newer switch started meanwhile
    }
    co_return Database(_db);  // a copy: QCoro moves from what co_return names
}

// Turns an exception from opening into a null result. The message travels back in Outcome, so it
// is logged here after the wait and not on the worker.
QCoro::Task<DatabaseService::Database> DatabaseService::_open(QString dbName) {
    struct Outcome {
        Database db;
        QString error;
    };
    auto task = _onWorker([dir = _documentsDir, dbName]() -> Outcome {
        try {
            return {Database(DatabaseConnection::open(dir, dbName)), {}};
        } catch (const std::exception& e) {
            return {nullptr, QString::fromUtf8(e.what())};
        }
    });
    Outcome outcome = co_await task;
    if (!outcome.db) qDebug().noquote() << "Local DB open failed (" + dbName + "): " + outcome.error;
    co_return outcome.db;
}

void DatabaseService::_saveDayCacheTo(DatabaseConnection& database, const DayPage& page) {
    database_queries::saveDayCacheTo(database, page);
}

// Static, so the job in addPendingChange can call it without capturing the service.
void DatabaseService::_addPendingChangeTo(DatabaseConnection& database, const QString& dateKey,
                                          const QString& payloadJson) {
    database_queries::addPendingChangeTo(database, dateKey, payloadJson);
}

// --- table operations ---

void DatabaseService::setEditWriteCheck(std::function<void()> check) { _editWriteCheck = std::move(check); }

// Passes true for reopenFailed, so an edit made after the notebook failed to open still gets an
// attempt at being written to its file.
QCoro::Task<void> DatabaseService::persistEdit(DatabaseBinding binding, DayPage page) {
    auto task = _withBinding(
        std::move(binding), Done{},
        [page, check = _editWriteCheck](DatabaseConnection& db) {
            // Runs on the worker just before the write; if it throws, nothing of this edit is
            // written. The job holds a copy of the check, so replacing it later does not affect
            // edits already queued.
            if (check) check();
            database_queries::persistEdit(db, page);
            return Done{};
        },
        true);
    co_await task;
}

// An empty result also stands for "no database open"; the caller cannot tell the two apart. The
// same goes for the other reads that use _withDatabase.
QCoro::Task<std::optional<DayPage>> DatabaseService::getDay(QString dateKey) {
    auto task = _withDatabase(std::optional<DayPage>(), [dateKey](DatabaseConnection& db) {
        return database_queries::getDay(db, dateKey);
    });
    co_return co_await task;
}

// Reads a day from any notebook without switching to it. The current one goes through a binding,
// which also covers a switch still in progress; another one is opened for this single read and
// closed again.
QCoro::Task<std::optional<DayPage>> DatabaseService::getDayOf(QString dbName, QString dateKey) {
    auto read = [dateKey](DatabaseConnection& db) { return database_queries::getDay(db, dateKey); };
    if (dbName == _dbName) {
        auto task = _withBinding(bindCurrent(), std::optional<DayPage>(), read);
        co_return co_await task;
    }
    auto job = [dir = _documentsDir, dbName, read]() -> std::optional<DayPage> {
        // A notebook without a file answers nullopt here, so a mere read does not go on to open
        // it.
        if (!QFileInfo::exists(DatabaseConnection::path(dir, dbName))) return std::nullopt;
        const std::unique_ptr<DatabaseConnection> own = DatabaseConnection::open(dir, dbName);
        std::optional<DayPage> page = read(*own);
        own->close();
        return page;
    };
    auto task = _onWorker(std::move(job));
    co_return co_await task;
}

// Stores the page the way saveServerPage does, but without a tag.
QCoro::Task<void> DatabaseService::saveDayCache(DayPage page) {
    auto task = _withDatabase(Done{}, [page](DatabaseConnection& db) {
        database_queries::saveServerPage(db, page, std::nullopt);
        return Done{};
    });
    co_await task;
}

QCoro::Task<void> DatabaseService::addPendingChange(QString dateKey, QString payloadJson) {
    auto task = _withDatabase(Done{}, [dateKey, payloadJson](DatabaseConnection& db) {
        _addPendingChangeTo(db, dateKey, payloadJson);
        return Done{};
    });
    co_await task;
}

QCoro::Task<QList<PendingChange>> DatabaseService::getPendingChanges() {
    auto task = _withDatabase(QList<PendingChange>(), [](DatabaseConnection& db) {
        return database_queries::getPendingChanges(db);
    });
    co_return co_await task;
}

QCoro::Task<void> DatabaseService::deletePendingChange(qint64 id) {
    auto task = _withDatabase(Done{}, [id](DatabaseConnection& db) {
        database_queries::deletePendingChange(db, id);
        return Done{};
    });
    co_await task;
}

QCoro::Task<bool> DatabaseService::hasPendingChanges() {
    auto task = _withDatabase(false, [](DatabaseConnection& db) {
        return database_queries::hasPendingChanges(db);
    });
    co_return co_await task;
}

QCoro::Task<void> DatabaseService::clearCacheOnly() {
    auto task = _withDatabase(Done{}, [](DatabaseConnection& db) {
        database_queries::clearCacheOnly(db);
        return Done{};
    });
    co_await task;
}

QCoro::Task<void> DatabaseService::pruneCachedDaysExcept(QSet<QString> keepKeys) {
    auto task = _withDatabase(Done{}, [keepKeys](DatabaseConnection& db) {
        database_queries::pruneCachedDaysExcept(db, keepKeys);
        return Done{};
    });
    co_await task;
}

QCoro::Task<void> DatabaseService::saveHolidays(HolidaySet namesByDayKey) {
    if (namesByDayKey.isEmpty()) co_return;
    auto task = _withDatabase(Done{}, [namesByDayKey](DatabaseConnection& db) {
        database_queries::saveHolidays(db, namesByDayKey);
        return Done{};
    });
    co_await task;
}

// An empty set is passed on here, while saveHolidays returns early for one.
QCoro::Task<void> DatabaseService::replaceHolidaysOfYear(int year, HolidaySet namesByDayKey) {
    auto task = _withDatabase(Done{}, [year, namesByDayKey](DatabaseConnection& db) {
        database_queries::replaceHolidaysOfYear(db, year, namesByDayKey);
        return Done{};
    });
    co_await task;
}

QCoro::Task<std::optional<QString>> DatabaseService::getHolidayName(QString dateKey) {
    auto task = _withDatabase(std::optional<QString>(), [dateKey](DatabaseConnection& db) {
        return database_queries::getHolidayName(db, dateKey);
    });
    co_return co_await task;
}

QCoro::Task<QSet<QString>> DatabaseService::getDatesWithContentForMonth(int year, int month) {
    auto task = _withDatabase(QSet<QString>(), [year, month](DatabaseConnection& db) {
        return database_queries::getDatesWithContentForMonth(db, year, month);
    });
    co_return co_await task;
}

QCoro::Task<QMap<QString, QString>> DatabaseService::getHolidaysForMonth(int year, int month) {
    auto task = _withDatabase(QMap<QString, QString>(), [year, month](DatabaseConnection& db) {
        return database_queries::getHolidaysForMonth(db, year, month);
    });
    co_return co_await task;
}

// The whole search is one job, so writes queued meanwhile wait until it ends. usePrefilter keeps
// its default of true, which avoids decoding rows that cannot match.
QCoro::Task<QList<DayPage>> DatabaseService::searchDays(QString query, std::optional<CategoryType> categoryFilter,
                                                        std::optional<QString> startKey,
                                                        std::optional<QString> endKey) {
    auto task = _withDatabase(
        QList<DayPage>(), [query, categoryFilter, startKey, endKey](DatabaseConnection& db) {
            return database_search::search(db, query, categoryFilter, startKey, endKey);
        });
    co_return co_await task;
}

// For the next batch, pass the continueBefore of the last one as beforeKey. Each batch is a
// separate job, so other work can run between two of them, and after a switch the next batch reads
// the new notebook.
QCoro::Task<SearchBatch> DatabaseService::searchHits(QString query, std::optional<CategoryType> categoryFilter,
                                                     std::optional<QString> startKey, std::optional<QString> endKey,
                                                     int limit, std::optional<QByteArray> beforeKey) {
    auto task = _withDatabase(SearchBatch(), [query, categoryFilter, startKey, endKey, limit,
                                              beforeKey](DatabaseConnection& db) {
        return database_search::searchHits(db, query, categoryFilter, startKey, endKey, limit, beforeKey);
    });
    co_return co_await task;
}

// Without a database the result is the text from emptyExport(), not an empty byte array.
QCoro::Task<QByteArray> DatabaseService::exportAll(std::optional<QString> from, std::optional<QString> to) {
    auto task = _withDatabase(database_backup::emptyExport(), [from, to](DatabaseConnection& db) {
        return database_backup::exportAll(db, from, to);
    });
    co_return co_await task;
}

// Does not use _withDatabase because it needs the generation as well, to stop when the notebook
// changes during a long import.
QCoro::Task<void> DatabaseService::importAll(QByteArray jsonObjectText) {
    QPointer<DatabaseService> self(this);
    auto waiting = _getDatabase();
    Database db = co_await waiting;
    if (!db || !self) co_return;
    // Read after the wait, so the switch that was just awaited does not count as a change. If this
    // is 4 and a later switch raises the counter to 5, the running import can see the difference.
    const quint64 startGeneration = _switchGeneration->load();
    // The job shares the live counter but copies its starting value; comparing the two on the
    // worker needs no access to the service.
    auto task = _onWorker([db, jsonObjectText, generation = _switchGeneration, startGeneration] {
        if (!db->isOpen()) return;
        database_backup::importAll(*db, jsonObjectText, *generation, startGeneration);
    });
    co_await task;
}

// Works on the current notebook and emits no signal, unlike the overloads that take a binding.
QCoro::Task<bool> DatabaseService::completeUpload(qint64 id, QString sentPayload, DayPage plainPage) {
    auto task = _withDatabase(false, [id, sentPayload, plainPage](DatabaseConnection& db) {
        return database_queries::completeUpload(db, id, sentPayload, plainPage);
    });
    co_return co_await task;
}

// All pages go into one job, so no other queued job runs between two of them.
QCoro::Task<void> DatabaseService::saveDaysCacheUnlessQueued(QList<DayPage> pages) {
    auto task = _withDatabase(Done{}, [pages](DatabaseConnection& db) {
        database_queries::saveDaysCacheUnlessQueued(db, pages);
        return Done{};
    });
    co_await task;
}

QCoro::Task<QList<PendingChange>> DatabaseService::getPendingChanges(DatabaseBinding binding) {
    auto task = _withBinding(std::move(binding), QList<PendingChange>(), [](DatabaseConnection& db) {
        return database_queries::getPendingChanges(db);
    });
    co_return co_await task;
}

QCoro::Task<bool> DatabaseService::completeUpload(DatabaseBinding binding, qint64 id, QString sentPayload,
                                                  DayPage plainPage) {
    QPointer<DatabaseService> self(this);
    // Must be read before the binding is moved into _withBinding.
    const QString dbName = binding.dbName();
    auto task = _withBinding(std::move(binding), false, [id, sentPayload, plainPage](DatabaseConnection& db) {
        return database_queries::completeUpload(db, id, sentPayload, plainPage);
    });
    const bool completed = co_await task;
    // Emitted only after the worker reported success and only while the service exists. It carries
    // the bound notebook's name, which need not be the current one by now.
    if (completed && self) Q_EMIT uploadCompleted(dbName);
    co_return completed;
}

// Like the overload above in binding and signal, but it also hands on the tag and the merge
// clashes, to be stored in the same job as the completed upload.
QCoro::Task<bool> DatabaseService::completeUpload(DatabaseBinding binding, qint64 id, QString queuedPayload,
                                                  DayPage sentPage, std::optional<QString> tag,
                                                  std::optional<QString> mergeClashes) {
    QPointer<DatabaseService> self(this);
    const QString dbName = binding.dbName();
    auto task = _withBinding(std::move(binding), false,
                             [id, queuedPayload, sentPage, tag, mergeClashes](DatabaseConnection& db) {
        return database_queries::completeUpload(db, id, queuedPayload, sentPage, tag, mergeClashes);
    });
    const bool completed = co_await task;
    if (completed && self) Q_EMIT uploadCompleted(dbName);
    co_return completed;
}

QCoro::Task<std::optional<AgreedPage>> DatabaseService::agreedPage(DatabaseBinding binding, QString dayKey) {
    auto task = _withBinding(std::move(binding), std::optional<AgreedPage>(), [dayKey](DatabaseConnection& db) {
        return page_history::agreedPage(db, dayKey);
    });
    co_return co_await task;
}

QCoro::Task<void> DatabaseService::saveServerPage(DayPage page, std::optional<QString> tag) {
    auto task = _withDatabase(Done{}, [page, tag](DatabaseConnection& db) {
        database_queries::saveServerPage(db, page, tag);
        return Done{};
    });
    co_await task;
}

QCoro::Task<QList<PageVersion>> DatabaseService::versionsOf(QString dayKey) {
    auto task = _withDatabase(QList<PageVersion>(), [dayKey](DatabaseConnection& db) {
        return page_history::versionsOf(db, dayKey);
    });
    co_return co_await task;
}

QCoro::Task<std::optional<PageVersion>> DatabaseService::pageVersion(qint64 id) {
    auto task = _withDatabase(std::optional<PageVersion>(), [id](DatabaseConnection& db) {
        return page_history::version(db, id);
    });
    co_return co_await task;
}

// Like an edit, this retries a notebook that failed to open, but _editWriteCheck is not run. The
// time comes from the caller, so waiting in the queue does not shift it.
QCoro::Task<std::optional<DayPage>> DatabaseService::restoreVersion(DatabaseBinding binding, qint64 id, DateTime now) {
    auto task = _withBinding(std::move(binding), std::optional<DayPage>(), [id, now](DatabaseConnection& db) {
        return database_queries::restoreVersion(db, id, now);
    }, true);
    co_return co_await task;
}

QCoro::Task<int> DatabaseService::queueEveryDay(QList<DayPage> pages) {
    auto task = _withDatabase(0, [pages](DatabaseConnection& db) { return database_queries::queueEveryDay(db, pages); });
    co_return co_await task;
}

// Emits no uploadCompleted, so the caller has to act on the returned value.
QCoro::Task<bool> DatabaseService::completeDelete(DatabaseBinding binding, qint64 id, QString sentPayload) {
    auto task = _withBinding(std::move(binding), false, [id, sentPayload](DatabaseConnection& db) {
        return database_queries::completeDelete(db, id, sentPayload);
    });
    co_return co_await task;
}

// --- repeated cards ---

QCoro::Task<void> DatabaseService::persistEdits(DatabaseBinding binding, QList<DayPage> pages) {
    // With nothing to write, neither the check runs nor the bound file is opened.
    if (pages.isEmpty()) co_return;
    auto task = _withBinding(
        std::move(binding), Done{},
        [pages, check = _editWriteCheck](DatabaseConnection& db) {
            // Runs once for the whole list; if it throws, none of the pages is written.
            if (check) check();
            database_queries::persistEdits(db, pages);
            return Done{};
        },
        true);
    co_await task;
}

// Reads all days in one job, so no queued write falls between them. Days without a page are left
// out: three keys of which one is not stored give a map of two. A key given twice yields one
// entry.
QCoro::Task<QMap<QString, DayPage>> DatabaseService::getDays(QStringList dateKeys) {
    auto task = _withDatabase(QMap<QString, DayPage>(), [dateKeys](DatabaseConnection& db) {
        QMap<QString, DayPage> out;
        for (const QString& key : dateKeys) {
            if (std::optional<DayPage> page = database_queries::getDay(db, key)) out.insert(key, std::move(*page));
        }
        return out;
    });
    co_return co_await task;
}

// Takes a binding, as do the two methods that change copies, so that one caller can use the same
// binding for a series and its copies and have them land in the same notebook even if a switch
// comes between the calls.
QCoro::Task<void> DatabaseService::saveRepeatSeries(DatabaseBinding binding, RepeatSeries series) {
    auto task = _withBinding(std::move(binding), Done{}, [series](DatabaseConnection& db) {
        repeat_store::save(db, series);
        return Done{};
    });
    co_await task;
}

QCoro::Task<std::optional<RepeatSeries>> DatabaseService::repeatSeriesOf(QString cardId) {
    auto task = _withDatabase(std::optional<RepeatSeries>(), [cardId](DatabaseConnection& db) {
        return repeat_store::seriesOf(db, cardId);
    });
    co_return co_await task;
}

QCoro::Task<QSet<QString>> DatabaseService::repeatedCardIds() {
    auto task = _withDatabase(QSet<QString>(), [](DatabaseConnection& db) { return repeat_store::cardIds(db); });
    co_return co_await task;
}

QCoro::Task<void> DatabaseService::replaceRepeatCopies(DatabaseBinding binding, QString seriesId,
                                                       QList<RepeatCopy> copies) {
    auto task = _withBinding(std::move(binding), Done{}, [seriesId, copies](DatabaseConnection& db) {
        repeat_store::replaceCopies(db, seriesId, copies);
        return Done{};
    });
    co_await task;
}

QCoro::Task<void> DatabaseService::removeRepeatCopies(DatabaseBinding binding, QString seriesId,
                                                      QStringList cardIds) {
    auto task = _withBinding(std::move(binding), Done{}, [seriesId, cardIds](DatabaseConnection& db) {
        repeat_store::removeCopies(db, seriesId, cardIds);
        return Done{};
    });
    co_await task;
}
