#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <httplib.h>
#include <string>
#include <thread>
#include <vector>

// Plain HTTP against a varnel-server on 127.0.0.1, for tests that need exact control of
// headers and bodies.
struct Answer {
    int status = 0;  // 0: no answer
    std::string body;
    std::string etag;
};

inline Answer call(quint16 port, const std::string& method, const std::string& path, const std::string& notebook,
                   const std::string& key, const std::string& body = {}, const httplib::Headers& extra = {})
{
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(std::chrono::seconds(20));
    httplib::Headers headers{{"X-App-Version", "3.0.1"}};
    headers.insert(extra.begin(), extra.end());
    if (!notebook.empty())
        headers.emplace("X-DB-Name", notebook);
    if (!key.empty())
        headers.emplace("X-API-Key", key);
    httplib::Result r = method == "GET" ? client.Get(path, headers)
        : method == "DELETE"            ? client.Delete(path, headers)
        : method == "POST"              ? client.Post(path, headers, body, "application/json")
                                        : client.Put(path, headers, body, "application/json");
    return r ? Answer{r->status, r->body, r->get_header_value("ETag")} : Answer{};
}

// Writes a self-signed certificate for 127.0.0.1 and its private key (PEM, P-256) with the
// openssl command; false when that fails.
inline bool makeCertificate(const QString& certificate, const QString& privateKey)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-days", "1",
                   "-subj", "/CN=127.0.0.1", "-keyout", privateKey, "-out", certificate});
    return openssl.waitForFinished(20000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
}

// A raw TCP connection, for requests the HTTP client would not send.
class RawConnection {
public:
    // A `receiveBuffer` (bytes) keeps the kernel from taking much of an answer ahead of the reader.
    explicit RawConnection(quint16 port, int receiveBuffer = 0) { open(port, receiveBuffer, nullptr); }
    // A connection from a chosen loopback address (all of 127.0.0.0/8 reaches the server), so
    // that a test can be several clients.
    RawConnection(quint16 port, const char* from) { open(port, 0, from); }
    ~RawConnection() { ::close(fd_); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    bool connected() const { return connected_; }
    // Whether a read found the connection closed by the server.
    bool closedByServer() const { return closedByServer_; }
    // Sends what it can: false when the server took only part (it may close early).
    bool send(const std::string& bytes)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += size_t(n);
        }
        return true;
    }
    // Everything the server sends until it closes the connection or `ms` pass; with
    // `bytesPerSecond`, read no faster than that, as a client on a slow line does.
    std::string readAll(int ms, double bytesPerSecond = 0)
    {
        std::string out;
        const auto start = std::chrono::steady_clock::now();
        const auto until = start + std::chrono::milliseconds(ms);
        for (;;) {
            if (bytesPerSecond > 0)
                std::this_thread::sleep_until(start + std::chrono::microseconds(
                                                  (long long)(double(out.size()) / bytesPerSecond * 1e6)));
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            pollfd p{fd_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0)
                return out;
            if (!receive(out))
                return out;
        }
    }
    // Reads one answer with a Content-Length body; empty when the connection ended first.
    std::string answer(int ms = 10000)
    {
        std::string in;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const size_t headEnd = in.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                const size_t at = in.find("Content-Length: ");
                const size_t length = at < headEnd ? std::stoul(in.substr(at + 16)) : 0;
                if (in.size() >= headEnd + 4 + length)
                    return in;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            pollfd p{fd_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0 || !receive(in))
                return {};
        }
    }
    // The answers in `bytes` one after the other, each a head and a Content-Length body.
    static std::vector<std::string> answers(const std::string& bytes)
    {
        std::vector<std::string> out;
        for (size_t at = 0; bytes.compare(at, 9, "HTTP/1.1 ") == 0;) {
            const size_t headEnd = bytes.find("\r\n\r\n", at);
            const size_t length = bytes.find("Content-Length: ", at);
            if (headEnd == std::string::npos || length > headEnd)
                break;
            const size_t end = headEnd + 4 + std::stoul(bytes.substr(length + 16));
            out.push_back(bytes.substr(at, end - at));
            at = end;
        }
        return out;
    }
    // The body of a chunked answer (empty when the answer is not complete).
    static std::string dechunked(const std::string& answer)
    {
        const size_t headerEnd = answer.find("\r\n\r\n");
        if (headerEnd == std::string::npos)
            return {};
        std::string body;
        for (size_t at = headerEnd + 4;;) {
            const size_t lineEnd = answer.find("\r\n", at);
            if (lineEnd == std::string::npos)
                return {};
            const size_t size = std::stoul(answer.substr(at, lineEnd - at), nullptr, 16);
            if (size == 0)
                return body;
            if (lineEnd + 2 + size + 2 > answer.size())
                return {};
            body.append(answer, lineEnd + 2, size);
            at = lineEnd + 2 + size + 2;
        }
    }
    // Whether the server has read every byte sent on this connection so far, so that what was
    // sent is a request under way there. The kernel's table of TCP sockets shows the bytes
    // still waiting in this end's send queue and in the server end's receive queue.
    bool serverHasReadAll() const
    {
        sockaddr_in mine{}, theirs{};
        socklen_t length = sizeof mine;
        if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&mine), &length) != 0)
            return false;
        length = sizeof theirs;
        if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&theirs), &length) != 0)
            return false;
        const unsigned myPort = ntohs(mine.sin_port), theirPort = ntohs(theirs.sin_port);
        bool sent = false, read = false;
        std::ifstream table("/proc/net/tcp");
        std::string line;
        std::getline(table, line);  // the heading
        while (std::getline(table, line)) {
            unsigned localAddress = 0, localPort = 0, remoteAddress = 0, remotePort = 0, state = 0;
            unsigned long sendQueue = 0, receiveQueue = 0;
            if (std::sscanf(line.c_str(), " %*d: %x:%x %x:%x %x %lx:%lx", &localAddress, &localPort, &remoteAddress,
                            &remotePort, &state, &sendQueue, &receiveQueue)
                != 7)
                continue;
            if (localPort == myPort && remotePort == theirPort)
                sent = sendQueue == 0;
            else if (localPort == theirPort && remotePort == myPort)
                read = receiveQueue == 0;
        }
        return sent && read;
    }
    static int statusOf(const std::string& answer)
    {
        return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(answer.c_str() + 9) : 0;
    }

private:
    void open(quint16 port, int receiveBuffer, const char* from)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer > 0)
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        bool bound = true;
        if (from) {
            sockaddr_in source{};
            source.sin_family = AF_INET;
            inet_pton(AF_INET, from, &source.sin_addr);
            bound = ::bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source) == 0;
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = bound && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    // Appends what one read gives; false when the server closed the connection.
    bool receive(std::string& out)
    {
        char buffer[4096];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) {
            closedByServer_ = true;
            return false;
        }
        out.append(buffer, size_t(n));
        return true;
    }

    int fd_ = -1;
    bool connected_ = false;
    bool closedByServer_ = false;
};

// One request on a new connection from `from`; the whole answer (empty without one).
inline std::string ask(const char* from, quint16 port, const std::string& request)
{
    RawConnection c(port, from);
    if (!c.connected())
        return {};
    c.send(request);
    return c.answer();
}
