/*
 * Carries one connection's requests and answers over a non-blocking socket, plain or TLS. Received
 * bytes collect in one buffer; the head is scanned and checked there first, and reads then hand on
 * the head and its body by counting down what is left of each. A new request must be started
 * before its head is read, which resets the counters and the deadline but keeps buffered bytes,
 * since they may be the start of that request. A refusal writes its own answer and marks the
 * stream as failed, which nothing undoes.
 */
#include "limited_stream.h"

#include "sync_protocol.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <thread>

namespace {

// Also the amount of used-up input that may stay at the front of the buffer before it is moved
// away.
constexpr size_t kReadSize = 16 * 1024;

// A status missing from this table or the next two still goes out under its own number, but with
// the texts of a bad request, so a new status belongs in all three.
const char* reason(int status)
{
    switch (status) {
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Bad Request";
    }
}

const char* code(int status)
{
    switch (status) {
    case 408: return "REQUEST_TIMEOUT";
    case 413: return "PAYLOAD_TOO_LARGE";
    case 414: return "URI_TOO_LONG";
    case 429: return "TOO_MANY_REQUESTS";
    case 431: return "HEADERS_TOO_LARGE";
    case 501: return "NOT_IMPLEMENTED";
    case 503: return "UNAVAILABLE";
    case 505: return "HTTP_VERSION_NOT_SUPPORTED";
    default: return "BAD_REQUEST";
    }
}

const char* message(int status)
{
    switch (status) {
    case 408: return "The request was not received in time";
    case 413: return "The request body is too large";
    case 429: return "Too many requests from this address; try again later";
    case 431: return "The request headers are too large";
    case 503: return "The server is busy; try again shortly";
    default: return "The request could not be read";
    }
}

// For other address families the ip becomes empty and the port keeps its value.
void addressOf(const sockaddr_storage& address, std::string& ip, int& port)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& a = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
        port = ntohs(a.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
        port = ntohs(a.sin6_port);
    }
    ip = text;
}

}  // namespace

// The deadline is set here as well because the TLS handshake runs before any request is started.
LimitedStream::LimitedStream(int fd, SSL* ssl, Limits limits)
    : fd_(fd)
    , ssl_(ssl)
    , limits_(limits)
    , deadline_(Clock::now() + limits.requestTimeout)
{
}

LimitedStream::Wait LimitedStream::waitFor(short events, Clock::time_point until) const
{
    for (;;) {
        // The time left is worked out anew in each round, so interrupted or capped polls do not
        // extend the wait. Less than a millisecond counts as none.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0)
            return Wait::timeout;
        pollfd p{fd_, events, 0};
        const int n = ::poll(&p, 1, int(std::min<long long>(left, 1000 * 1000)));
        // A hang-up alone counts as ready: bytes may still be waiting, and the next read finds the
        // end by itself.
        if (n > 0)
            return (p.revents & (POLLERR | POLLNVAL)) != 0 ? Wait::closed : Wait::ready;
        if (n < 0 && errno != EINTR)
            return Wait::closed;
    }
}

bool LimitedStream::handshake()
{
    if (!ssl_)
        return true;
    for (;;) {
        const int rc = SSL_accept(ssl_);
        if (rc == 1)
            return true;
        const int error = SSL_get_error(ssl_, rc);
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
            // OpenSSL's error queue belongs to the thread, so an entry left here could distort the
            // result of a later call, even on another connection.
            ERR_clear_error();
            failed_ = true;
            return false;
        }
        if (waitFor(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline_) != Wait::ready) {
            failed_ = true;
            return false;
        }
    }
}

bool LimitedStream::waitForRequest(std::chrono::milliseconds idle, const std::function<bool()>& stop)
{
    if (failed_)
        return false;
    // Bytes already taken from the socket do not show up in a poll, so a request sent right behind
    // the previous one would otherwise be missed until more data came.
    if (buffered() > 0 || (ssl_ && SSL_pending(ssl_) > 0))
        return true;
    const auto until = Clock::now() + idle;
    while (!stop()) {
        // Waiting in slices of at most 100 ms lets the stop function be asked in between; the last
        // slice is cut to the idle limit.
        const auto slice = std::min(until, Clock::now() + std::chrono::milliseconds(100));
        const Wait w = waitFor(POLLIN, slice);
        if (w == Wait::ready) {
            // A peer that closed is seen by the first read; peeking tells it apart here.
            char probe;
            // Peeking leaves the byte in the socket for the real read. Under TLS it would show
            // only encrypted records, so there any input counts as a request.
            if (!ssl_ && ::recv(fd_, &probe, 1, MSG_PEEK) <= 0)
                return false;
            return true;
        }
        if (w == Wait::closed || Clock::now() >= until)
            return false;
    }
    return false;
}

