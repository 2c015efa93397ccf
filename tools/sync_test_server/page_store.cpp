/*
 * Keeps page texts in one SQLite table, through statements prepared once in the constructor and
 * reused until close. A page operation takes the mutex, fetches its statement, guards it with
 * Reset, binds, steps, and turns an unexpected result code into an exception through fail. The
 * lock is declared before the guard, so a statement is reset before another thread can get it. The
 * connection is opened without SQLite's own mutex, so this lock alone keeps threads apart.
 */
#include "page_store.h"

#include <sqlite3.h>

#include <stdexcept>

namespace {

// The values index both kSql and statements_, so their order must match the SQL texts below;
// StatementCount stays last because it sizes both.
enum Statement { Get, Put, Remove, List, Clear, Begin, Commit, Rollback, StatementCount };

const char* const kSql[StatementCount] = {
    "SELECT body FROM pages WHERE db = ?1 AND key = ?2",
    "INSERT INTO pages(db, key, body) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(db, key) DO UPDATE SET body = excluded.body",
    "DELETE FROM pages WHERE db = ?1 AND key = ?2",
    "SELECT key, body FROM pages WHERE db = ?1 ORDER BY key",
    "DELETE FROM pages",
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
};

// SQLITE_STATIC makes SQLite keep the pointer without copying, so the text must stay alive and
// unchanged until Reset clears the bindings.
void bind(sqlite3_stmt* st, int index, const std::string& text)
{
    sqlite3_bind_text(st, index, text.data(), int(text.size()), SQLITE_STATIC);
}

// The view points into SQLite's own buffer and dies at the next step or reset of the statement;
// get therefore copies it, and forEach lends it to the visitor for one call.
std::string_view column(sqlite3_stmt* st, int index)
{
    auto* data = reinterpret_cast<const char*>(sqlite3_column_text(st, index));
    return data ? std::string_view(data, size_t(sqlite3_column_bytes(st, index))) : std::string_view();
}

// Resets the statement whatever way the scope is left, so it never stays half-stepped.
struct Reset {
    sqlite3_stmt* st;
    ~Reset()
    {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
};

}  // namespace

PageStore::PageStore(const std::string& file)
{
    const std::string name = file.empty() ? std::string(":memory:") : file;
    if (sqlite3_open_v2(name.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error("cannot open database " + name + ": " + message);
    }
    sqlite3_busy_timeout(db_, 5000);
    // An in-memory database cannot use a write-ahead log, so the journal settings are for files
    // alone.
    if (!file.empty()) {
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=NORMAL");
    }
    exec("CREATE TABLE IF NOT EXISTS pages("
         "db TEXT NOT NULL, key TEXT NOT NULL, body TEXT NOT NULL, PRIMARY KEY(db, key))");
    statements_.assign(StatementCount, nullptr);
    for (int i = 0; i < StatementCount; ++i) {
        if (sqlite3_prepare_v3(db_, kSql[i], -1, SQLITE_PREPARE_PERSISTENT, &statements_[size_t(i)], nullptr)
            != SQLITE_OK)
            fail("prepare");
    }
}

PageStore::~PageStore()
{
    close();
}

void PageStore::close()
{
    std::lock_guard lock(mutex_);
    // sqlite3_close refuses to close while prepared statements exist, so they go first. Emptying
    // the vector and nulling db_ make a second close, such as the destructor's, do nothing.
    for (sqlite3_stmt* st : statements_)
        sqlite3_finalize(st);
    statements_.clear();
    if (db_)
        sqlite3_close(db_);
    db_ = nullptr;
}

void PageStore::exec(const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error(std::string(sql) + ": " + message);
    }
}

sqlite3_stmt* PageStore::statement(int index)
{
    // After close the vector is empty, so this test also keeps the index below in range. Callers
    // hold mutex_.
    if (!db_)
        throw std::runtime_error("database is closed");
    return statements_[size_t(index)];
}

void PageStore::fail(const char* what)
{
    throw std::runtime_error(std::string(what) + ": " + (db_ ? sqlite3_errmsg(db_) : "database is closed"));
}

std::optional<std::string> PageStore::get(const std::string& db, const std::string& key)
{
    std::lock_guard lock(mutex_);
    sqlite3_stmt* st = statement(Get);
    Reset reset{st};
    bind(st, 1, db);
    bind(st, 2, key);
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW)
        return std::string(column(st, 0));
    if (rc != SQLITE_DONE)
        fail("read page");
    return std::nullopt;
}

void PageStore::put(const std::string& db, const std::string& key, const std::string& body)
{
    std::lock_guard lock(mutex_);
    sqlite3_stmt* st = statement(Put);
    Reset reset{st};
    bind(st, 1, db);
    bind(st, 2, key);
    bind(st, 3, body);
    if (sqlite3_step(st) != SQLITE_DONE)
        fail("store page");
}

void PageStore::putMany(const std::string& db, const std::vector<std::pair<std::string, std::string>>& pages)
{
    std::lock_guard lock(mutex_);
    auto step = [this](int index) {
        sqlite3_stmt* st = statement(index);
        Reset reset{st};
        if (sqlite3_step(st) != SQLITE_DONE)
            fail("batch");
    };
    // BEGIN stays outside the try block, since there is nothing to roll back if it fails. COMMIT
    // is inside, because a failed one can leave the transaction open.
    step(Begin);
    try {
        sqlite3_stmt* st = statement(Put);
        for (const auto& [key, body] : pages) {
            Reset reset{st};
            bind(st, 1, db);
            bind(st, 2, key);
            bind(st, 3, body);
            if (sqlite3_step(st) != SQLITE_DONE)
                fail("store page");
        }
        step(Commit);
    } catch (...) {
        sqlite3_stmt* st = statement(Rollback);
        Reset reset{st};
        sqlite3_step(st);
        throw;
    }
}

void PageStore::remove(const std::string& db, const std::string& key)
{
    std::lock_guard lock(mutex_);
    sqlite3_stmt* st = statement(Remove);
    Reset reset{st};
    bind(st, 1, db);
    bind(st, 2, key);
    if (sqlite3_step(st) != SQLITE_DONE)
        fail("delete page");
}

void PageStore::forEach(const std::string& db,
                        const std::function<void(std::string_view key, std::string_view body)>& visit)
{
    std::lock_guard lock(mutex_);
    sqlite3_stmt* st = statement(List);
    Reset reset{st};
    bind(st, 1, db);
    int rc;
    // The visitor runs with mutex_ held, and that mutex is not recursive, so it must not call back
    // into this store.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        visit(column(st, 0), column(st, 1));
    if (rc != SQLITE_DONE)
        fail("list pages");
}

void PageStore::clear()
{
    std::lock_guard lock(mutex_);
    sqlite3_stmt* st = statement(Clear);
    Reset reset{st};
    if (sqlite3_step(st) != SQLITE_DONE)
        fail("clear pages");
}
