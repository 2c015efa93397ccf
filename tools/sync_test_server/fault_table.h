#pragma once

#include <list>
#include <mutex>
#include <optional>
#include <string>

// One injected misbehaviour. A fault matches a request by method and path and is applied
// before the request is handled normally.
struct Fault {
    std::string method = "*";  // upper case, or "*" for every method
    std::string path = "*";    // exact path, or a prefix followed by "*"
    std::optional<int> status;
    std::optional<std::string> body;
    std::optional<std::string> contentType;
    int delayMs = 0;    // wait this long before answering
    int trickleMs = 0;  // send the body one byte at a time with this pause between bytes
    bool garbage = false;  // answer 200 with a body that is not JSON
    bool close = false;    // close the connection without an answer
    std::optional<int> times;  // number of requests it applies to; none = until cleared

    // True when the fault supplies the answer itself; otherwise the request is handled
    // normally (after the delay, and trickled when asked).
    bool answers() const { return status || body || garbage; }
    bool matches(const std::string& requestMethod, const std::string& requestPath) const;

    // Reads a fault from its JSON text. Throws std::invalid_argument naming the problem
    // (malformed JSON, an unknown member, a value of the wrong type or out of range).
    static Fault fromJson(const std::string& text);
};

// The active faults in the order they were added. Thread-safe.
class FaultTable {
public:
    void add(Fault fault);
    void clear();
    // The first fault matching the request, counted as used once (a fault whose uses are
    // spent is removed).
    std::optional<Fault> take(const std::string& method, const std::string& path);

private:
    std::mutex mutex_;
    std::list<Fault> faults_;
};
