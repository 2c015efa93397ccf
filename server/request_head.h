#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The strict reading of an HTTP/1.x request head (request line and header fields) before the
// HTTP library sees it, so that a request the server cannot read exactly is answered once and
// its connection closed, and nothing after it is ever taken for a new request.
namespace request_head {

// The longest request line and the longest header line, each with its CRLF.
constexpr size_t kMaxLineBytes = 8192;

struct Verdict {
    int status = 0;           // 0: acceptable; otherwise the answer to give (400, 413, 414, 431, 501, 505)
    std::string why;          // what was wrong, for the error answer
};

struct Head {
    Verdict verdict;
    std::string method;
    bool close = false;       // the client wants the connection closed after this request
    bool chunked = false;     // the body comes in chunks
    uint64_t contentLength = 0;
};

// Takes the bytes of a request head as they arrive and stops at its blank line. Refuses as
// soon as the bytes seen cannot start a readable head: a NUL byte, a line end without CR, an
// over-long line, or more than `maxHeadBytes` in all.
class Scanner {
public:
    explicit Scanner(size_t maxHeadBytes);

    enum class State { more, complete, bad };
    // Looks at `data` from where the last call stopped; returns how many of its bytes belong
    // to the head (all of them while it is not complete).
    size_t feed(std::string_view data);
    State state() const { return state_; }
    const Verdict& verdict() const { return verdict_; }
    size_t headBytes() const { return seen_; }

private:
    void refuse(int status, const char* why);

    const size_t maxHeadBytes_;
    State state_ = State::more;
    Verdict verdict_;
    size_t seen_ = 0;
    size_t lineStart_ = 0;
    bool firstLine_ = true;
    char last_ = 0;
};

// Reads a complete head (as the scanner delimited it). Bodies over `maxBodyBytes` by their
// Content-Length are refused with 413.
Head parse(std::string_view head, uint64_t maxBodyBytes);

// Follows the framing of a chunked body as it is read and counts its data bytes against the
// body limit; chunk extensions are allowed, trailer fields are not.
class ChunkedBody {
public:
    explicit ChunkedBody(uint64_t maxDataBytes);

    // Looks at `data`; returns how many bytes belong to the body (fewer once it ends).
    size_t feed(std::string_view data);
    bool finished() const { return state_ == State::done; }
    // 0 while the framing is right; 400 for broken framing, 413 when the data is over the limit.
    int status() const { return status_; }

private:
    enum class State { size, extension, sizeLf, data, dataCr, dataLf, lastCr, lastLf, done, bad };
    void fail(int status);

    const uint64_t maxDataBytes_;
    State state_ = State::size;
    int status_ = 0;
    uint64_t chunk_ = 0;
    uint64_t total_ = 0;
    int digits_ = 0;
};

}  // namespace request_head
