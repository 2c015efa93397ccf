#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// Day pages per notebook database name, kept in SQLite exactly as the client sent them.
// All calls are serialised; every write is its own transaction (a batch is one).
class PageStore {
public:
    // Opens (and creates) the file, or a private in-memory database when `file` is empty.
    // Throws std::runtime_error when the database cannot be opened.
    explicit PageStore(const std::string& file);
    ~PageStore();
    PageStore(const PageStore&) = delete;
    PageStore& operator=(const PageStore&) = delete;

    std::optional<std::string> get(const std::string& db, const std::string& key);
    void put(const std::string& db, const std::string& key, const std::string& body);
    // Stores every (key, body) pair in one transaction; nothing is stored when one fails.
    void putMany(const std::string& db, const std::vector<std::pair<std::string, std::string>>& pages);
    void remove(const std::string& db, const std::string& key);
    // Calls `visit(key, body)` for every page of `db`, in key (= date) order.
    void forEach(const std::string& db,
                 const std::function<void(std::string_view key, std::string_view body)>& visit);
    void clear();
    // Closes the database; later calls fail. Used on shutdown so that the file is left whole.
    void close();

private:
    void exec(const char* sql);
    sqlite3_stmt* statement(int index);
    [[noreturn]] void fail(const char* what);

    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    std::vector<sqlite3_stmt*> statements_;
};
