/*
 * Keeps a fixed number of connections sending day requests with random keys to a port on this
 * machine, and counts the answers by status. start() gives each connection its own thread in
 * run(), which connects from its own loopback address, passes one request at a time to exchange(),
 * and reconnects after a close or a failure. The threads share the counters and the stop flag. A
 * caller starts the flood, may wait until each connection has had an answer, and calls stop()
 * before reading final counts.
 */
#include "wrong_key_flood.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>

namespace {

constexpr uint32_t kFirstAddress = 0x7F000002;  // 127.0.0.2

std::string addressText(uint32_t address)
{
    in_addr a{htonl(address)};
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

// A key of the right shape (43 characters of URL-safe Base64) that no notebook has.
std::string randomKey(std::mt19937_64& random)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string key;
    for (int i = 0; i < 43; ++i)
        key += alphabet[random() % 64];
    return key;
}

// Waits for `events` on `fd` in short steps so that a stop is noticed; false on time-out
// (10 s) or stop.
bool waitFor(int fd, short events, const std::atomic<bool>& stop)
{
    // Fifty steps of 200 ms make the 10 s limit, and a stop is noticed within about one step.
    for (int step = 0; step < 50 && !stop; ++step) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, 200);
        // poll() also returns a positive number for an error or hang-up, which the send or receive
        // that follows then reports.
        if (n > 0)
            return true;
        if (n < 0)
            return false;
    }
    return false;
}

}  // namespace

WrongKeyFlood::WrongKeyFlood(int port, std::vector<std::string> notebooks, int connections)
    : port_(port)
    , notebooks_(std::move(notebooks))
    , connections_(connections)
{
}

WrongKeyFlood::~WrongKeyFlood()
{
    // The threads use this object, so they must be joined before its members go. A second call
    // after an explicit stop() finds no threads left.
    stop();
}

void WrongKeyFlood::start()
{
    for (int i = 0; i < connections_; ++i)
        threads_.emplace_back([this, i] { run(i); });
}

bool WrongKeyFlood::waitUntilAnswered(int seconds) const
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // The counter goes up once per connection, not per answer, so reaching connections_ means that
    // none is still waiting for its first. On time-out the threads keep running.
    while (answeredOnce_ < connections_ && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return answeredOnce_ >= connections_;
}

void WrongKeyFlood::stop()
{
    // The flag is set before the first join, so all threads wind down together.
    stop_ = true;
    for (auto& t : threads_)
        t.join();
    threads_.clear();
}

WrongKeyFlood::Counts WrongKeyFlood::counts() const
{
    // Each counter is read separately, so figures taken while threads run may belong to slightly
    // different moments.
    return {unauthorized_, limited_, other_, opened_, failures_};
}

std::string WrongKeyFlood::lastAddress() const
{
    // The first connection uses the first address itself, hence the minus one: 200 connections end
    // at 127.0.0.201.
    return addressText(kFirstAddress + uint32_t(connections_ - 1));
}

void WrongKeyFlood::run(int index)
{
    // A fixed seed per index gives each thread its own sequence of keys and notebooks, repeated on
    // the next run.
    std::mt19937_64 random(uint64_t(index) * 104729 + 3);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    // The source port stays zero, so the system picks a free one at each bind.
    source.sin_addr.s_addr = htonl(kFirstAddress + uint32_t(index));
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(uint16_t(port_));
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool answered = false;
    int fd = -1;
    while (!stop_) {
        if (fd < 0) {
            fd = ::socket(AF_INET, SOCK_STREAM, 0);
            const int yes = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            if (::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0
                || ::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
                ::close(fd);
                fd = -1;
                ++failures_;
                // Without the pause, a refused connection would be retried in a tight loop.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                continue;
            }
            ++opened_;
        }
        const std::string& notebook = notebooks_[random() % notebooks_.size()];
        const std::string request = "GET /api/days/2031-01-01 HTTP/1.1\r\nHost: 127.0.0.1\r\nX-DB-Name: " + notebook
            + "\r\nX-API-Key: " + randomKey(random) + "\r\nX-App-Version: 3.0.1\r\n\r\n";
        bool closed = false;
        const int status = exchange(fd, request, closed);
        // Status 0 means that no usable answer came. It counts as a failure only while the flood
        // runs, since exchange() also returns 0 when it is interrupted by a stop.
        if (status == 401)
            ++unauthorized_;
        else if (status == 429)
            ++limited_;
        else if (status != 0)
            ++other_;
        else if (!stop_)
            ++failures_;
        // Any status will do, 429 included, and later connections opened by the same thread are
        // not counted again.
        if (status != 0 && !answered) {
            answered = true;
            ++answeredOnce_;
        }
        // After a failed exchange, part of an answer may still be on its way and would be taken
        // for the next one, so the socket is not reused.
        if (status == 0 || closed) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd >= 0)
        ::close(fd);
}

int WrongKeyFlood::exchange(int fd, const std::string& request, bool& closed)
{
    for (size_t done = 0; done < request.size();) {
        if (!waitFor(fd, POLLOUT, stop_))
            return 0;
        // send() may accept only part of the request, so the loop continues from there.
        // MSG_NOSIGNAL turns a connection closed by the server into an error instead of a SIGPIPE
        // that would end the process.
        const ssize_t n = ::send(fd, request.data() + done, request.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return 0;
        done += size_t(n);
    }
    // The answer: its head, then as many body bytes as its Content-Length says.
    std::string in;
    size_t headEnd = std::string::npos, bodyBytes = 0;
    char buffer[4096];
    // The 4 is the blank line's own length: with the head ending at 120 and a body of 30 bytes,
    // reading goes on to 154.
    while (headEnd == std::string::npos || in.size() < headEnd + 4 + bodyBytes) {
        if (!waitFor(fd, POLLIN, stop_))
            return 0;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return 0;
        in.append(buffer, size_t(n));
        // The whole text is searched after each read, so a blank line split between two reads is
        // still found.
        if (headEnd == std::string::npos && (headEnd = in.find("\r\n\r\n")) != std::string::npos) {
            // A missing header gives npos, which is not below headEnd, so the body length is 0.
            // The same test ignores a match inside the body.
            const size_t length = in.find("Content-Length: ");
            bodyBytes = length < headEnd ? size_t(std::atoll(in.c_str() + length + 16)) : 0;
        }
    }
    closed = in.find("Connection: close") < headEnd;
    // The status number starts after the nine characters of the prefix. An answer that begins
    // differently returns 0, and run() then drops the connection.
    return in.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(in.c_str() + 9) : 0;
}
