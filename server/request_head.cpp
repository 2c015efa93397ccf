/*
 * Reads HTTP request heads and chunked bodies strictly, so that the end of a request is never a
 * matter of interpretation. Scanner takes bytes as they arrive until the head is complete or
 * refused; parse checks the text of a whole head and returns its fields, or a verdict with the
 * status to answer; ChunkedBody follows a chunked body to its end. Both feed methods keep their
 * state between calls and return how many bytes they used, so what follows the head or the body
 * stays with the caller.
 */
#include "request_head.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace request_head {

namespace {

bool isTokenChar(unsigned char c)
{
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return true;
    // The view leaves out the literal's closing NUL, so a NUL byte is not taken for a token
    // character.
    return std::string_view("!#$%&'*+-.^_`|~").find(char(c)) != std::string_view::npos;
}

bool isToken(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return isTokenChar(c); });
}

std::string lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The comma-separated elements of a field value, trimmed and in lower case.
std::vector<std::string> elements(std::string_view value)
{
    std::vector<std::string> out;
    while (true) {
        const size_t comma = value.find(',');
        // Without a comma the length is npos and the part is the whole rest. "close, ,Keep-Alive"
        // gives "close" and "keep-alive", the empty element being dropped.
        const std::string_view part = trimmed(value.substr(0, comma));
        if (!part.empty())
            out.push_back(lower(part));
        if (comma == std::string_view::npos)
            return out;
        value.remove_prefix(comma + 1);
    }
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Starts from a fresh Head, so a refusal carries none of the fields read before it.
Head bad(int status, std::string why)
{
    Head head;
    head.verdict = {status, std::move(why)};
    return head;
}

}  // namespace

Scanner::Scanner(size_t maxHeadBytes)
    : maxHeadBytes_(maxHeadBytes)
{
}

void Scanner::refuse(int status, const char* why)
{
    state_ = State::bad;
    verdict_ = {status, why};
}

// Works byte by byte, so a head may be split anywhere, even between CR and LF. A byte that causes
// a refusal counts as used.
size_t Scanner::feed(std::string_view data)
{
    size_t used = 0;
    while (state_ == State::more && used < data.size()) {
        const char c = data[used++];
        ++seen_;
        // Comes first, so that a CR followed by anything but LF is refused before that byte gets
        // another meaning.
        if (last_ == '\r' && c != '\n')
            refuse(400, "A CR must be followed by LF");
        else if (c == '\0')
            refuse(400, "The request head has a NUL byte");
        else if (c == '\n' && last_ != '\r')
            refuse(400, "Lines of the request head must end with CRLF");
        else if (c == '\n' && seen_ - lineStart_ == 2 && firstLine_)
            refuse(400, "The request line is empty");
        else if (c == '\n' && seen_ - lineStart_ == 2)
            state_ = State::complete;
        else if (c == '\n') {
            firstLine_ = false;
            lineStart_ = seen_;
        } else if (seen_ - lineStart_ > kMaxLineBytes - 1)  // a longer line no longer fits with its LF
            refuse(firstLine_ ? 414 : 431, firstLine_ ? "The request line is too long" : "A header line is too long");
        else if (seen_ > maxHeadBytes_)
            refuse(431, "The request headers are too large");
        last_ = c;
    }
    return used;
}

