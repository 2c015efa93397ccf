/*
 * Keeps notebooks, their pages and their reports in one SQLite file, reached through a fixed pool
 * of connections. A call leases a connection and works with the statements cached on it. Single
 * pages from putPage go through a queue to the writer thread, which commits them in batches and
 * answers each caller through a promise. Code that writes after start-up takes writeMutex_ before
 * it leases, so a waiting writer holds no connection a reader could use; keep that order. The
 * constructor brings the schema up to date before it fills the pool and starts the writer, and the
 * destructor stops the writer before it closes the connections.
 */
#include "sqlite_storage.h"

#include "key_hash.h"
#include "storage_error.h"

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <map>
#include <stdexcept>

namespace {

int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The most page writes committed in one transaction.
constexpr size_t kMaxBatch = 256;

// Run for databases below version 1, so a file that already has these tables will not see an edit
// here; a change needs a new version step. The cascades let one DELETE on notebooks take its pages
// and reports along. WITHOUT ROWID stores pages in the order of (notebook, day_key), the order in
// which they are read back.
const char* const kSchemaV1[] = {
    "CREATE TABLE notebooks(name TEXT PRIMARY KEY, key_hash TEXT NOT NULL, created_at INTEGER NOT NULL)",
    "CREATE TABLE pages(notebook TEXT NOT NULL REFERENCES notebooks(name) ON DELETE CASCADE,"
    " day_key TEXT NOT NULL, body TEXT NOT NULL, updated_at INTEGER NOT NULL,"
    " PRIMARY KEY(notebook, day_key)) WITHOUT ROWID",
    "CREATE TABLE reports(id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " notebook TEXT NOT NULL REFERENCES notebooks(name) ON DELETE CASCADE,"
    " received_at INTEGER NOT NULL, body TEXT NOT NULL)",
    "CREATE INDEX reports_by_notebook ON reports(notebook, id)",
};

// Version 2: the secret of the key hashes.
constexpr const char* kSchemaV2 = "CREATE TABLE server_settings(name TEXT PRIMARY KEY, value TEXT NOT NULL)";

// Version 3: each notebook keeps the number and bytes of its pages, kept by triggers so that
// every writer (several processes may share the file) counts alike.
const char* const kSchemaV3[] = {
    "ALTER TABLE notebooks ADD COLUMN page_count INTEGER NOT NULL DEFAULT 0",
    "ALTER TABLE notebooks ADD COLUMN page_bytes INTEGER NOT NULL DEFAULT 0",
    "UPDATE notebooks SET page_count = (SELECT count(*) FROM pages WHERE notebook = name),"
    " page_bytes = (SELECT coalesce(sum(length(CAST(body AS BLOB))), 0) FROM pages WHERE notebook = name)",
    "CREATE TRIGGER pages_added AFTER INSERT ON pages BEGIN UPDATE notebooks SET page_count = page_count + 1,"
    " page_bytes = page_bytes + length(CAST(NEW.body AS BLOB)) WHERE name = NEW.notebook; END",
    "CREATE TRIGGER pages_changed AFTER UPDATE OF body ON pages BEGIN UPDATE notebooks SET page_bytes = page_bytes"
    " - length(CAST(OLD.body AS BLOB)) + length(CAST(NEW.body AS BLOB)) WHERE name = NEW.notebook; END",
    "CREATE TRIGGER pages_removed AFTER DELETE ON pages BEGIN UPDATE notebooks SET page_count = page_count - 1,"
    " page_bytes = page_bytes - length(CAST(OLD.body AS BLOB)) WHERE name = OLD.notebook; END",
};

// The totals of one notebook as its row holds them; both stay 0 when the notebook does not exist.
struct Usage {
    int64_t pages = 0;
    int64_t bytes = 0;
};

// A write is refused when it leaves the notebook over a limit and further over it than before.
Storage::PutResult judge(const Usage& before, const Usage& after, const Storage::Quota& quota)
{
    // With a limit of 100 pages, going from 100 to 101 is refused, but overwriting a page in a
    // notebook that already has 120 leaves the count at 120 and passes. Pages are judged first, so
    // a write that breaks both limits reports tooManyPages.
    if (after.pages > quota.pages && after.pages > before.pages)
        return Storage::PutResult::tooManyPages;
    // With a limit of 1000 bytes, 900 to 1100 is refused, while 1500 to 1400 is stored, so an
    // overfull notebook can still shrink.
    if (after.bytes > quota.bytes && after.bytes > before.bytes)
        return Storage::PutResult::tooManyBytes;
    return Storage::PutResult::stored;
}

// SQLite needs to write the file and to make files beside it (the write-ahead log): says
// which of them fails, and why, naming the setting.
void checkWritable(const std::string& file)
{
    // "pages.db" gives ".", "/pages.db" gives "/" and "data/pages.db" gives "data".
    const size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".")
        : slash == 0                                       ? std::string("/")
                                                           : file.substr(0, slash);
    // Reads the errno of the check that has just failed, so call it directly after that check. It
    // throws, and the later checks are then skipped.
    const auto refuse = [&](const std::string& what) {
        throw std::runtime_error("database " + file + ": " + what + ": " + std::strerror(errno));
    };
    struct stat info{};
    if (::stat(folder.c_str(), &info) != 0)
        refuse("its folder " + folder + " cannot be used");
    if (::access(folder.c_str(), W_OK) != 0)
        refuse("its folder " + folder + " is not writable");
    // A missing file is fine, because SQLite creates it; an existing one must be writable.
    if (::stat(file.c_str(), &info) == 0 && ::access(file.c_str(), W_OK) != 0)
        refuse("the file is not writable");
}

}  // namespace