void LimitedStream::startRequest()
{
    deadline_ = Clock::now() + limits_.requestTimeout;
    head_ = {};
    headLeft_ = 0;
    bodyLeft_ = 0;
    chunked_.reset();
    sent_ = 0;
    answerStart_ = 0;
}

bool LimitedStream::readHead()
{
    request_head::Scanner scanner(limits_.headerBytes);
    while (!failed_) {
        // Only bytes not yet scanned are passed on. The offset counts from the read position, so
        // it stays right when filling moves the buffer's content to the front.
        scanner.feed(std::string_view(in_).substr(inPos_ + scanner.headBytes()));
        if (scanner.state() == request_head::Scanner::State::bad) {
            refuse(scanner.verdict().status, scanner.verdict().why);
            return false;
        }
        if (scanner.state() == request_head::Scanner::State::complete) {
            head_ = request_head::parse(std::string_view(in_).substr(inPos_, scanner.headBytes()), limits_.bodyBytes);
            if (head_.verdict.status != 0) {
                refuse(head_.verdict.status, head_.verdict.why);
                return false;
            }
            // The read position has not moved: the head stays in the buffer, and reading hands it
            // to the library from there.
            headLeft_ = scanner.headBytes();
            bodyLeft_ = head_.contentLength;
            if (head_.chunked)
                chunked_.emplace(limits_.bodyBytes);
            return true;
        }
        if (!fill())
            return false;
    }
    return false;
}

bool LimitedStream::bodyFinished() const
{
    return headLeft_ == 0 && bodyLeft_ == 0 && (!chunked_ || chunked_->finished());
}

void LimitedStream::refuse(int status, const std::string& why, int retryAfter)
{
    if (failed_)
        return;
    // Set before sending, so a second refusal cannot write another answer; the raw write below
    // does not look at this flag.
    failed_ = true;
    refusedStatus_ = status;
    const std::string body = sync_protocol::errorBody(code(status), why.empty() ? message(status) : why);
    const std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + reason(status)
        + "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " + std::to_string(body.size())
        + (retryAfter > 0 ? "\r\nRetry-After: " + std::to_string(retryAfter) : std::string())
        + "\r\nConnection: close\r\n\r\n" + body;
    // The result is ignored, as the connection ends either way. The two seconds replace the usual
    // stall limit, so a client that takes nothing is soon given up.
    rawWrite(answer.data(), answer.size(), std::chrono::seconds(2));
}

void LimitedStream::lingeringClose(std::chrono::milliseconds linger)
{
    // The TLS closing message has to be written while the sending side of the socket is still
    // open.
    if (ssl_)
        SSL_shutdown(ssl_);
    ::shutdown(fd_, SHUT_WR);
    // The end time is fixed, so a client that keeps sending cannot prolong it.
    const auto until = Clock::now() + linger;
    char discard[4096];
    while (waitFor(POLLIN, until) == Wait::ready && ::recv(fd_, discard, sizeof discard, 0) > 0) {
    }
}

bool LimitedStream::fill()
{
    // An empty buffer is reset at no cost; otherwise used bytes are moved out only beyond 16 KiB,
    // so small reads do not shift the rest each time.
    if (inPos_ == in_.size()) {
        in_.clear();
        inPos_ = 0;
    } else if (inPos_ > kReadSize) {
        in_.erase(0, inPos_);
        inPos_ = 0;
    }
    char buffer[kReadSize];
    for (;;) {
        // Reading comes before waiting because TLS may hold decrypted bytes that a poll on the
        // socket cannot see.
        const ssize_t n = ssl_ ? SSL_read(ssl_, buffer, sizeof buffer) : ::recv(fd_, buffer, sizeof buffer, 0);
        if (n > 0) {
            in_.append(buffer, size_t(n));
            return true;
        }
        short events = POLLIN;
        if (ssl_) {
            const int error = SSL_get_error(ssl_, int(n));
            // A TLS read may have to send protocol data first, so it can wait for the socket to
            // become writable.
            if (error == SSL_ERROR_WANT_WRITE)
                events = POLLOUT;
            else if (error != SSL_ERROR_WANT_READ) {
                ERR_clear_error();
                return false;
            }
        } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            return false;
        }
        const Wait w = waitFor(events, deadline_);
        if (w == Wait::timeout) {
            // Only running out of time is answered; at the end of the connection the stream just
            // stops.
            refuse(408);
            return false;
        }
        if (w == Wait::closed)
            return false;
    }
}