// The text must be one head that ends at its first blank line, as Scanner leaves it, since the
// loop over the header lines takes front() of each. The lines are views into `text`; nothing in
// the returned Head points there.
Head parse(std::string_view text, uint64_t maxBodyBytes)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find("\r\n");
        if (end == std::string_view::npos)
            return bad(400, "The request head is incomplete");
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 2);
    }
    // The blank line that ends the head is the last entry and empty, so the shortest head has two
    // entries: the request line and that one.
    if (lines.size() < 2 || !lines.back().empty())
        return bad(400, "The request head is incomplete");
    lines.pop_back();

    // Request line: method SP target SP version, with single spaces.
    const std::string_view requestLine = lines.front();
    const size_t first = requestLine.find(' ');
    // A missing first space is carried on as npos, so the one test below covers no space and one
    // space; a third space is refused too.
    const size_t second = first == std::string_view::npos ? first : requestLine.find(' ', first + 1);
    if (second == std::string_view::npos || requestLine.find(' ', second + 1) != std::string_view::npos)
        return bad(400, "The request line must be METHOD TARGET VERSION");
    Head head;
    head.method = std::string(requestLine.substr(0, first));
    const std::string_view target = requestLine.substr(first + 1, second - first - 1);
    const std::string_view version = requestLine.substr(second + 1);
    if (!isToken(head.method))
        return bad(400, "The method is not a token");
    // Bytes above 0x7F fail whether char is signed (they are negative) or not.
    if (target.empty()
        || !std::all_of(target.begin(), target.end(), [](char c) { return c > 0x20 && c < 0x7f; }))
        return bad(400, "The request target has characters that are not allowed");
    // The size is tested first, which keeps the indexes in range. A malformed version gets 400, a
    // well-formed one that is not served, such as HTTP/2.0, gets 505.
    const bool versionForm = version.size() == 8 && version.substr(0, 5) == "HTTP/"
        && std::isdigit(static_cast<unsigned char>(version[5]))
        && version[6] == '.' && std::isdigit(static_cast<unsigned char>(version[7]));
    if (!versionForm)
        return bad(400, "The HTTP version is not of the form HTTP/x.y");
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return bad(505, "Only HTTP/1.1 and HTTP/1.0 are served");
    static const std::string_view kMethods[] = {"GET", "HEAD", "POST", "PUT", "DELETE", "OPTIONS", "PATCH"};
    // Compared with case, so "get" passes as a token but is answered with 501.
    if (std::find(std::begin(kMethods), std::end(kMethods), head.method) == std::end(kMethods))
        return bad(501, "The method " + head.method + " is not served");

    bool keepAlive = false;
    int lengthFields = 0, transferFields = 0;
    std::string transferCoding;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line.front() == ' ' || line.front() == '\t')
            return bad(400, "Folded header lines are not accepted");
        const size_t colon = line.find(':');
        // The name is not trimmed, so a blank before the colon makes it no token and the line is
        // refused, as is an empty name.
        if (colon == std::string_view::npos || !isToken(line.substr(0, colon)))
            return bad(400, "A header line is not NAME: VALUE");
        const std::string name = lower(line.substr(0, colon));
        const std::string_view value = trimmed(line.substr(colon + 1));
        for (char c : value)
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f)
                return bad(400, "A header value has a control character");
        if (name == "content-length") {
            // At most 18 digits stay below 10^18, so stoull cannot overflow. Signs and lists such
            // as "5, 5" are refused.
            if (value.empty() || value.size() > 18
                || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return bad(400, "Content-Length must be a decimal number");
            const uint64_t length = std::stoull(std::string(value));
            // The first field only sets the length. Later ones are compared as numbers, so "5" and
            // "05" agree.
            if (lengthFields++ > 0 && length != head.contentLength)
                return bad(400, "Content-Length is given twice with different values");
            head.contentLength = length;
        } else if (name == "transfer-encoding") {
            // Only counted here and judged after the loop, because a Content-Length may still
            // follow.
            ++transferFields;
            transferCoding = lower(value);
        } else if (name == "connection") {
            for (const std::string& option : elements(value)) {
                // Options add up over several Connection lines, and close wins when both are
                // given.
                head.close = head.close || option == "close";
                keepAlive = keepAlive || option == "keep-alive";
            }
        }
    }
    if (transferFields > 0) {
        if (transferFields > 1 || lengthFields > 0)
            return bad(400, "Transfer-Encoding must come alone, once, without Content-Length");
        // The whole value must be this one word, so "gzip, chunked" is refused as well.
        if (transferCoding != "chunked")
            return bad(501, "Only the chunked transfer coding is accepted");
        head.chunked = true;
    }
    // HTTP/1.0 closes after the answer unless the client asked for keep-alive; HTTP/1.1 stays open
    // unless told to close.
    if (version == "HTTP/1.0" && !keepAlive)
        head.close = true;
    // The body of a request whose method has no use for one is not read: the connection ends
    // after the answer, so that the body is never taken for a request.
    if ((head.chunked || head.contentLength > 0)
        && (head.method == "GET" || head.method == "HEAD" || head.method == "OPTIONS"))
        head.close = true;
    // A chunked body has length 0 here; its size is limited by ChunkedBody as it arrives.
    if (head.contentLength > maxBodyBytes)
        return bad(413, "The request body is too large");
    return head;
}

ChunkedBody::ChunkedBody(uint64_t maxDataBytes)
    : maxDataBytes_(maxDataBytes)
{
}

void ChunkedBody::fail(int status)
{
    state_ = State::bad;
    status_ = status;
}

// Checks and counts the body's bytes without copying them. It stops after the final CRLF, so the
// bytes of a following request stay unused.
size_t ChunkedBody::feed(std::string_view data)
{
    size_t used = 0;
    while (used < data.size() && state_ != State::done && state_ != State::bad) {
        const char c = data[used];
        switch (state_) {
        case State::size: {
            const int digit = hexDigit(c);
            // 15 hex digits keep a chunk size below 2^60, so the multiplication cannot overflow; a
            // 16th digit is refused, even when the leading ones are zeros.
            if (digit >= 0 && digits_ < 15) {
                chunk_ = chunk_ * 16 + uint64_t(digit);
                ++digits_;
            } else if (digits_ > 0 && (c == ';' || c == '\r')) {
                // Judged by the announced size, before any of the chunk's data is taken: with a
                // limit of 10 and 6 bytes received, a chunk of 5 makes 11 and gives 413.
                if (total_ + chunk_ > maxDataBytes_)
                    fail(413);
                else
                    state_ = c == ';' ? State::extension : State::sizeLf;
            } else {
                fail(400);
            }
            break;
        }
        case State::extension:
            // The extension is skipped up to its CR; it may not hold control characters.
            if (c == '\r')
                state_ = State::sizeLf;
            else if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f)
                fail(400);
            break;
        case State::sizeLf:
            if (c != '\n')
                fail(400);
            else if (chunk_ == 0)
                state_ = State::lastCr;
            else
                state_ = State::data;
            break;
        case State::data: {
            // Takes as much of the chunk as this piece of data has. The chunk is never 0 in this
            // state, so at least one byte is used and the loop moves on.
            const uint64_t take = std::min<uint64_t>(chunk_, data.size() - used);
            chunk_ -= take;
            total_ += take;
            used += size_t(take);
            if (chunk_ == 0)
                state_ = State::dataCr;
            // used has already been moved past the data, so the step at the end of the loop must
            // be skipped.
            continue;
        }
        case State::dataCr:
            if (c == '\r')
                state_ = State::dataLf;
            else
                fail(400);
            break;
        case State::dataLf:
            if (c == '\n') {
                state_ = State::size;
                // chunk_ has been counted down to 0 by the data, so only the digit count needs
                // resetting for the next size.
                digits_ = 0;
            } else {
                fail(400);
            }
            break;
        case State::lastCr:
            if (c == '\r')
                state_ = State::lastLf;
            else
                fail(400);  // trailer fields are not accepted
            break;
        case State::lastLf:
            if (c == '\n')
                state_ = State::done;
            else
                fail(400);
            break;
        case State::done:
        case State::bad:
            break;
        }
        ++used;
    }
    return used;
}

}  // namespace request_head
