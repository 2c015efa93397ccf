#pragma once

#include "storage.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

struct sqlite3;
struct sqlite3_stmt;

// Storage in one SQLite file in WAL mode: a small pool of connections reads in parallel, and
// writes take turns inside the process so that they never wait on SQLite's busy handler.
// Page writes arriving together are committed together by one writer thread (one sync to
// disk for the lot); each call returns once its write is committed and synced. Several
// processes on one machine may share the file (SQLite's locks make them take turns writing).
class SqliteStorage : public Storage {
public:
    static constexpr int kSchemaVersion = 3;

    SqliteStorage(const std::string& file, int connections);
    ~SqliteStorage() override;

    std::string engine() const override { return "sqlite"; }
    int schemaVersion() override;
    void ping() override;
    std::string serverSecret() override;
    void setServerSecret(const std::string& secret) override;
    std::optional<std::string> keyHash(const std::string& notebook) override;
    bool addNotebook(const std::string& name, const std::string& keyHash, int64_t createdAt) override;
    bool setKeyHash(const std::string& name, const std::string& keyHash) override;
    bool replaceKeyHash(const std::string& name, const std::string& oldHash, const std::string& newHash) override;
    bool removeNotebook(const std::string& name) override;
    std::vector<Notebook> notebooks() override;
    std::optional<std::string> page(const std::string& notebook, const std::string& key) override;
    PutResult putPage(const std::string& notebook, const std::string& key, const std::string& body,
                      Quota quota = {}) override;
    void putPages(const std::string& notebook, const std::vector<std::pair<std::string, std::string>>& pages) override;
    void removePage(const std::string& notebook, const std::string& key) override;
    void forEachPage(const std::string& notebook, const PageVisitor& visit) override;
    std::optional<std::string> pagesAfter(const std::string& notebook, const std::string& after, size_t bytes,
                                          const PageVisitor& visit) override;
    void addReport(const std::string& notebook, int64_t receivedAt, const std::string& body) override;
    std::vector<Report> reports(const std::string& notebook, int limit) override;

private:
    class Connection;
    class Lease;
    struct PendingWrite;

    Lease lease();
    void writeLoop();

    std::mutex poolMutex_;
    std::condition_variable poolFree_;
    std::vector<std::unique_ptr<Connection>> idle_;
    std::vector<std::unique_ptr<Connection>> all_;
    std::mutex writeMutex_;

    std::mutex queueMutex_;
    std::condition_variable queueReady_;
    std::deque<PendingWrite*> queue_;
    bool stopping_ = false;
    std::thread writer_;
};
