#include "api_handler.h"

#include "key_hash.h"
#include "page_check.h"
#include "storage_error.h"
#include "sync_protocol.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>

namespace {

constexpr const char* kDaysPrefix = "/api/days/";

bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

void reply(httplib::Response& res, int status, const std::string& body)
{
    res.status = status;
    res.set_content(body, kJsonType);
}

void fail(httplib::Response& res, int status, const std::string& code, const std::string& message)
{
    reply(res, status, sync_protocol::errorBody(code, message));
}

void wrongMethod(httplib::Response& res, const char* allowed)
{
    res.set_header("Allow", allowed);
    fail(res, 405, "METHOD_NOT_ALLOWED", std::string("Use ") + allowed);
}

int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string codeFor(int status)
{
    switch (status) {
    case 400: return "BAD_REQUEST";
    case 404: return "NOT_FOUND";
    case 408: return "REQUEST_TIMEOUT";
    case 413: return "PAYLOAD_TOO_LARGE";
    case 414: return "URI_TOO_LONG";
    case 416: return "RANGE_NOT_SATISFIABLE";
    case 429: return "TOO_MANY_REQUESTS";
    case 431: return "HEADERS_TOO_LARGE";
    case 503: return "UNAVAILABLE";
    default: return status >= 500 ? "INTERNAL_ERROR" : "BAD_REQUEST";
    }
}

}  // namespace

ApiHandler::ApiHandler(Storage& storage, Limits limits)
    : storage_(storage)
    , limits_(limits)
    , exports_(storage, limits.exportsPerNotebook)
    , secret_(storage.serverSecret())
    , decoyHash_(key_hash::hash(key_hash::newKey(), secret_))
    , keyFailures_(limits.keyFailuresPerMinute)
{
}

void ApiHandler::install(httplib::Server& http)
{
    const auto handler = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
    const std::string any = ".*";
    http.Get(any, handler);
    http.Post(any, handler);
    http.Put(any, handler);
    http.Delete(any, handler);
    http.Patch(any, handler);
    http.Options(any, handler);
    // Answers the HTTP layer makes on its own (unreadable requests, bodies over the limit)
    // get the same error body as the others.
    http.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty())
            return httplib::Server::HandlerResponse::Unhandled;
        fail(res, res.status, codeFor(res.status), "HTTP " + std::to_string(res.status));
        return httplib::Server::HandlerResponse::Handled;
    }));
    http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        fail(res, 500, "INTERNAL_ERROR", "The server could not answer");
    });
}

void ApiHandler::handle(const httplib::Request& req, httplib::Response& res)
{
    try {
        const std::string& path = req.path;
        const std::string method = req.method == "HEAD" ? std::string("GET") : req.method;
        if (path == "/api/holidays") {
            if (method != "GET")
                return wrongMethod(res, "GET");
            const auto year = sync_protocol::parseYear(req.get_param_value("year"));
            if (!year)
                return fail(res, 400, "BAD_REQUEST", "Query parameter year must be a year from 1 to 9999");
            return reply(res, 200, sync_protocol::holidaysAnswer(*year));
        }
        if (path == "/api/health")
            return handleHealth(req, res);
        const bool isDay = startsWith(path, kDaysPrefix);
        if (!isDay && path != "/api/export" && path != "/api/bug-report")
            return fail(res, 404, "NOT_FOUND", "No such endpoint");
        std::string key;
        if (isDay) {
            key = path.substr(std::char_traits<char>::length(kDaysPrefix));
            if (!sync_protocol::isDayKey(key))
                return fail(res, 400, "INVALID_DAY_KEY", "The day key must be a date written YYYY-MM-DD");
            if (method != "GET" && method != "PUT" && method != "DELETE")
                return wrongMethod(res, "GET, PUT, DELETE");
        } else if (path == "/api/export" && method != "GET") {
            return wrongMethod(res, "GET");
        } else if (path == "/api/bug-report" && method != "POST") {
            return wrongMethod(res, "POST");
        }
        const std::string notebook = authorise(req, res);
        if (notebook.empty())
            return;
        if (isDay)
            return handleDay(req, res, notebook, key);
        if (path == "/api/export")
            return handleExport(res, notebook);
        return handleReport(req, res, notebook);
    } catch (const StorageError& e) {
        if (e.kind() == StorageError::Kind::noSuchNotebook)
            // Removed while the request was under way: as if it had never been there.
            return fail(res, 401, "UNAUTHORIZED", "Unknown notebook or wrong access key");
        errors_.report("disk full", "disk full: " + req.method + " " + req.path + " failed: " + e.what());
        fail(res, 507, "DISK_FULL", "The server's disk is full; the change was not stored");
    } catch (const std::exception& e) {
        // The cause goes to the server's own log; the client learns only that the server failed.
        errors_.report("database", req.method + " " + req.path + " failed: " + e.what());
        fail(res, 503, "UNAVAILABLE", "The server could not reach its database");
    }
}

