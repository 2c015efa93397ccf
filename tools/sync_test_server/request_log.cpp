#include "request_log.h"

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

void RequestLog::add(const Entry& entry)
{
    Json headers = Json::object();
    for (const auto& [name, value] : entry.headers) {
        // A header sent more than once is shown as one comma-separated value.
        auto it = headers.find(name);
        if (it == headers.end())
            headers[name] = value;
        else
            *it = it->get<std::string>() + ", " + value;
    }
    std::lock_guard lock(mutex_);
    const Json json = {
        {"seq", nextSeq_++},
        {"method", entry.method},
        {"path", entry.path},
        {"query", entry.query},
        {"headers", std::move(headers)},
        {"body", entry.body},
    };
    // Bytes that are not UTF-8 are shown as U+FFFD rather than failing the request.
    entries_.push_back(json.dump(-1, ' ', false, Json::error_handler_t::replace));
    if (entries_.size() > kMaxEntries)
        entries_.pop_front();
}

void RequestLog::clear()
{
    std::lock_guard lock(mutex_);
    entries_.clear();
    nextSeq_ = 1;
}

std::string RequestLog::toJson()
{
    std::lock_guard lock(mutex_);
    std::string out = "[";
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (i)
            out += ',';
        out += entries_[i];
    }
    out += ']';
    return out;
}