// Say the buffer holds 200 bytes, with a head of 120 and a Content-Length of 50. With enough room,
// the first call returns 120, the second min(80, 50) = 50 and the third 0; the other 30 bytes stay
// for the next request.
ssize_t LimitedStream::read(char* ptr, size_t size)
{
    if (failed_)
        return -1;
    size_t n = 0;
    if (headLeft_ > 0) {
        // The head is already here in full.
        n = std::min(size, headLeft_);
        headLeft_ -= n;
    } else {
        // The body, and not a byte past its end.
        if (bodyFinished())
            return 0;
        if (buffered() == 0 && !fill())
            return -1;
        n = std::min(size, buffered());
        if (chunked_) {
            // The return value is how many of these bytes belong to this body. They are handed on
            // with their chunk framing, which the library decodes itself.
            n = chunked_->feed(std::string_view(in_).substr(inPos_, n));
            if (chunked_->status() != 0) {
                refuse(chunked_->status(), chunked_->status() == 413 ? std::string() : "The chunked body is malformed");
                return -1;
            }
        } else {
            n = size_t(std::min<uint64_t>(n, bodyLeft_));
            bodyLeft_ -= n;
        }
    }
    std::memcpy(ptr, in_.data() + inPos_, n);
    inPos_ += n;
    return ssize_t(n);
}

ssize_t LimitedStream::rawWrite(const char* ptr, size_t size, std::chrono::milliseconds stall)
{
    size_t done = 0;
    auto until = Clock::now() + stall;
    while (done < size) {
        // SSL_write takes an int, hence pieces of at most 1 MiB. After a wait the same pointer and
        // length are passed again, as OpenSSL requires by default for a repeated write.
        const ssize_t n = ssl_ ? SSL_write(ssl_, ptr + done, int(std::min<size_t>(size - done, 1 << 20)))
                               : ::send(fd_, ptr + done, size - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += size_t(n);
            // Any progress starts the stall time afresh, so the total time has no limit.
            until = Clock::now() + stall;
            continue;
        }
        short events = POLLOUT;
        if (ssl_) {
            const int error = SSL_get_error(ssl_, int(n));
            if (error == SSL_ERROR_WANT_READ)
                events = POLLIN;
            else if (error != SSL_ERROR_WANT_WRITE) {
                ERR_clear_error();
                return -1;
            }
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            return -1;
        }
        if (waitFor(events, until) != Wait::ready)
            return -1;
    }
    return ssize_t(done);
}

ssize_t LimitedStream::write(const char* ptr, size_t size)
{
    if (failed_)
        return -1;
    // A large answer may take long to a slow client; only a client that stops taking bytes
    // is given up.
    const ssize_t n = rawWrite(ptr, size, limits_.writeStall);
    if (n < 0) {
        failed_ = true;
        return n;
    }
    sent_ += size_t(n);
    // The HTTP library writes a status line with the headers in one piece ("100 Continue"
    // is an interim answer, not the one that counts).
    const std::string_view start(ptr, std::min<size_t>(size, 12));
    // With 25 bytes of "100 Continue", 180 of headers and 1000 of body, the start is set to 205
    // and 1205 - 205 = 1000 are counted as body. Once set it stays, so body text that looks like a
    // status line cannot move it.
    if (answerStart_ == 0 && start.substr(0, 9) == "HTTP/1.1 " && start != "HTTP/1.1 100")
        answerStart_ = sent_;
    return n;
}

bool LimitedStream::is_readable() const
{
    return buffered() > 0 || (ssl_ && SSL_pending(ssl_) > 0) || waitFor(POLLIN, deadline_) == Wait::ready;
}

bool LimitedStream::is_writable() const
{
    return !failed_ && waitFor(POLLOUT, Clock::now() + limits_.writeStall) == Wait::ready;
}

std::string LimitedStream::remoteAddress(int fd)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    std::string ip;
    int port = 0;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        addressOf(address, ip, port);
    return ip;
}

void LimitedStream::get_remote_ip_and_port(std::string& ip, int& port) const
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    // On failure both outputs keep the caller's values.
    if (getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        addressOf(address, ip, port);
}

void LimitedStream::get_local_ip_and_port(std::string& ip, int& port) const
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        addressOf(address, ip, port);
}
