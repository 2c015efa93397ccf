#pragma once

#include "storage.h"

#include <condition_variable>
#include <mutex>

// Storage in PostgreSQL through libpq, so that several server processes (on several
// machines) share one database. A pool of connections serves the calls; each write is one
// transaction, committed before the call returns. The schema is created and upgraded on
// opening, under an advisory lock so that servers starting together do it once.
class PgStorage : public Storage {
public:
    static constexpr int kSchemaVersion = 3;

    PgStorage(const std::string& conninfo, int connections);
    ~PgStorage() override;

    std::string engine() const override { return "postgresql"; }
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
    // Atomic across server processes: the notebook's row is locked for the check and the write.
    PutResult putPageIf(const std::string& notebook, const std::string& key, const std::string& body,
                        const std::function<bool(const std::optional<std::string>&)>& expected,
                        std::optional<std::string>& current, Quota quota = {}) override;
    void putPages(const std::string& notebook, const std::vector<std::pair<std::string, std::string>>& pages) override;
    void removePage(const std::string& notebook, const std::string& key) override;
    void forEachPage(const std::string& notebook, const PageVisitor& visit) override;
    std::optional<std::string> pagesAfter(const std::string& notebook, const std::string& after, size_t bytes,
                                          const PageVisitor& visit) override;
    void addReport(const std::string& notebook, int64_t receivedAt, const std::string& body) override;
    std::vector<Report> reports(const std::string& notebook, int limit) override;

    class Connection;

private:
    class Lease;
    Lease lease();

    std::mutex poolMutex_;
    std::condition_variable poolFree_;
    std::vector<std::unique_ptr<Connection>> idle_;
};
