/*
 * Wraps SQLite's C handles so that a failed call throws std::runtime_error with SQLite's own
 * message and destructors do the cleanup. A connection hands out statements that either own their
 * handle or borrow one from its cache; the caller binds values, steps and reads columns of the
 * current row. A borrowed statement must not outlive the connection or its close(), which
 * finalizes the cache. A transaction takes the write lock when constructed and rolls back unless
 * commit() succeeded.
 */
#include "services/store/sqlite_connection.h"

#include <sqlite3.h>

#include <stdexcept>
#include <utility>

namespace {
[[noreturn]] void throwMessage(const QString& message) { throw std::runtime_error(message.toStdString()); }
}  // namespace

// --- SqliteStatement ---

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)), owned_(other.owned_) {}

SqliteStatement::~SqliteStatement() {
    if (!stmt_) return;
    if (owned_) {
        sqlite3_finalize(stmt_);
    } else {
        // A reset keeps the bound values, so they are cleared separately; otherwise the next user
        // of the same cached SQL would inherit them.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
}

// Call it right after the failing call, because sqlite3_errmsg describes the connection's most
// recent one.
void SqliteStatement::fail(int rc) const {
    sqlite3* db = sqlite3_db_handle(stmt_);
    const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throwMessage(QString::fromUtf8(message));
}

SqliteStatement& SqliteStatement::bind(int index, const QString& text) { return bind(index, text.toUtf8()); }

SqliteStatement& SqliteStatement::bind(int index, const QByteArray& utf8Text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which the QString overload relies on: its
    // UTF-8 array is a temporary.
    const int rc = sqlite3_bind_text64(stmt_, index, utf8Text.constData(), sqlite3_uint64(utf8Text.size()),
                                       SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK) fail(rc);
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::int64_t value) {
    const int rc = sqlite3_bind_int64(stmt_, index, value);
    if (rc != SQLITE_OK) fail(rc);
    return *this;
}

SqliteStatement& SqliteStatement::bindNull(int index) {
    const int rc = sqlite3_bind_null(stmt_, index);
    if (rc != SQLITE_OK) fail(rc);
    return *this;
}

bool SqliteStatement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(rc);
}

void SqliteStatement::run() {
    while (step()) {
    }
}

// Ask before reading the column as another type: after a conversion SQLite leaves the reported
// type undefined.
int SqliteStatement::columnType(int column) const { return sqlite3_column_type(stmt_, column); }

bool SqliteStatement::isText(int column) const { return columnType(column) == SQLITE_TEXT; }

QString SqliteStatement::text(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    // The size is asked after the text, since that call may convert the value: an integer 42
    // becomes "42" and counts 2 bytes.
    const int size = sqlite3_column_bytes(stmt_, column);
    return data ? QString::fromUtf8(data, size) : QString();
}

QByteArray SqliteStatement::utf8(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    return data ? QByteArray(data, size) : QByteArray();
}

// The view points into SQLite's memory, so it ends with the next step, the reset or the statement
// itself; copy what must last longer.
std::string_view SqliteStatement::utf8View(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    return data ? std::string_view(data, size_t(size)) : std::string_view();
}

std::int64_t SqliteStatement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

double SqliteStatement::real(int column) const { return sqlite3_column_double(stmt_, column); }

// --- SqliteConnection ---

SqliteConnection::SqliteConnection(const QString& path) {
    // One thread at a time uses a connection, so SQLite's own per-connection mutex is not needed.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const QByteArray file = path.toUtf8();
    const int rc = sqlite3_open_v2(file.constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle. Its message is copied before the handle is
        // closed, and it is closed here because a throwing constructor runs no destructor.
        const QString message = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throwMessage(message);
    }
    sqlite3_extended_result_codes(db_, 0);
}

SqliteConnection::~SqliteConnection() { close(); }

// Cached statements go first, as sqlite3_close_v2 keeps the database open while any statement
// remains. A second call finds nothing to do.
void SqliteConnection::close() noexcept {
    for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
    cache_.clear();
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

QString SqliteConnection::errorMessage() const {
    return db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("database is closed");
}

void SqliteConnection::fail(int rc) const {
    throwMessage(db_ ? errorMessage() : QString::fromUtf8(sqlite3_errstr(rc)));
}

void SqliteConnection::exec(const char* sql) {
    if (!db_) throwMessage(errorMessage());
    char* error = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        // The text is copied first because SQLite allocated it and it must be freed before the
        // throw.
        const QString message = error ? QString::fromUtf8(error) : errorMessage();
        sqlite3_free(error);
        throwMessage(message);
    }
}

SqliteStatement SqliteConnection::prepare(const char* sql) {
    if (!db_) throwMessage(errorMessage());
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) fail(rc);
    return SqliteStatement(stmt, true);
}

// Two live wrappers for one cached SQL text share a single statement, so the end of one resets the
// other in mid-read; use prepare() for nested use.
SqliteStatement SqliteConnection::cached(const char* sql) {
    if (!db_) throwMessage(errorMessage());
    auto it = cache_.find(sql);
    if (it == cache_.end()) {
        sqlite3_stmt* stmt = nullptr;
        const int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        if (rc != SQLITE_OK) fail(rc);
        it = cache_.emplace(sql, stmt).first;
    }
    return SqliteStatement(it->second, false);
}

// Reads the first column of the first row; a NULL there comes back as 0, while a result without
// rows throws.
std::int64_t SqliteConnection::queryInt(const char* sql) {
    SqliteStatement stmt = prepare(sql);
    if (!stmt.step()) throwMessage(QStringLiteral("no result for: ") + QString::fromUtf8(sql));
    return stmt.integer(0);
}

// --- SqliteTransaction ---

SqliteTransaction::SqliteTransaction(SqliteConnection& db) : db_(db) { db_.exec("BEGIN IMMEDIATE"); }

SqliteTransaction::~SqliteTransaction() {
    if (!open_ || !db_.isOpen()) return;
    // Nothing to report from here: the failure that led here is already on its way.
    sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteTransaction::commit() {
    db_.exec("COMMIT");
    // Reached only when COMMIT succeeded; if it throws, the destructor still rolls back.
    open_ = false;
}
