#pragma once

#include <httplib.h>

#include <chrono>
#include <functional>
#include <string>

typedef struct ssl_st SSL;

// One connection's byte stream for the HTTP library, on a non-blocking socket (optionally
// through TLS), that enforces the limits of one request at a time: header size, body size
// and a deadline for reading the whole request. When a limit is hit it sends the error answer
// itself, and from then on every read and write fails so that the library gives up.
class LimitedStream : public httplib::Stream {
public:
    using Clock = std::chrono::steady_clock;
    struct Limits {
        size_t headerBytes;
        size_t bodyBytes;
        std::chrono::milliseconds requestTimeout;
        std::chrono::milliseconds writeStall;  // an answer is given up when the client takes no byte for this long
    };

    LimitedStream(int fd, SSL* ssl, Limits limits);

    // Runs the TLS handshake within the request time limit; true without TLS.
    bool handshake();
    // Waits up to `idle` for the first byte of a next request; false on time-out, end of the
    // connection, or when `stop()` says so (checked every 100 ms).
    bool waitForRequest(std::chrono::milliseconds idle, const std::function<bool()>& stop);
    // Starts the limits of a new request.
    void startRequest();
    bool failed() const { return failed_; }
    // Sends `status` with a JSON error body and "Connection: close"; later reads and writes fail.
    void refuse(int status);
    int refusedStatus() const { return refusedStatus_; }
    // Bytes of the current request's answer sent after its status line and headers.
    size_t answerBytesSent() const { return sent_ - answerStart_; }

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return fd_; }

private:
    enum class Wait { ready, timeout, closed };
    Wait waitFor(short events, Clock::time_point until) const;
    bool fill();
    bool account(const char* data, size_t size);
    // Sends everything, waiting for the client as long as it keeps taking bytes: fails when
    // it takes none for `stall`.
    ssize_t rawWrite(const char* ptr, size_t size, std::chrono::milliseconds stall);

    const int fd_;
    SSL* const ssl_;
    const Limits limits_;
    char buffer_[4096];
    size_t begin_ = 0, end_ = 0;
    Clock::time_point deadline_;
    bool inHeaders_ = true;
    std::string headers_;
    size_t bodyBytes_ = 0;
    bool failed_ = false;
    int refusedStatus_ = 0;
    size_t sent_ = 0;         // bytes written for the current request
    size_t answerStart_ = 0;  // where its answer's body began
};
