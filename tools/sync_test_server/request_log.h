#pragma once

#include <cstddef>
#include <deque>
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

    // Only the newest entries are kept, so that a long benchmark cannot exhaust memory.
    static constexpr size_t kMaxEntries = 100000;

private:
    std::mutex mutex_;
    std::deque<std::string> entries_;  // each entry's JSON text, made on arrival
    size_t nextSeq_ = 1;
};
