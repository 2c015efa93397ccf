#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

// Every request to the served API, in arrival order, for tests to inspect. Thread-safe.
class RequestLog {
public:
    struct Entry {
        std::string method;
        std::string path;
        std::string query;  // the raw query text after "?", or ""
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
    };

    void add(const Entry& entry);
    void clear();
    // A JSON list of {"seq","method","path","query","headers","body"} objects; seq counts
    // from 1 since the last clear.
    std::string toJson();

private:
    std::mutex mutex_;
    std::vector<std::string> entries_;  // each entry's JSON text, made on arrival
};
