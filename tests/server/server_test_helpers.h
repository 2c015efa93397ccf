#pragma once

#include <QByteArray>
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

// Plain HTTP against a varnel-server on 127.0.0.1, for tests that need exact control of
// headers and bodies.
struct Answer {
    int status = 0;  // 0: no answer
    std::string body;
};

inline Answer call(quint16 port, const std::string& method, const std::string& path, const std::string& notebook,
                   const std::string& key, const std::string& body = {})
{
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(std::chrono::seconds(20));
    httplib::Headers headers{{"X-App-Version", "3.0.1"}};
    if (!notebook.empty())
        headers.emplace("X-DB-Name", notebook);
    if (!key.empty())
        headers.emplace("X-API-Key", key);
    httplib::Result r = method == "GET" ? client.Get(path, headers)
        : method == "DELETE"            ? client.Delete(path, headers)
        : method == "POST"              ? client.Post(path, headers, body, "application/json")
                                        : client.Put(path, headers, body, "application/json");
    return r ? Answer{r->status, r->body} : Answer{};
}

// A raw TCP connection, for requests the HTTP client would not send.
class RawConnection {
public:
    // A `receiveBuffer` (bytes) keeps the kernel from taking much of an answer ahead of the reader.
    explicit RawConnection(quint16 port, int receiveBuffer = 0)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer > 0)
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawConnection() { ::close(fd_); }
    bool connected() const { return connected_; }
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
            char buffer[4096];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0)
                return out;
            out.append(buffer, size_t(n));
        }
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
    int fd_ = -1;
    bool connected_ = false;
};