// One open handle with its prepared statements.
class SqliteStorage::Connection {
public:
    explicit Connection(const std::string& file)
    {
        // NOMUTEX drops SQLite's own lock around the connection, so two threads must not use one
        // at the same time. Leasing it to a single call ensures that.
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            // Even a failed open normally leaves a handle, which carries the message and has to be
            // closed. The text is copied first because closing frees it.
            const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw std::runtime_error("cannot open " + file + ": " + why);
        }
        // raise() needs the extended codes to tell a foreign key violation from other constraint
        // errors.
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, 10000);
        // With the write-ahead log, readers go on reading while a write is being committed.
        exec("PRAGMA journal_mode=WAL");
        // Syncs the log at each commit, so a committed page survives a power cut. That cost per
        // commit is what batching in writeLoop spreads over many writes.
        exec("PRAGMA synchronous=FULL");
        // This holds per connection and is not stored in the file. Without it the cascades would
        // not run, and a page for an unknown notebook would be accepted.
        exec("PRAGMA foreign_keys=ON");
    }
    ~Connection()
    {
        // Statements go first: sqlite3_close refuses to close a connection that still has
        // unfinalized ones.
        for (auto& [sql, statement] : statements_)
            sqlite3_finalize(statement);
        sqlite3_close(db_);
    }

    // For SQL without parameters or wanted rows. The text is not cached, so a temporary string is
    // fine here, unlike in statement().
    void exec(const char* sql)
    {
        char* error = nullptr;
        if (const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error); rc != SQLITE_OK) {
            // The message is copied and SQLite's buffer freed before raise() throws, as nothing
            // after the throw would free it.
            const std::string why = error ? error : sqlite3_errmsg(db_);
            sqlite3_free(error);
            raise(rc, why);
        }
    }

    // A prepared statement, reset and with its parameters bound in order.
    template <typename... Args>
    sqlite3_stmt* statement(const char* sql, const Args&... args)
    {
        // The cache key is the address of the text, not its content, so pass string literals.
        // Using the same literal again on this connection resets the scan still running on it.
        sqlite3_stmt*& s = statements_[sql];
        if (!s) {
            if (const int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr); rc != SQLITE_OK)
                fail(rc);
        }
        // SQLite refuses to bind parameters to a statement that has been stepped and not reset, so
        // the reset comes before the binding.
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        // The fold below binds from left to right, and SQLite numbers parameters from 1. Without
        // arguments the index stays unused.
        [[maybe_unused]] int index = 0;
        (bind(s, ++index, args), ...);
        return s;
    }

    // Runs a statement that returns no rows; gives the number of changed rows.
    template <typename... Args>
    int run(const char* sql, const Args&... args)
    {
        sqlite3_stmt* s = statement(sql, args...);
        const int rc = sqlite3_step(s);
        // Reset before the check, so that a failed statement does not stay active on a connection
        // that goes back to the pool.
        sqlite3_reset(s);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            fail(rc);
        // Counts direct changes, not those made by triggers or cascades: deleting a notebook with
        // 50 pages gives 1. Callers rely on this when they compare with 1.
        return sqlite3_changes(db_);
    }

    // True leaves the statement on a row, and a caller that stops there must reset it. At the end
    // or on an error it is already reset.
    bool step(sqlite3_stmt* s)
    {
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW)
            return true;
        sqlite3_reset(s);
        if (rc != SQLITE_DONE)
            fail(rc);
        return false;
    }

    static std::string text(sqlite3_stmt* s, int column)
    {
        // The text is fetched before its size, as sqlite3_column_bytes then measures that same
        // form. Taking the size from SQLite keeps NUL bytes inside the value, and SQL NULL becomes
        // an empty string.
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
        return data ? std::string(data, size_t(sqlite3_column_bytes(s, column))) : std::string();
    }

    [[noreturn]] void fail(int rc) { raise(rc, sqlite3_errmsg(db_)); }

    // Ends the open transaction, if SQLite has not already ended it (it rolls back by itself
    // after some errors, a full disk among them); never throws, so the first error stands.
    void rollback()
    {
        // Autocommit is off exactly while a transaction is open.
        if (!sqlite3_get_autocommit(db_))
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    bool inTransaction() const { return !sqlite3_get_autocommit(db_); }

private:
    // Sorts SQLite errors into the kinds that callers can tell apart; the rest become
    // std::runtime_error.
    [[noreturn]] void raise(int rc, const std::string& why)
    {
        const std::string what = "database: " + why;
        // The low byte of an extended code is its primary code, so the mask catches the variants
        // of an error as well. A full disk can also surface as an I/O error, which the system's
        // errno then reveals.
        if ((rc & 0xff) == SQLITE_FULL || ((rc & 0xff) == SQLITE_IOERR && sqlite3_system_errno(db_) == ENOSPC))
            throw StorageError(StorageError::Kind::diskFull, what);
        // Compared as a whole: 787 & 0xff is 19, the code shared by all constraint errors, and a
        // duplicate key would match that too.
        if (rc == SQLITE_CONSTRAINT_FOREIGNKEY)
            throw StorageError(StorageError::Kind::noSuchNotebook, what);
        throw std::runtime_error(what);
    }

    static void bind(sqlite3_stmt* s, int index, const std::string& value)
    {
        // SQLITE_STATIC makes no copy, so the string must outlive the stepping of the statement. A
        // temporary passed to run() does, as it lives until the end of the full expression.
        sqlite3_bind_text(s, index, value.data(), int(value.size()), SQLITE_STATIC);
    }
    static void bind(sqlite3_stmt* s, int index, int64_t value) { sqlite3_bind_int64(s, index, value); }
    static void bind(sqlite3_stmt* s, int index, int value) { sqlite3_bind_int(s, index, value); }

    sqlite3* db_ = nullptr;
    // Owns the statements, which belong to this connection and cannot be used on another. An entry
    // is null after a failed prepare, and the next use tries again.
    std::map<const char*, sqlite3_stmt*> statements_;
};

