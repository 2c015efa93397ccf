#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

// Connections that send nothing but wrong keys, as fast as the server answers, each from an
// address of its own on the loopback network (127.0.0.2, 127.0.0.3, ...), as many attackers
// would: the names are real notebooks, the keys random. Each connection is kept alive and
// opened again whenever the server closes it; an answer's Retry-After is ignored.
class WrongKeyFlood {
public:
    struct Counts {
        long long unauthorized = 0;  // 401: the key was checked and refused
        long long limited = 0;       // 429: the address's wrong keys were limited
        long long other = 0;         // any other status
        long long connections = 0;   // connections opened
        long long failures = 0;      // connections refused or broken before an answer
    };

    WrongKeyFlood(int port, std::vector<std::string> notebooks, int connections);
    ~WrongKeyFlood();
    WrongKeyFlood(const WrongKeyFlood&) = delete;
    WrongKeyFlood& operator=(const WrongKeyFlood&) = delete;

    void start();
    // Waits up to `seconds` until every connection had an answer; false when some had none.
    bool waitUntilAnswered(int seconds) const;
    void stop();
    Counts counts() const;
    // The last source address used, for the report ("127.0.0.201").
    std::string lastAddress() const;

private:
    void run(int index);
    // One request on `fd`: the status of its answer, or 0 when the connection failed; sets
    // `closed` when the server ends the connection after it.
    int exchange(int fd, const std::string& request, bool& closed);

    const int port_;
    const std::vector<std::string> notebooks_;
    const int connections_;
    std::atomic<bool> stop_{false};
    std::atomic<long long> unauthorized_{0}, limited_{0}, other_{0}, opened_{0}, failures_{0};
    std::atomic<int> answeredOnce_{0};
    std::vector<std::thread> threads_;
};
