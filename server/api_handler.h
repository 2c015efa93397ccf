#pragma once

#include "burst_log.h"
#include "failure_limiter.h"
#include "notebook_exports.h"
#include "storage.h"

#include <httplib.h>

#include <array>
#include <mutex>
#include <string>

// Answers the sync exchange: day pages, the full export, the health check, problem reports
// and the holiday lookup. A day's page is answered with its ETag; a PUT with If-Match is stored
// only while the stored page still has that tag, and is otherwise answered 412 with the
// current page and its tag. Every notebook request must name a known notebook in X-DB-Name
// and carry its key in X-API-Key; an address whose keys keep failing is answered 429 for a
// while. A full disk is answered 507, a database out of reach 503; either is logged once per
// burst.
class ApiHandler {
public:
    struct Limits {
        size_t reportBytes = 64 * 1024;
        Storage::Quota notebookQuota{20'000, 1LL << 30};  // days with a page, bytes of pages
        size_t exportsPerNotebook = 2;                   // exports of one notebook under way at once
        int keyFailuresPerMinute = 30;                    // per client address; 0: no limit
    };

    ApiHandler(Storage& storage, Limits limits);

    // Routes every method and path of `http` here and sets the JSON body of errors the HTTP
    // layer answers by itself (413, 414, 400 for unreadable requests).
    void install(httplib::Server& http);
    void handle(const httplib::Request& req, httplib::Response& res);

private:
    // The notebook named by the request when its key is right; otherwise answers and
    // returns an empty name.
    std::string authorise(const httplib::Request& req, httplib::Response& res);
    bool keyAccepted(const std::string& notebook, const std::string& key);
    void handleDay(const httplib::Request& req, httplib::Response& res, const std::string& notebook,
                   const std::string& key);
    void handleExport(httplib::Response& res, const std::string& notebook);
    void handleReport(const httplib::Request& req, httplib::Response& res, const std::string& notebook);
    void handleHealth(const httplib::Request& req, httplib::Response& res);

    Storage& storage_;
    const Limits limits_;
    NotebookExports exports_;
    const std::string secret_;     // of the stored key hashes
    const std::string decoyHash_;  // checked for unknown notebooks, so they take as long as wrong keys
    FailureLimiter keyFailures_;
    BurstLog errors_;
    // Writes of one day (by a hash of notebook and key) run one at a time.
    std::array<std::mutex, 64> dayLocks_;
};

// "application/json" exactly would make the HTTP library compress answers for clients that
// accept it; with the charset parameter pages go out as stored.
inline constexpr const char* kJsonType = "application/json; charset=utf-8";
