/*
 * Answers the HTTP requests of a notebook sync test server from a page store, and lets tests
 * inject faults into those answers. A single handler serves the routed methods and hands admin
 * paths straight to the test controls. Other requests are logged, then matched against the fault
 * table, and only then answered by the fault or by the real API, so admin calls are neither logged
 * nor matched against faults. Requests run on many worker threads at once; two mutexes and an
 * atomic flag guard the state shared here.
 */
#include "sync_server.h"

#include "sync_protocol.h"

#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

using Json = nlohmann::ordered_json;

namespace {

// "application/json" exactly would make the HTTP library gzip every answer for clients that
// accept it; with the charset parameter answers go out as stored, which keeps exports cheap.
constexpr const char* kJsonType = "application/json; charset=utf-8";
constexpr const char* kGarbage = "<html><body>502 Bad Gateway: upstream sent nonsense</body></html>";
constexpr const char* kApiPrefix = "/api/";
constexpr const char* kAdminPrefix = "/__admin/";
constexpr const char* kDaysPrefix = "/api/days/";
// Enough workers that slow (delayed or trickled) answers and idle keep-alive connections
// never hold up other requests, the admin calls above all.
constexpr size_t kWorkerThreads = 128;

// Searching backwards from position 0 can match at the very start only, so the rest of the text is
// not scanned.
bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

std::string dump(const Json& json)
{
    // An indent of -1 gives compact output on one line. Invalid UTF-8 is replaced instead of
    // making dump() throw, which matters for keys and messages built from request data.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void reply(httplib::Response& res, int status, const std::string& body, const char* type = kJsonType)
{
    res.status = status;
    res.set_content(body, type);
}

void fail(httplib::Response& res, int status, const std::string& code, const std::string& message)
{
    reply(res, status, sync_protocol::errorBody(code, message));
}

void ok(httplib::Response& res)
{
    reply(res, 200, R"({"ok":true})");
}

// The page served for a day that has nothing stored. Tags are computed from this text too, so the
// same key must give the same bytes each time; the ordered JSON type keeps the fields as written
// here.
std::string emptyPage(const std::string& key)
{
    return dump(Json{
        {"date", key},
        {"notes", ""},
        {"notesCategory", "private"},
        {"timelineEntries", Json::array()},
        {"todos", Json::array()},
        {"updatedAt", "1970-01-01T00:00:00.000Z"},
        {"holidayName", nullptr},
    });
}

std::string errorCodeFor(int status)
{
    switch (status) {
    case 400: return "BAD_REQUEST";
    case 401: return "UNAUTHORIZED";
    case 403: return "FORBIDDEN";
    case 404: return "NOT_FOUND";
    case 426: return "UPDATE_REQUIRED";
    case 429: return "TOO_MANY_REQUESTS";
    case 503: return "UNAVAILABLE";
    // For example, 502 gives INTERNAL_ERROR, while 409, or a 200 with no body of its own, gives
    // INJECTED_FAULT.
    default: return status >= 500 ? "INTERNAL_ERROR" : "INJECTED_FAULT";
    }
}

// Accepts a number only if it fills the whole text: "2024" and "-5" pass, while "", " 2024", "+5",
// "2024x" and values too large for long long give no result.
std::optional<long long> parseInteger(const std::string& text)
{
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// Headers the HTTP library adds to a request for its own bookkeeping; they were not sent.
bool isPseudoHeader(const std::string& name)
{
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

int portOf(const sockaddr_storage& address)
{
    // Ports are stored in network byte order: the bytes 0x1F 0x90 mean 8080 after ntohs. Address
    // families other than IPv4 give -1, which is no valid port number.
    return address.ss_family == AF_INET ? ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port) : -1;
}

// Shuts the request's TCP connection down so that the client sees it end without any answer.
// The library hands handlers no socket, so the connection is found among the process's open
// sockets by its two port numbers; the library still owns and later closes the descriptor.
bool shutDownConnection(const httplib::Request& req)
{
    // On Linux this directory has one entry per open descriptor, named by its number. The entries
    // "." and ".." turn into 0 in atoi and are skipped along with the standard streams.
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return false;
    bool found = false;
    while (dirent* entry = readdir(dir)) {
        const int fd = std::atoi(entry->d_name);
        struct stat st {};
        if (fd <= 2 || fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode))
            continue;
        sockaddr_storage peer {}, local {};
        socklen_t peerLength = sizeof peer, localLength = sizeof local;
        // A listening socket has no peer, so getpeername fails on it and the server's own listener
        // is passed over.
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0
            || getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0)
            continue;
        // Connections to this server share the local port, so it takes the peer's port as well to
        // tell them apart.
        if (portOf(peer) == req.remote_port && portOf(local) == req.local_port) {
            // A close() here would free the number for reuse by a new connection while the library
            // still holds it.
            shutdown(fd, SHUT_RDWR);
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

// Replaces the prepared body of `res` by one sent a byte at a time with `pauseMs` between bytes.
void trickle(httplib::Response& res, int pauseMs)
{
    if (res.body.empty())
        return;
    // The provider runs after the handler has returned, so the body needs an owner that lives as
    // long as the callback. A shared pointer also keeps the lambda copyable, as std::function
    // requires.
    auto body = std::make_shared<std::string>(std::move(res.body));
    res.body.clear();
    const std::string type = res.get_header_value("Content-Type");
    // Response headers are a multimap, and setting the provider adds its own Content-Type; without
    // the erase there would be two.
    res.headers.erase("Content-Type");
    res.set_content_provider(
        body->size(), type,
        [body, pauseMs](size_t offset, size_t, httplib::DataSink& sink) {
            // The first byte goes out at once, so n bytes take n - 1 pauses: the 11 bytes of
            // {"ok":true} with a pause of 100 ms need about one second.
            if (offset > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            return sink.is_writable() && sink.write(body->data() + offset, 1);
        });
}

}  // namespace

// Only a reference to the store is kept, so the store must outlive this object.
SyncServer::SyncServer(PageStore& store, std::string apiKey)
    : store_(store)
    , apiKey_(std::move(apiKey))
{
}

// Call this before the server starts listening, because the task queue factory is used at that
// point. The handler captures this object, which must therefore live as long as `http` serves
// requests.
void SyncServer::install(httplib::Server& http)
{
    http.new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
    const auto handler = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
    const std::string any = ".*";
    http.Get(any, handler);
    http.Post(any, handler);
    http.Put(any, handler);
    http.Delete(any, handler);
    http.Patch(any, handler);
    http.Options(any, handler);
}

void SyncServer::handle(const httplib::Request& req, httplib::Response& res)
{
    // HEAD is answered like GET (the library drops the body).
    const std::string method = req.method == "HEAD" ? std::string("GET") : req.method;
    try {
        if (startsWith(req.path, kAdminPrefix)) {
            handleAdmin(req, res, method);
            return;
        }
        // Logging comes before the fault and the answer, so a request whose connection is then
        // delayed or closed is still on record. The entry keeps the method as sent, HEAD included.
        RequestLog::Entry entry{req.method, req.path, {}, {}, req.body};
        // The query is copied undecoded from the raw target: "/api/holidays?year=2024" gives
        // "year=2024".
        if (const auto mark = req.target.find('?'); mark != std::string::npos)
            entry.query = req.target.substr(mark + 1);
        for (const auto& [name, value] : req.headers)
            if (!isPseudoHeader(name))
                entry.headers.emplace_back(name, value);
        log_.add(entry);

        // Faults are matched against the method as sent, so a HEAD request is looked up as HEAD
        // although it is answered like GET.
        const std::optional<Fault> fault = faults_.take(req.method, req.path);
        // The wait comes before any effect of the request: a delayed PUT is not stored until the
        // delay is over.
        if (fault && fault->delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(fault->delayMs));
        // Closing wins over a prepared answer, and the API is not reached, so a closed PUT stores
        // nothing.
        if (fault && fault->close) {
            if (shutDownConnection(req))
                return;
            fail(res, 500, "INTERNAL_ERROR", "could not close the connection");
            return;
        }
        // A fault without an answer of its own, such as a mere delay, lets the request through to
        // the real API.
        if (fault && fault->answers())
            answerWithFault(*fault, res);
        else
            handleApi(req, res, method);
        // This must come last, since it takes over the body that the fault or the API has just put
        // into the response.
        if (fault && fault->trickleMs > 0)
            trickle(res, fault->trickleMs);
    } catch (const std::exception& e) {
        fail(res, 500, "INTERNAL_ERROR", e.what());
    }
}

// Garbage is checked first, then a given body, then a standard error object. A fault with only
// status 503 yields the code UNAVAILABLE and the message "Injected fault (HTTP 503)"; without a
// status the answer is a 200.
void SyncServer::answerWithFault(const Fault& fault, httplib::Response& res)
{
    const int status = fault.status.value_or(200);
    if (fault.garbage) {
        reply(res, status, fault.body.value_or(kGarbage), fault.contentType.value_or("text/html").c_str());
    } else if (fault.body) {
        // A body that is JSON goes out as JSON unless the fault names another type.
        const bool isJson = !Json::parse(*fault.body, nullptr, false).is_discarded();
        const std::string type = fault.contentType.value_or(isJson ? kJsonType : "text/plain; charset=utf-8");
        reply(res, status, *fault.body, type.c_str());
    } else {
        const std::string code = errorCodeFor(status);
        const std::string body = dump(Json{{"error", code}, {"message", "Injected fault (HTTP " + std::to_string(status) + ")"}});
        reply(res, status, body, fault.contentType.value_or(kJsonType).c_str());
    }
}

bool SyncServer::keyAccepted(const httplib::Request& req) const
{
    // An empty configured key switches the check off.
    return apiKey_.empty()
        || (req.has_header("X-API-Key") && sync_protocol::sameSecret(req.get_header_value("X-API-Key"), apiKey_));
}

// The order of checks decides which error a client sees. Holidays are answered before the key is
// looked at, and a wrong key is reported before an unknown path, so /api/nothing without a valid
// key gives 401, not 404.
void SyncServer::handleApi(const httplib::Request& req, httplib::Response& res, const std::string& method)
{
    const std::string& path = req.path;
    if (path == "/api/holidays") {
        if (method != "GET")
            return fail(res, 405, "METHOD_NOT_ALLOWED", "Use GET");
        const auto year = parseInteger(req.get_param_value("year"));
        if (!year)
            return fail(res, 400, "BAD_REQUEST", "Query parameter year must be an integer");
        {
            std::lock_guard lock(holidaysMutex_);
            const auto it = holidays_.find(*year);
            // The stored text is already a serialized JSON object, so it can be spliced in as it
            // is. The reply is built under the lock because it reads the map entry.
            if (it != holidays_.end()) return reply(res, 200, "{\"holidays\":" + it->second + "}");
        }
        // Without an answer set through the admin endpoint: the built-in holiday law.
        const bool inRange = *year >= std::numeric_limits<int>::min() && *year <= std::numeric_limits<int>::max();
        // A year that fits long long but not int, such as 3000000000, gets an empty holiday list
        // with status 200; the cast runs only for years in range.
        return reply(res, 200, inRange ? sync_protocol::holidaysAnswer(int(*year)) : std::string(R"({"holidays":{}})"));
    }
    if (!startsWith(path, kApiPrefix))
        return fail(res, 404, "NOT_FOUND", "No such endpoint: " + path);
    if (!keyAccepted(req))
        return fail(res, 401, "UNAUTHORIZED", "Invalid API key");

    if (path == "/api/health") {
        if (method != "GET")
            return fail(res, 405, "METHOD_NOT_ALLOWED", "Use GET");
        return reply(res, 200, R"({"status":"ok"})");
    }
    if (path == "/api/bug-report") {
        if (method != "POST")
            return fail(res, 405, "METHOD_NOT_ALLOWED", "Use POST");
        // Text that fails to parse gives a discarded value, which is not an object either, so one
        // test covers both cases.
        if (const Json report = Json::parse(req.body, nullptr, false); !report.is_object())
            return fail(res, 400, "BAD_REQUEST", "The report must be a JSON object");
        return ok(res);  // the report itself stays in the request log
    }

    const bool isDay = startsWith(path, kDaysPrefix);
    if (!isDay && path != "/api/export")
        return fail(res, 404, "NOT_FOUND", "No such endpoint: " + path);
    const std::string db = req.get_header_value("X-DB-Name");
    if (db.empty())
        return fail(res, 400, "MISSING_DB_NAME", "The X-DB-Name header is required");

    if (isDay) {
        const std::string key = path.substr(std::char_traits<char>::length(kDaysPrefix));
        // The key must be a single path segment: /api/days/2024-05-01 passes, /api/days/a/b is a
        // 404. Its date format is not checked here.
        if (key.empty() || key.find('/') != std::string::npos)
            return fail(res, 404, "NOT_FOUND", "No such endpoint: " + path);
        return handleDay(req, res, method, db, key);
    }
    if (method != "GET")
        return fail(res, 405, "METHOD_NOT_ALLOWED", "Use GET");
    reply(res, 200, sync_protocol::exportAnswer([&](const std::function<void(std::string_view)>& add) {
        store_.forEach(db, [&](std::string_view, std::string_view page) { add(page); });
    }));
}

void SyncServer::handleDay(const httplib::Request& req, httplib::Response& res, const std::string& method,
                           const std::string& db, const std::string& key)
{
    // Read once, so that an admin call switching tags midway cannot make one request check by one
    // setting and answer by another.
    const bool tags = tagsEnabled_.load();
    if (method == "GET") {
        const std::optional<std::string> page = store_.get(db, key);
        const std::string body = page ? *page : emptyPage(key);
        if (tags)
            res.set_header("ETag", sync_protocol::pageTag(body));
        return reply(res, 200, body);
    }
    if (method == "PUT") {
        // Parsed for validation only. The body is stored and echoed as received, so its spacing
        // and field order, and thus its tag, stay those the client sent.
        const Json page = Json::parse(req.body, nullptr, false);
        if (page.is_discarded() || !page.is_object())
            return fail(res, 400, "BAD_REQUEST", "The body must be a day page JSON object");
        const auto date = page.find("date");
        if (date == page.end() || !date->is_string() || date->get<std::string>() != key)
            return fail(res, 400, "BAD_REQUEST", "The page's \"date\" must equal the day key of the path");
        // The check of If-Match and the write are one step.
        std::lock_guard lock(writeMutex_);
        if (tags && req.has_header("If-Match")) {
            const std::optional<std::string> stored = store_.get(db, key);
            // A day without a page has the tag of its empty page, so a client can make a
            // conditional first write. If two clients read that tag and both send it with a PUT,
            // the first succeeds and changes the tag, and the second gets 412.
            const std::string current = stored ? *stored : emptyPage(key);
            const std::string tag = sync_protocol::pageTag(current);
            if (!sync_protocol::tagMatches(req.get_header_value("If-Match"), tag)) {
                res.set_header("ETag", tag);
                // The body is the current page instead of an error object, so with the new tag the
                // client can resolve the conflict without another GET.
                return reply(res, 412, current);
            }
        }
        store_.put(db, key, req.body);
        if (tags)
            res.set_header("ETag", sync_protocol::pageTag(req.body));
        return reply(res, 200, req.body);
    }
    if (method == "DELETE") {
        // No check for an existing page comes first. A later GET of the day answers with the empty
        // page again.
        store_.remove(db, key);
        res.status = 204;
        return;
    }
    fail(res, 405, "METHOD_NOT_ALLOWED", "Use GET, PUT or DELETE");
}

void SyncServer::handleAdmin(const httplib::Request& req, httplib::Response& res, const std::string& method)
{
    const std::string& path = req.path;
    if (path == "/__admin/faults" && method == "POST") {
        try {
            faults_.add(Fault::fromJson(req.body));
        } catch (const std::invalid_argument& e) {
            // Only a rejected fault description becomes a 400 here; other exceptions travel up to
            // handle() and become a 500.
            return fail(res, 400, "BAD_FAULT", e.what());
        }
        return ok(res);
    }
    if (path == "/__admin/faults" && method == "DELETE") {
        faults_.clear();
        return ok(res);
    }
    if (path == "/__admin/tags" && method == "POST") {
        const Json body = Json::parse(req.body, nullptr, false);
        // The order matters: reading a missing key from a const JSON object with [] is undefined,
        // so contains() has to come first.
        if (body.is_discarded() || !body.is_object() || !body.contains("enabled") || !body["enabled"].is_boolean())
            return fail(res, 400, "BAD_REQUEST", R"(Expected {"enabled": true or false})");
        tagsEnabled_ = body["enabled"].get<bool>();
        return ok(res);
    }
    // Returns the state to that of a fresh start, apart from the API key. The parts are cleared
    // one after another, so a test that needs a defined start should have no other requests
    // running.
    if (path == "/__admin/reset" && method == "POST") {
        tagsEnabled_ = true;
        faults_.clear();
        store_.clear();
        log_.clear();
        std::lock_guard lock(holidaysMutex_);
        holidays_.clear();
        return ok(res);
    }
    if (path == "/__admin/log" && method == "GET")
        return reply(res, 200, log_.toJson());
    if (path == "/__admin/log" && method == "DELETE") {
        log_.clear();
        return ok(res);
    }
    if (path == "/__admin/pages" && (method == "GET" || method == "POST")) {
        const std::string db = req.get_param_value("db");
        if (db.empty())
            return fail(res, 400, "MISSING_DB_NAME", "Query parameter db is required");
        if (method == "GET") {
            std::string body = "{";
            store_.forEach(db, [&](std::string_view key, std::string_view page) {
                // A length above 1 means that a page already follows the opening brace, so a comma
                // is due.
                if (body.size() > 1)
                    body += ',';
                // The key goes through dump() to be quoted and escaped, while the page is appended
                // exactly as stored.
                body += dump(Json(std::string(key)));
                body += ':';
                body.append(page);
            });
            body += '}';
            return reply(res, 200, body);
        }
        const Json list = Json::parse(req.body, nullptr, false);
        if (list.is_discarded() || !list.is_array())
            return fail(res, 400, "BAD_REQUEST", "The body must be a JSON list of day pages");
        // Pages are collected first and stored after the loop, so one bad entry rejects the list
        // with the store unchanged.
        std::vector<std::pair<std::string, std::string>> pages;
        pages.reserve(list.size());
        for (const Json& page : list) {
            const auto date = page.is_object() ? page.find("date") : page.end();
            if (!page.is_object() || date == page.end() || !date->is_string() || date->get<std::string>().empty())
                return fail(res, 400, "BAD_REQUEST", "Every page must be an object with a text \"date\"");
            // Unlike a PUT, this stores the page reserialized without extra spaces: { "date":
            // "2024-05-01" } becomes {"date":"2024-05-01"}. Tags of such pages follow the compact
            // text.
            pages.emplace_back(date->get<std::string>(), page.dump());
        }
        store_.putMany(db, pages);
        return ok(res);
    }
    if (path == "/__admin/holidays" && method == "POST") {
        const Json body = Json::parse(req.body, nullptr, false);
        const bool valid = !body.is_discarded() && body.is_object() && body.contains("year")
            && body["year"].is_number_integer() && body.contains("holidays") && body["holidays"].is_object();
        if (!valid)
            return fail(res, 400, "BAD_REQUEST", R"(Expected {"year": integer, "holidays": {key: name, ...}})");
        std::lock_guard lock(holidaysMutex_);
        // Posting the same year again replaces its earlier answer. The value is kept as text,
        // ready for handleApi() to insert.
        holidays_[body["year"].get<long long>()] = body["holidays"].dump();
        return ok(res);
    }
    // Branches test path and method together, so a known path with an unsupported method also ends
    // here, as 404 instead of 405.
    fail(res, 404, "NOT_FOUND", "No such admin endpoint: " + method + " " + path);
}