// A connection taken from the pool for one call.
class SqliteStorage::Lease {
public:
    Lease(SqliteStorage& owner, std::unique_ptr<Connection> c) : owner_(owner), c_(std::move(c)) {}
    // The moved-from lease is left without a connection, and its destructor then gives nothing
    // back.
    Lease(Lease&& other) noexcept : owner_(other.owner_), c_(std::move(other.c_)) {}
    ~Lease()
    {
        if (!c_)
            return;
        // The connection returns to the pool even when the call ends in an exception; one waiting
        // lease() is woken for it.
        std::lock_guard lock(owner_.poolMutex_);
        owner_.idle_.push_back(std::move(c_));
        owner_.poolFree_.notify_one();
    }
    Connection* operator->() { return c_.get(); }

private:
    SqliteStorage& owner_;
    std::unique_ptr<Connection> c_;
};

// Lives on the stack of putPage and refers to its caller's strings. That holds because putPage
// blocks until `done` is fulfilled; the writer must fulfil it once and not touch the entry
// afterwards.
struct SqliteStorage::PendingWrite {
    const std::string& notebook;
    const std::string& key;
    const std::string& body;
    Quota quota;
    std::promise<PutResult> done;
};

SqliteStorage::SqliteStorage(const std::string& file, int connections)
{
    // SQLite would take an empty name as a request for a temporary database that vanishes on
    // closing.
    if (file.empty())
        throw std::runtime_error("no database file given");
    checkWritable(file);
    auto first = std::make_unique<Connection>(file);
    // Files made by an earlier run (or another program) become the server's own, as new ones are.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        ::chmod((file + suffix).c_str(), 0600);
    // The schema is created and upgraded in one transaction, under the write lock.
    first->exec("BEGIN IMMEDIATE");
    try {
        // A new file reports version 0.
        sqlite3_stmt* s = first->statement("PRAGMA user_version");
        first->step(s);
        const int version = sqlite3_column_int(s, 0);
        sqlite3_reset(s);
        // Refused before anything is changed, since this server cannot know what a later schema
        // means.
        if (version > kSchemaVersion)
            throw std::runtime_error("the database was written by a newer server (schema version "
                                     + std::to_string(version) + ")");
        // The steps build on each other and run in order: a new file takes all three, a file at
        // version 2 just the last. A second process starting at the same time waits for the write
        // lock and then finds the new version.
        if (version < 1)
            for (const char* sql : kSchemaV1)
                first->exec(sql);
        if (version < 2) {
            first->exec(kSchemaV2);
            // Runs once in the life of a database; later starts read the stored secret.
            first->run("INSERT INTO server_settings(name, value) VALUES ('key_secret', ?)", key_hash::newSecret());
        }
        if (version < 3)
            for (const char* sql : kSchemaV3)
                first->exec(sql);
        first->exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
        first->exec("COMMIT");
    } catch (...) {
        first->rollback();
        throw;
    }
    all_.push_back(std::move(first));
    // Starts at 1 because the first connection exists already; a count of zero or less still gives
    // a pool of one.
    for (int i = 1; i < std::max(1, connections); ++i)
        all_.push_back(std::make_unique<Connection>(file));
    for (auto& c : all_)
        idle_.push_back(std::move(c));
    all_.clear();
    // Started last, because the writer leases from the pool and needs it filled.
    writer_ = std::thread([this] { writeLoop(); });
}

