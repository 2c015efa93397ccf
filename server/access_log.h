#pragma once

#include <cstdio>
#include <mutex>
#include <string>

namespace httplib {
struct Request;
struct Response;
}

// One line per answered request: time (UTC), client address, method, path, status, body bytes
// actually sent, duration, notebook name, and "complete" or "incomplete" (the client did not
// get the whole answer). Never a key, a header value other than the notebook name, a query or
// a body.
class AccessLog {
public:
    // "-": standard error; "off": nothing; otherwise appended to that file, which is made
    // readable by its owner only. Throws std::runtime_error naming the file and the setting.
    explicit AccessLog(const std::string& target);
    ~AccessLog();

    // Opens the file again by its name (after log rotation moved the old one away); on
    // failure the old file stays in use and the reason is given.
    std::string reopen();

    void request(const httplib::Request& req, const httplib::Response& res, double milliseconds, size_t bytesSent,
                 bool complete);
    void refusal(int status, const std::string& remote);

private:
    void write(const std::string& line);

    static std::FILE* open(const std::string& file);

    const std::string target_;
    std::mutex mutex_;
    std::FILE* out_ = nullptr;
    bool owned_ = false;
};