std::string ApiHandler::authorise(const httplib::Request& req, httplib::Response& res)
{
    const std::string notebook = req.get_header_value("X-DB-Name");
    if (notebook.empty()) {
        fail(res, 400, "MISSING_DB_NAME", "The X-DB-Name header is required");
        return {};
    }
    if (!sync_protocol::isNotebookName(notebook)) {
        fail(res, 400, "INVALID_DB_NAME",
             "X-DB-Name must be 1 to 64 letters, digits, \"_\", \"-\" or \".\", not starting with \".\"");
        return {};
    }
    if (const int wait = keyFailures_.retryAfter(req.remote_addr); wait > 0) {
        res.set_header("Retry-After", std::to_string(wait));
        fail(res, 429, "TOO_MANY_REQUESTS", "Too many wrong keys from this address; try again later");
        return {};
    }
    if (!keyAccepted(notebook, req.get_header_value("X-API-Key"))) {
        keyFailures_.failed(req.remote_addr);
        fail(res, 401, "UNAUTHORIZED", "Unknown notebook or wrong access key");
        return {};
    }
    return notebook;
}

bool ApiHandler::keyAccepted(const std::string& notebook, const std::string& key)
{
    const std::optional<std::string> stored = storage_.keyHash(notebook);
    if (!stored) {
        key_hash::matches(key, decoyHash_, secret_);
        return false;
    }
    if (!key_hash::matches(key, *stored, secret_) || key.empty())
        return false;
    if (!key_hash::isCurrent(*stored)) {
        // An entry of an older server: replaced by the current form, unless the key was
        // rotated meanwhile. Should that write fail, the next check tries again.
        try {
            storage_.replaceKeyHash(notebook, *stored, key_hash::hash(key, secret_));
        } catch (const std::exception& e) {
            errors_.report("key upgrade", "could not store the new hash of a key of " + notebook + ": " + e.what());
        }
    }
    return true;
}

void ApiHandler::handleDay(const httplib::Request& req, httplib::Response& res, const std::string& notebook,
                           const std::string& key)
{
    const std::string method = req.method == "HEAD" ? std::string("GET") : req.method;
    if (method == "GET") {
        const std::optional<std::string> page = storage_.page(notebook, key);
        const std::string body = page ? *page : page_check::emptyPage(key);
        res.set_header("ETag", sync_protocol::pageTag(body));
        return reply(res, 200, body);
    }
    // A write and the check of its If-Match are one step for the day.
    std::lock_guard dayLock(dayLocks_[std::hash<std::string>{}(notebook + '/' + key) % dayLocks_.size()]);
    if (method == "PUT") {
        if (const auto problem = page_check::problem(req.body, key))
            return fail(res, 400, "INVALID_PAGE", *problem);
        Storage::PutResult result = Storage::PutResult::stored;
        if (req.has_header("If-Match")) {
            // Written only over the version the client names; otherwise it learns the current one.
            const std::string ifMatch = req.get_header_value("If-Match");
            const auto named = [&](const std::optional<std::string>& stored) {
                return sync_protocol::tagMatches(ifMatch, sync_protocol::pageTag(stored ? *stored : page_check::emptyPage(key)));
            };
            std::optional<std::string> stored;
            result = storage_.putPageIf(notebook, key, req.body, named, stored, limits_.notebookQuota);
            if (result == Storage::PutResult::changed) {
                const std::string current = stored ? *stored : page_check::emptyPage(key);
                res.set_header("ETag", sync_protocol::pageTag(current));
                return reply(res, 412, current);
            }
        } else {
            result = storage_.putPage(notebook, key, req.body, limits_.notebookQuota);
        }
        switch (result) {
        case Storage::PutResult::changed: return;  // answered above
        case Storage::PutResult::stored:
            res.set_header("ETag", sync_protocol::pageTag(req.body));
            return reply(res, 200, req.body);
        case Storage::PutResult::tooManyPages:
            return fail(res, 507, "NOTEBOOK_FULL", "The notebook has reached its limit of "
                        + std::to_string(limits_.notebookQuota.pages) + " days with a page");
        case Storage::PutResult::tooManyBytes:
            return fail(res, 507, "NOTEBOOK_FULL", "The page would take the notebook over its limit of "
                        + std::to_string(limits_.notebookQuota.bytes) + " bytes");
        }
        return;
    }
    storage_.removePage(notebook, key);
    res.status = 204;
}

void ApiHandler::handleExport(httplib::Response& res, const std::string& notebook)
{
    if (!exports_.start(notebook, res)) {
        res.set_header("Retry-After", "10");
        fail(res, 429, "TOO_MANY_EXPORTS", "This notebook's full download is already under way; try again shortly");
    }
}

void ApiHandler::handleReport(const httplib::Request& req, httplib::Response& res, const std::string& notebook)
{
    if (req.body.size() > limits_.reportBytes)
        return fail(res, 413, "PAYLOAD_TOO_LARGE", "A problem report may have at most "
                    + std::to_string(limits_.reportBytes) + " bytes");
    const auto json = nlohmann::ordered_json::parse(req.body, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return fail(res, 400, "BAD_REQUEST", "The report must be a JSON object");
    const auto message = json.find("message");
    if (message == json.end() || !message->is_string())
        return fail(res, 400, "BAD_REQUEST", "The report needs a \"message\" text");
    storage_.addReport(notebook, nowSeconds(), req.body);
    reply(res, 200, R"({"ok":true})");
}

void ApiHandler::handleHealth(const httplib::Request& req, httplib::Response& res)
{
    if ((req.method == "GET" || req.method == "HEAD") == false)
        return wrongMethod(res, "GET");
    // A probe without a notebook learns whether the database answers; a client naming its
    // notebook learns whether its key is right.
    if (req.has_header("X-DB-Name")) {
        if (authorise(req, res).empty())
            return;
    } else {
        storage_.ping();
    }
    reply(res, 200, R"({"status":"ok"})");
}