// No other call may still be running: its lease would return a connection to a pool that is gone.
SqliteStorage::~SqliteStorage()
{
    {
        // Setting the flag under the lock keeps the writer from missing it between testing its
        // condition and going to sleep.
        std::lock_guard lock(queueMutex_);
        stopping_ = true;
    }
    queueReady_.notify_all();
    // The writer empties the queue before it ends, and its own lease is back in the pool before
    // the connections are closed.
    writer_.join();
    std::unique_lock lock(poolMutex_);
    idle_.clear();
}

// Gathers waiting writes, commits them in one transaction and then tells each caller its outcome.
// While one batch is being committed new writes collect in the queue, so batches grow with the
// load.
void SqliteStorage::writeLoop()
{
    for (;;) {
        std::vector<PendingWrite*> batch;
        {
            std::unique_lock lock(queueMutex_);
            // Stopping ends the loop once the queue is empty, so writes already queued are still
            // carried out.
            queueReady_.wait(lock, [this] { return !queue_.empty() || stopping_; });
            if (queue_.empty())
                return;
            // With 300 writes waiting, this round takes 256 and the next one 44. The queue lock is
            // released before the database work, so putPage can go on adding.
            while (!queue_.empty() && batch.size() < kMaxBatch) {
                batch.push_back(queue_.front());
                queue_.pop_front();
            }
        }
        // Each write has its own savepoint, so that one refused write (its notebook was just
        // removed) fails alone; the commit makes the others durable together.
        std::vector<std::exception_ptr> failures(batch.size());
        std::vector<PutResult> results(batch.size(), PutResult::stored);
        try {
            std::lock_guard write(writeMutex_);
            auto c = lease();
            const int64_t now = nowSeconds();
            // Reads the totals kept by the triggers, including changes made earlier in this same
            // transaction, so several writes to one notebook in a batch are judged one after
            // another.
            const auto usage = [&](const std::string& notebook) {
                sqlite3_stmt* s = c->statement("SELECT page_count, page_bytes FROM notebooks WHERE name = ?", notebook);
                Usage u;
                if (c->step(s)) {
                    u = {sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1)};
                    sqlite3_reset(s);
                }
                return u;
            };
            // Takes the write lock at once. A transaction that began by reading could fail on its
            // first write if another process had committed in between.
            c->exec("BEGIN IMMEDIATE");
            try {
                for (size_t i = 0; i < batch.size(); ++i) {
                    c->exec("SAVEPOINT one_write");
                    try {
                        // The page is written first and judged by the totals before and after,
                        // which spares working out whether it adds a page or replaces one.
                        const Usage before = usage(batch[i]->notebook);
                        c->run("INSERT INTO pages(notebook, day_key, body, updated_at) VALUES (?, ?, ?, ?)"
                               " ON CONFLICT(notebook, day_key) DO UPDATE SET body = excluded.body,"
                               " updated_at = excluded.updated_at",
                               batch[i]->notebook, batch[i]->key, batch[i]->body, now);
                        results[i] = judge(before, usage(batch[i]->notebook), batch[i]->quota);
                        // Undoes the page and the trigger's changes to the totals. ROLLBACK TO
                        // leaves the savepoint open, so the RELEASE below is needed on this path
                        // as well.
                        if (results[i] != PutResult::stored)
                            c->exec("ROLLBACK TO one_write");
                    } catch (...) {
                        // Without a transaction left (a full disk) every write of the batch fails.
                        if (!c->inTransaction())
                            throw;
                        // Kept for this write alone; the loop goes on with the next one.
                        failures[i] = std::current_exception();
                        c->exec("ROLLBACK TO one_write");
                    }
                    c->exec("RELEASE one_write");
                }
                // No caller has been answered yet, so a failed commit can still be reported to the
                // whole batch.
                c->exec("COMMIT");
            } catch (...) {
                c->rollback();
                throw;
            }
        } catch (...) {
            // Replaces what was noted for single writes too: nothing was committed, so a `stored`
            // in the results no longer counts.
            for (auto& f : failures)
                f = std::current_exception();
        }
        // By now the transaction is over and the lease and writeMutex_ are released. After its
        // promise is fulfilled, an entry may disappear with the putPage call that owns it.
        for (size_t i = 0; i < batch.size(); ++i) {
            if (failures[i])
                batch[i]->done.set_exception(failures[i]);
            else
                batch[i]->done.set_value(results[i]);
        }
    }
}

