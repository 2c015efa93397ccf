#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// A prepared statement. Values are only ever passed as parameters (1-based indexes).
// An owned statement is finalized when it goes; a cached one (SqliteConnection::cached) is
// only reset, so that it never keeps a read transaction open.
class SqliteStatement {
public:
    SqliteStatement(sqlite3_stmt* stmt, bool owned) : stmt_(stmt), owned_(owned) {}
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&&) = delete;
    ~SqliteStatement();

    SqliteStatement& bind(int index, const QString& text);
    SqliteStatement& bind(int index, const QByteArray& utf8Text);  // bound as TEXT
    SqliteStatement& bind(int index, std::int64_t value);
    SqliteStatement& bindNull(int index);

    // Steps once: true when a row is available, false when done. Throws on errors.
    bool step();
    // Steps to the end (for statements without result rows).
    void run();

    int columnType(int column) const;  // SQLITE_INTEGER, SQLITE_TEXT, ...
    bool isText(int column) const;
    QString text(int column) const;
    // The column's UTF-8 bytes without conversion to QString (deep copy).
    QByteArray utf8(int column) const;
    // The same bytes in place; valid until the next step or reset.
    std::string_view utf8View(int column) const;
    std::int64_t integer(int column) const;
    double real(int column) const;

private:
    [[noreturn]] void fail(int rc) const;
    sqlite3_stmt* stmt_;
    bool owned_;
};

// One sqlite3 connection. Used by one thread at a time; every failure throws
// std::runtime_error carrying SQLite's own message.
class SqliteConnection {
public:
    // Opens (or creates) the file at an absolute path. Throws on failure.
    explicit SqliteConnection(const QString& path);
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;
    virtual ~SqliteConnection();

    // Finalizes the cached statements and closes the handle; later use throws.
    void close() noexcept;
    bool isOpen() const { return db_ != nullptr; }
    sqlite3* handle() const { return db_; }

    // Runs SQL without parameters (pragmas, schema, BEGIN/COMMIT).
    void exec(const char* sql);
    SqliteStatement prepare(const char* sql);
    // A statement prepared once per connection; reset and unbound when the returned object goes.
    SqliteStatement cached(const char* sql);
    // Reads a single integer (for example "PRAGMA user_version").
    std::int64_t queryInt(const char* sql);

    QString errorMessage() const;
    [[noreturn]] void fail(int rc) const;

private:
    sqlite3* db_ = nullptr;
    std::map<std::string, sqlite3_stmt*> cache_;
};

// BEGIN IMMEDIATE ... COMMIT; rolls back when it goes without commit().
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteConnection& db);
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;
    ~SqliteTransaction();
    void commit();

private:
    SqliteConnection& db_;
    bool open_ = true;
};
