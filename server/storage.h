#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// How much one notebook may hold: days with a page, and bytes of page text.
struct NotebookQuota {
    int64_t pages = std::numeric_limits<int64_t>::max();
    int64_t bytes = std::numeric_limits<int64_t>::max();
};

// What the server keeps: notebooks with the hash of their access key, the pages of each
// notebook exactly as the client sent them, problem reports, and the secret of the key hashes.
// Failures throw std::runtime_error, or StorageError (storage_error.h) for a full disk and
// for writes to a notebook that does not exist (any more). Two engines implement it
// (SQLite and PostgreSQL); every call is safe from any thread and every write is durable
// when the call returns.
class Storage {
public:
    struct Notebook {
        std::string name;
        std::string keyHash;
        int64_t createdAt = 0;  // seconds since the epoch
        int64_t pageCount = 0;
    };
    struct Report {
        int64_t id = 0;
        std::string notebook;
        int64_t receivedAt = 0;
        std::string body;  // the JSON object as sent
    };
    using PageVisitor = std::function<void(std::string_view key, std::string_view body)>;
    using Quota = NotebookQuota;
    // `changed`: a conditional write found another page than the one it names.
    enum class PutResult { stored, tooManyPages, tooManyBytes, changed };

    virtual ~Storage() = default;

    // The engine's name for messages: "sqlite" or "postgresql".
    virtual std::string engine() const = 0;
    // The schema version the database is at (the engine creates and upgrades it on opening).
    virtual int schemaVersion() = 0;
    // Throws when the database cannot be reached.
    virtual void ping() = 0;

    // The secret under which key hashes are made: one per database, made with the database.
    virtual std::string serverSecret() = 0;
    // Replaces the secret (only when copying a whole database: every key hash depends on it).
    virtual void setServerSecret(const std::string& secret) = 0;

    virtual std::optional<std::string> keyHash(const std::string& notebook) = 0;
    // False when the notebook exists already.
    virtual bool addNotebook(const std::string& name, const std::string& keyHash, int64_t createdAt) = 0;
    // False when there is no such notebook.
    virtual bool setKeyHash(const std::string& name, const std::string& keyHash) = 0;
    // Sets the key hash only while it is still `oldHash` (a key rotated meanwhile stays).
    virtual bool replaceKeyHash(const std::string& name, const std::string& oldHash, const std::string& newHash) = 0;
    // Removes the notebook with its pages and reports; false when there is no such notebook.
    virtual bool removeNotebook(const std::string& name) = 0;
    // In name order.
    virtual std::vector<Notebook> notebooks() = 0;

    virtual std::optional<std::string> page(const std::string& notebook, const std::string& key) = 0;
    // Stores the page unless that would take the notebook over its quota (a write that does
    // not add to what is over, such as a smaller page, is always taken).
    virtual PutResult putPage(const std::string& notebook, const std::string& key, const std::string& body,
                              Quota quota = {}) = 0;
    // putPage only while the stored page (none when the day has none) is the one `expected`
    // accepts; otherwise nothing is stored, `current` is set to the stored page and the result
    // is `changed`. The check and the write are one step against this engine's other writes of
    // the notebook only where the engine says so (PostgreSQL, across server processes); the
    // caller keeps writes of one day in one process apart. Here: page(), then putPage().
    virtual PutResult putPageIf(const std::string& notebook, const std::string& key, const std::string& body,
                                const std::function<bool(const std::optional<std::string>&)>& expected,
                                std::optional<std::string>& current, Quota quota = {})
    {
        current = page(notebook, key);
        if (!expected(current))
            return PutResult::changed;
        return putPage(notebook, key, body, quota);
    }
    // Stores every (key, body) pair in one transaction.
    virtual void putPages(const std::string& notebook,
                          const std::vector<std::pair<std::string, std::string>>& pages) = 0;
    virtual void removePage(const std::string& notebook, const std::string& key) = 0;
    // Every page of the notebook in key (= date) order.
    virtual void forEachPage(const std::string& notebook, const PageVisitor& visit) = 0;
    // The pages whose key comes after `after` (every page when it is empty), in key order,
    // until at least `bytes` of page text were visited. Gives the last key visited when pages
    // may be left, nothing when the notebook's pages ran out. The database is not held
    // between calls.
    virtual std::optional<std::string> pagesAfter(const std::string& notebook, const std::string& after,
                                                  size_t bytes, const PageVisitor& visit) = 0;

    virtual void addReport(const std::string& notebook, int64_t receivedAt, const std::string& body) = 0;
    // The newest `limit` reports, oldest first; all notebooks when `notebook` is empty.
    virtual std::vector<Report> reports(const std::string& notebook, int limit) = 0;
};

// Opens the database named by `location`: a "postgresql://" or "postgres://" URI (or a libpq
// "key=value" string starting with "postgresql:") opens PostgreSQL, anything else is a SQLite
// file. `connections` bounds the engine's connection pool. Throws std::runtime_error.
std::unique_ptr<Storage> openStorage(const std::string& location, int connections = 8);
bool isPostgresLocation(const std::string& location);