// Waits without a time limit for an idle connection. A thread that already holds a lease should
// not ask for another: with a pool of one it would wait for itself forever.
SqliteStorage::Lease SqliteStorage::lease()
{
    std::unique_lock lock(poolMutex_);
    poolFree_.wait(lock, [this] { return !idle_.empty(); });
    auto c = std::move(idle_.back());
    idle_.pop_back();
    return Lease(*this, std::move(c));
}

int SqliteStorage::schemaVersion()
{
    auto c = lease();
    sqlite3_stmt* s = c->statement("PRAGMA user_version");
    c->step(s);
    const int version = sqlite3_column_int(s, 0);
    sqlite3_reset(s);
    return version;
}

// Shows that the pool can hand out a connection and that SQLite answers on it; the query reads no
// table.
void SqliteStorage::ping()
{
    auto c = lease();
    sqlite3_stmt* s = c->statement("SELECT 1");
    c->step(s);
    sqlite3_reset(s);
}

std::string SqliteStorage::serverSecret()
{
    auto c = lease();
    sqlite3_stmt* s = c->statement("SELECT value FROM server_settings WHERE name = 'key_secret'");
    // The row is created by the step to version 2, so its absence is an error and not a normal
    // case.
    if (!c->step(s))
        throw std::runtime_error("database: the key secret is missing");
    // Copied before the reset, which invalidates the column's memory.
    std::string secret = Connection::text(s, 0);
    sqlite3_reset(s);
    return secret;
}

