/*
 * Reads injected faults from JSON and hands them out to matching requests. `Fault::fromJson`
 * checks each member with a small typed reader and throws on the first problem, so a half-read
 * fault never reaches the table. `FaultTable` keeps the faults in the order they were added,
 * behind one mutex that each of its methods holds; `take` asks `matches` of one after another and
 * returns a copy of the first that fits.
 */
#include "fault_table.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <stdexcept>

using Json = nlohmann::json;

namespace {

constexpr int kMaxPauseMs = 10 * 60 * 1000;

std::string text(const Json& value, const char* name)
{
    if (!value.is_string())
        throw std::invalid_argument(std::string("fault member \"") + name + "\" must be a string");
    return value.get<std::string>();
}

int integer(const Json& value, const char* name, int low, int high)
{
    // The type is tested first, so `get` runs only on integers; 5.0 is refused. The range is
    // checked before narrowing to `int`, so 5000000000 is rejected instead of wrapping.
    if (!value.is_number_integer() || value.get<long long>() < low || value.get<long long>() > high)
        throw std::invalid_argument(std::string("fault member \"") + name + "\" must be an integer from "
                                    + std::to_string(low) + " to " + std::to_string(high));
    return int(value.get<long long>());
}

bool boolean(const Json& value, const char* name)
{
    if (!value.is_boolean())
        throw std::invalid_argument(std::string("fault member \"") + name + "\" must be true or false");
    return value.get<bool>();
}

}  // namespace

bool Fault::matches(const std::string& requestMethod, const std::string& requestPath) const
{
    if (method != "*" && method != requestMethod)
        return false;
    if (!path.empty() && path.back() == '*')
        return requestPath.compare(0, path.size() - 1, path, 0, path.size() - 1) == 0;
    return path == requestPath;
}

Fault Fault::fromJson(const std::string& source)
{
    // With exceptions turned off, malformed text gives a discarded value, which the next check
    // turns into the same kind of error as the others.
    const Json json = Json::parse(source, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        throw std::invalid_argument("a fault must be a JSON object");
    // Members left out keep their defaults, so `{}` gives a fault that matches every request and
    // changes nothing.
    Fault fault;
    for (const auto& [name, value] : json.items()) {
        if (name == "method") {
            fault.method = text(value, "method");
            // The comparison in `matches` is case-sensitive, so "get" is stored as "GET". The
            // `unsigned char` parameter matters: `toupper` is undefined for negative values.
            std::transform(fault.method.begin(), fault.method.end(), fault.method.begin(),
                           [](unsigned char c) { return char(std::toupper(c)); });
        } else if (name == "path") {
            fault.path = text(value, "path");
        } else if (name == "status") {
            fault.status = integer(value, "status", 100, 599);
        } else if (name == "body") {
            fault.body = text(value, "body");
        } else if (name == "contentType") {
            fault.contentType = text(value, "contentType");
        } else if (name == "delayMs") {
            fault.delayMs = integer(value, "delayMs", 0, kMaxPauseMs);
        } else if (name == "trickleMs") {
            fault.trickleMs = integer(value, "trickleMs", 0, kMaxPauseMs);
        } else if (name == "garbage") {
            fault.garbage = boolean(value, "garbage");
        } else if (name == "close") {
            fault.close = boolean(value, "close");
        } else if (name == "times") {
            // Null means no limit, the same as leaving the member out; 0 is refused.
            if (!value.is_null())
                fault.times = integer(value, "times", 1, 1 << 30);
        } else {
            // Refusing unknown names makes a misspelling such as "delayMS" fail loudly instead of
            // having no effect.
            throw std::invalid_argument("unknown fault member \"" + name + "\"");
        }
    }
    if (fault.method.empty() || fault.path.empty())
        throw std::invalid_argument("fault method and path must not be empty");
    return fault;
}

void FaultTable::add(Fault fault)
{
    std::lock_guard lock(mutex_);
    // Added at the end, so an older fault that matches the same request goes first until it is
    // spent or cleared.
    faults_.push_back(std::move(fault));
}

void FaultTable::clear()
{
    std::lock_guard lock(mutex_);
    faults_.clear();
}

std::optional<Fault> FaultTable::take(const std::string& method, const std::string& path)
{
    std::lock_guard lock(mutex_);
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (!it->matches(method, path))
            continue;
        // Copied before the count changes and before a possible erase, so the caller can use it
        // after the lock is released.
        Fault used = *it;
        // With `times` at 2, the first request leaves 1 and the second reaches 0 and removes the
        // fault. Without `times` nothing is counted and the fault stays until `clear`.
        if (it->times && --*it->times == 0)
            faults_.erase(it);
        return used;
    }
    return std::nullopt;
}
