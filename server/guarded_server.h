#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

typedef struct ssl_ctx_st SSL_CTX;

// The HTTP front of the server: the HTTP library's request parsing and routing, over
// connections that this class reads and writes itself so that every request is bounded:
// - the request line and headers together at most `headerBytes` (else 431),
// - the body at most `bodyBytes` (else 413, refused from its Content-Length before any of it
//   is read),
// - the whole request read within `requestTimeout` from its first byte (else 408), so that
//   a client trickling bytes holds a worker for no longer than that,
// - an answer is written for as long as the client keeps taking bytes, and given up when it
//   takes none for `idleTimeout`,
// - at most `maxConnections` connections served at once; more are answered 503 at once,
// - at most `maxConnectionsPerAddress` of them from one client address; more are answered 429,
// - when (nearly) every connection is taken, kept-alive connections waiting for their next
//   request are closed, so that idle clients cannot hold every slot.
// A request that cannot be read exactly is answered once (400, 413, 414, 431, 501, 505) and
// its connection closed. With TLS, the handshake runs within the request time limit; those of
// connections that are only to be turned away run on helper threads of their own, a few at a
// time, so that a silent client cannot hold up the answers to others.
class GuardedServer : public httplib::Server {
public:
    struct Limits {
        size_t headerBytes = 16 * 1024;
        size_t bodyBytes = 2 * 1024 * 1024;
        std::chrono::milliseconds requestTimeout{30'000};
        std::chrono::milliseconds idleTimeout{15'000};  // a kept-alive connection with no request
        size_t maxConnections = 256;
        size_t maxConnectionsPerAddress = 0;  // 0: no limit
    };
    // Called for every answer the server gives without the HTTP library (refusals by the
    // limits above): status and remote address.
    using RefusalLogger = std::function<void(int status, const std::string& remote)>;

    explicit GuardedServer(Limits limits);
    ~GuardedServer() override;

    // Serves HTTPS with this certificate chain and private key (PEM files; the key without a
    // passphrase). TLS 1.2 offers only forward-secret AEAD suites. Throws std::runtime_error
    // naming the file and its setting when they cannot be loaded.
    void useTls(const std::string& certificateFile, const std::string& keyFile);
    void setRefusalLogger(RefusalLogger logger) { refusalLogger_ = std::move(logger); }

    // Stops accepting; requests under way are finished and answered with "Connection:
    // close", idle connections are closed; listen_after_bind() returns once all are done.
    void drain();
    // Lets the kernel queue this many connections that are not yet accepted (the HTTP library
    // asks for very few). Call after binding.
    void setBacklog(int connections);

    // When the request being handled on the calling thread started.
    static std::chrono::steady_clock::time_point requestStart();
    // Whether the request on the calling thread was refused by a limit (its answer is
    // already sent, and logged through the refusal logger).
    static bool requestRefused();
    // For the logger: the bytes of the answer's body (after its headers) actually sent on the
    // calling thread's connection, and whether the whole answer `res` to `req` went out.
    static size_t answerBytesSent();
    static bool answerComplete(const httplib::Request& req, const httplib::Response& res);

private:
    bool process_and_close_socket(socket_t sock) override;
    void serve(socket_t sock, const std::string& remote);
    // Answers `status` and closes `sock`; with TLS on a helper thread (or, when too many are
    // under way, closes it without an answer).
    void refuseConnection(socket_t sock, int status, const std::string& remote);
    // Whether kept-alive connections should make room.
    bool nearlyFull() const;

    const Limits limits_;
    SSL_CTX* tls_ = nullptr;
    RefusalLogger refusalLogger_;
    std::atomic<bool> draining_{false};
    std::atomic<size_t> serving_{0};

    std::mutex addressMutex_;
    std::unordered_map<std::string, size_t> perAddress_;

    std::mutex refusalMutex_;
    std::condition_variable refusalDone_;
    int refusalHandshakes_ = 0;
};