void SqliteStorage::setServerSecret(const std::string& secret)
{
    std::lock_guard write(writeMutex_);
    auto c = lease();
    // Changes the existing row and does not create one.
    c->run("UPDATE server_settings SET value = ? WHERE name = 'key_secret'", secret);
}

std::optional<std::string> SqliteStorage::keyHash(const std::string& notebook)
{
    // An empty optional means that there is no such notebook.
    auto c = lease();
    sqlite3_stmt* s = c->statement("SELECT key_hash FROM notebooks WHERE name = ?", notebook);
    if (!c->step(s))
        return std::nullopt;
    std::string hash = Connection::text(s, 0);
    sqlite3_reset(s);
    return hash;
}

bool SqliteStorage::addNotebook(const std::string& name, const std::string& keyHash, int64_t createdAt)
{
    std::lock_guard write(writeMutex_);
    auto c = lease();
    // A name already taken changes no row and gives false, leaving the existing notebook and its
    // key hash untouched.
    return c->run("INSERT INTO notebooks(name, key_hash, created_at) VALUES (?, ?, ?) ON CONFLICT(name) DO NOTHING",
                  name, keyHash, createdAt)
        == 1;
}

bool SqliteStorage::setKeyHash(const std::string& name, const std::string& keyHash)
{
    std::lock_guard write(writeMutex_);
    auto c = lease();
    return c->run("UPDATE notebooks SET key_hash = ? WHERE name = ?", keyHash, name) == 1;
}

bool SqliteStorage::replaceKeyHash(const std::string& name, const std::string& oldHash, const std::string& newHash)
{
    std::lock_guard write(writeMutex_);
    auto c = lease();
    // Replaces the hash only while it is still the one the caller read. If two callers start from
    // the same old hash, the second finds no matching row and gets false.
    return c->run("UPDATE notebooks SET key_hash = ? WHERE name = ? AND key_hash = ?", newHash, name, oldHash) == 1;
}

bool SqliteStorage::removeNotebook(const std::string& name)
{
    std::lock_guard write(writeMutex_);
    auto c = lease();
    // The pages and reports go with it by cascade and do not enter the count, so 1 means that the
    // notebook existed.
    return c->run("DELETE FROM notebooks WHERE name = ?", name) == 1;
}

std::vector<Storage::Notebook> SqliteStorage::notebooks()
{
    auto c = lease();
    // `name` inside the inner query is the outer notebook's name, as pages has no such column.
    // Notebooks without pages are listed with 0.
    sqlite3_stmt* s = c->statement(
        "SELECT name, key_hash, created_at, (SELECT count(*) FROM pages WHERE notebook = name)"
        " FROM notebooks ORDER BY name");
    std::vector<Notebook> out;
    while (c->step(s))
        out.push_back({Connection::text(s, 0), Connection::text(s, 1), sqlite3_column_int64(s, 2),
                       sqlite3_column_int64(s, 3)});
    return out;
}

std::optional<std::string> SqliteStorage::page(const std::string& notebook, const std::string& key)
{
    auto c = lease();
    sqlite3_stmt* s = c->statement("SELECT body FROM pages WHERE notebook = ? AND day_key = ?", notebook, key);
    if (!c->step(s))
        return std::nullopt;
    std::string body = Connection::text(s, 0);
    sqlite3_reset(s);
    return body;
}

// Blocks until the batch holding this page is committed or has failed, so `stored` means durable.
// An unknown notebook arrives as the StorageError that the writer caught.
Storage::PutResult SqliteStorage::putPage(const std::string& notebook, const std::string& key,
                                          const std::string& body, Quota quota)
{
    PendingWrite write{notebook, key, body, quota, {}};
    std::future<PutResult> done = write.done.get_future();
    {
        std::lock_guard lock(queueMutex_);
        // Queues the address of a local variable; from here the writer uses it until the promise
        // is fulfilled.
        queue_.push_back(&write);
    }
    queueReady_.notify_one();
    return done.get();
}

