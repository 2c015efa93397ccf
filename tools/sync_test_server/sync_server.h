#pragma once

#include "fault_table.h"
#include "page_store.h"
#include "request_log.h"

#include <httplib.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>

// The request handling of the test server: the notebook sync API and the holiday service
// under /api/, and the test controls (faults, request log, fixtures) under /__admin/.
class SyncServer {
public:
    // With a non-empty `apiKey`, every /api/ request except the holiday lookup must carry it
    // in the X-API-Key header.
    SyncServer(PageStore& store, std::string apiKey);

    // Routes every method and path of `http` here and sizes its worker pool.
    void install(httplib::Server& http);

private:
    void handle(const httplib::Request& req, httplib::Response& res);
    void handleApi(const httplib::Request& req, httplib::Response& res, const std::string& method);
    void handleDay(const httplib::Request& req, httplib::Response& res, const std::string& method,
                   const std::string& db, const std::string& key);
    void handleAdmin(const httplib::Request& req, httplib::Response& res, const std::string& method);
    void answerWithFault(const Fault& fault, httplib::Response& res);
    bool keyAccepted(const httplib::Request& req) const;

    PageStore& store_;
    const std::string apiKey_;
    FaultTable faults_;
    RequestLog log_;
    std::mutex holidaysMutex_;
    std::mutex writeMutex_;                 // day writes, each with the check of its If-Match
    std::atomic<bool> tagsEnabled_{true};   // ETag answers and If-Match checks
    std::map<long long, std::string> holidays_;  // year → JSON object text of key → name
};
