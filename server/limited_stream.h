#pragma once

#include "request_head.h"

#include <httplib.h>

#include <chrono>
#include <optional>
#include <functional>
#include <string>

typedef struct ssl_st SSL;

// One connection's byte stream for the HTTP library, on a non-blocking socket (optionally
// through TLS), that enforces the limits of one request at a time: header size, body size
// and a deadline for reading the whole request. Each request's head is read and checked
// strictly before the library sees it, and the library is handed exactly that request's
// bytes: never a byte of what follows. When a limit is hit or the head cannot be read, the
// stream sends the error answer itself, and from then on every read and write fails so that
// the library gives up and the connection is closed.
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
    // Reads the request's head and checks it; false when it was refused (or the client left).
    bool readHead();
    // Whether the client asked for the connection to be closed after this request.
    bool closeAfter() const { return head_.close; }
    // Whether the request's body has been read to its end (the next request may follow).
    bool bodyFinished() const;
    bool failed() const { return failed_; }
    // Sends `status` with a JSON error body and "Connection: close"; later reads and writes
    // fail. `why` replaces the standard message; `retryAfter` seconds are sent when not 0.
    void refuse(int status, const std::string& why = {}, int retryAfter = 0);
    int refusedStatus() const { return refusedStatus_; }
    // Bytes of the current request's answer sent after its status line and headers.
    size_t answerBytesSent() const { return sent_ - answerStart_; }
    // Ends the connection so that what the client still sends cannot reset it before it has
    // read the answer: closes the sending side, then discards what comes for up to `linger`.
    void lingeringClose(std::chrono::milliseconds linger);

    // The peer's address of a connected socket ("" when unknown).
    static std::string remoteAddress(int fd);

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
    // Appends what the connection has to `in_`; false at its end or when time is up.
    bool fill();
    size_t buffered() const { return in_.size() - inPos_; }
    // Sends everything, waiting for the client as long as it keeps taking bytes: fails when
    // it takes none for `stall`.
    ssize_t rawWrite(const char* ptr, size_t size, std::chrono::milliseconds stall);

    const int fd_;
    SSL* const ssl_;
    const Limits limits_;
    std::string in_;      // bytes received and not yet handed to the library from `inPos_` on
    size_t inPos_ = 0;
    Clock::time_point deadline_;
    request_head::Head head_;
    size_t headLeft_ = 0;  // bytes of the checked head still to hand on
    uint64_t bodyLeft_ = 0;  // of a body with Content-Length
    std::optional<request_head::ChunkedBody> chunked_;
    bool failed_ = false;
    int refusedStatus_ = 0;
    size_t sent_ = 0;         // bytes written for the current request
    size_t answerStart_ = 0;  // where its answer's body began
};