// Stores all the pages or none. No quota is applied here, though the triggers still count the
// pages. If a key occurs twice, the later body wins.
void SqliteStorage::putPages(const std::string& notebook,
                             const std::vector<std::pair<std::string, std::string>>& pages)
{
    std::lock_guard write(writeMutex_);
    auto c = lease();
    const int64_t now = nowSeconds();
    c->exec("BEGIN IMMEDIATE");
    try {
        for (const auto& [key, body] : pages)
            c->run("INSERT INTO pages(notebook, day_key, body, updated_at) VALUES (?, ?, ?, ?)"
                   " ON CONFLICT(notebook, day_key) DO UPDATE SET body = excluded.body, updated_at = excluded.updated_at",
                   notebook, key, body, now);
        c->exec("COMMIT");
    } catch (...) {
        // Without this the connection would return to the pool with its transaction still open.
        c->rollback();
        throw;
    }
}

void SqliteStorage::removePage(const std::string& notebook, const std::string& key)
{
    std::lock_guard write(writeMutex_);
    auto c = lease();
    // Removing a page that does not exist is no error; for one that does, the trigger lowers the
    // notebook's totals.
    c->run("DELETE FROM pages WHERE notebook = ? AND day_key = ?", notebook, key);
}

// One statement covers the whole walk, so the visitor sees a single state of the notebook even
// while others write. The connection stays leased meanwhile, so a slow visitor keeps it from other
// calls.
void SqliteStorage::forEachPage(const std::string& notebook, const PageVisitor& visit)
{
    auto c = lease();
    sqlite3_stmt* s = c->statement("SELECT day_key, body FROM pages WHERE notebook = ? ORDER BY day_key", notebook);
    while (c->step(s)) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        const size_t keySize = size_t(sqlite3_column_bytes(s, 0));
        const auto* body = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        // The views point into SQLite's memory and end with the next step; a visitor that needs
        // the text later must copy it.
        visit(std::string_view(key, keySize), std::string_view(body, size_t(sqlite3_column_bytes(s, 1))));
    }
}

// Visits pages in key order until their bodies reach `bytes`, then returns the last key, to be
// passed as `after` next time. With 1000 bytes and bodies of 600, 500 and 300, the first call
// stops at 1100 with the second key; the next visits the third and returns nothing, which means
// the end. No connection is held between calls.
std::optional<std::string> SqliteStorage::pagesAfter(const std::string& notebook, const std::string& after,
                                                     size_t bytes, const PageVisitor& visit)
{
    auto c = lease();
    sqlite3_stmt* s = c->statement(
        "SELECT day_key, body FROM pages WHERE notebook = ? AND day_key > ? ORDER BY day_key", notebook, after);
    size_t visited = 0;
    while (c->step(s)) {
        // Copied, because it is returned after the reset below.
        const std::string key = Connection::text(s, 0);
        const auto* body = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        const size_t size = size_t(sqlite3_column_bytes(s, 1));
        visit(key, std::string_view(body, size));
        visited += size;
        // Tested after the visit, so a page larger than `bytes` still goes through and the walk
        // moves on. If the last page reaches the limit, one more call visits nothing and reports
        // the end.
        if (visited >= bytes) {
            sqlite3_reset(s);
            return key;
        }
    }
    return std::nullopt;
}

void SqliteStorage::addReport(const std::string& notebook, int64_t receivedAt, const std::string& body)
{
    std::lock_guard write(writeMutex_);
    auto c = lease();
    // A report for an unknown notebook breaks the foreign key and ends as
    // StorageError::Kind::noSuchNotebook.
    c->run("INSERT INTO reports(notebook, received_at, body) VALUES (?, ?, ?)", notebook, receivedAt, body);
}

std::vector<Storage::Report> SqliteStorage::reports(const std::string& notebook, int limit)
{
    auto c = lease();
    // The inner query picks the newest reports and the outer one puts them back in rising order:
    // of ids 1 to 10, a limit of 3 gives 8, 9, 10. An empty notebook name selects the reports of
    // all notebooks. ?1 appears twice but is bound once.
    sqlite3_stmt* s = c->statement(
        "SELECT id, notebook, received_at, body FROM (SELECT * FROM reports WHERE ?1 = '' OR notebook = ?1"
        " ORDER BY id DESC LIMIT ?2) ORDER BY id",
        notebook, limit);
    std::vector<Report> out;
    while (c->step(s))
        out.push_back({sqlite3_column_int64(s, 0), Connection::text(s, 1), sqlite3_column_int64(s, 2),
                       Connection::text(s, 3)});
    return out;
}
