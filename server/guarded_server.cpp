#include "guarded_server.h"

#include "limited_stream.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// TLS 1.2 suites: forward secrecy (ECDHE) with AEAD ciphers only.
constexpr const char* kTls12Ciphers =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:"
    "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";
// Handshakes of connections that are only to be turned away: at most this many at once,
// each for at most this long.
constexpr int kMaxRefusalHandshakes = 16;
constexpr std::chrono::seconds kRefusalHandshakeTime{5};

thread_local std::chrono::steady_clock::time_point t_requestStart;
// Set on the thread that turns away connections beyond the limit.
thread_local bool t_refuseConnections = false;
// The stream of the request being handled on this thread.
thread_local const LimitedStream* t_stream = nullptr;
// Whether the streamed answer being written on this thread was finished by its writer.
thread_local bool t_streamFinished = false;

// A fixed set of workers, one connection each. A connection that arrives while all are busy
// goes to one extra thread that answers it 503 and closes it, so that it neither waits
// unanswered nor takes a worker.
class ConnectionQueue : public httplib::TaskQueue {
public:
    explicit ConnectionQueue(size_t workers)
        : workers_(workers)
    {
        for (size_t i = 0; i < workers; ++i)
            threads_.emplace_back([this] { work(jobs_, false); });
        threads_.emplace_back([this] { work(overflow_, true); });
    }

    void enqueue(std::function<void()> fn) override
    {
        {
            std::lock_guard lock(mutex_);
            if (busy_ + jobs_.size() < workers_)
                jobs_.push_back(std::move(fn));
            else
                overflow_.push_back(std::move(fn));
        }
        ready_.notify_all();
    }

    void shutdown() override
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        ready_.notify_all();
        for (auto& t : threads_)
            t.join();
    }

private:
    void work(std::deque<std::function<void()>>& queue, bool refuse)
    {
        t_refuseConnections = refuse;
        for (;;) {
            std::function<void()> fn;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [&] { return !queue.empty() || stopping_; });
                if (queue.empty())
                    return;
                fn = std::move(queue.front());
                queue.pop_front();
                if (!refuse)
                    ++busy_;
            }
            fn();
            if (!refuse) {
                std::lock_guard lock(mutex_);
                --busy_;
            }
        }
    }

    const size_t workers_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_;
    std::deque<std::function<void()>> overflow_;
    size_t busy_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace

GuardedServer::GuardedServer(Limits limits)
    : limits_(limits)
{
    new_task_queue = [workers = limits.maxConnections] { return new ConnectionQueue(workers); };
    set_keep_alive_max_count(10'000);
    set_payload_max_length(limits.bodyBytes);
    set_tcp_nodelay(true);
    // The HTTP library lets the listening socket share its port (SO_REUSEPORT): a second
    // server on a port already in use would then start and take a share of the connections.
    // Only reusing a port whose old connections linger (SO_REUSEADDR) is allowed.
    set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // A request that was under way when draining began still tells its client to go.
    set_post_routing_handler([this](const httplib::Request&, httplib::Response& res) {
        if (draining_)
            res.set_header("Connection", "close");
        // A streamed answer is complete only once its writer says so: the HTTP library
        // counts one that stopped early (the server shutting down) as a success.
        t_streamFinished = false;
        if (res.content_provider_)
            res.content_provider_ = [inner = std::move(res.content_provider_)](size_t offset, size_t length,
                                                                              httplib::DataSink& sink) {
                httplib::DataSink watched;
                watched.write = sink.write;
                watched.is_writable = sink.is_writable;
                watched.done = [&sink] {
                    sink.done();
                    t_streamFinished = true;
                };
                return inner(offset, length, watched);
            };
    });
}

GuardedServer::~GuardedServer()
{
    std::unique_lock lock(refusalMutex_);
    refusalDone_.wait(lock, [this] { return refusalHandshakes_ == 0; });
    SSL_CTX_free(tls_);
}

void GuardedServer::useTls(const std::string& certificateFile, const std::string& keyFile)
{
    if (certificateFile.empty() != keyFile.empty())
        throw std::runtime_error(certificateFile.empty() ? "tls_key is set but tls_certificate is not: give both or neither"
                                                         : "tls_certificate is set but tls_key is not: give both or neither");
    for (const auto& [setting, file] : {std::pair{"tls_certificate", &certificateFile}, std::pair{"tls_key", &keyFile}}) {
        std::ifstream in(*file);
        if (!in)
            throw std::runtime_error(std::string(setting) + " " + *file + ": cannot read it: " + std::strerror(errno));
    }
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx)
        throw std::runtime_error("TLS: cannot create a context");
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_CTX_set_cipher_list(ctx, kTls12Ciphers);
    // A key with a passphrase must fail here rather than ask for it on a terminal.
    SSL_CTX_set_default_passwd_cb(ctx, [](char*, int, int, void*) { return 0; });
    const auto failure = [&](const std::string& what) {
        char why[256] = "unknown error";
        ERR_error_string_n(ERR_get_error(), why, sizeof why);
        ERR_clear_error();
        SSL_CTX_free(ctx);
        return std::runtime_error(what + " (" + why + ")");
    };
    if (SSL_CTX_use_certificate_chain_file(ctx, certificateFile.c_str()) != 1)
        throw failure("tls_certificate " + certificateFile + ": not a PEM certificate chain");
    if (SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        std::ifstream in(keyFile);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.find("ENCRYPTED") != std::string::npos)
            throw failure("tls_key " + keyFile + ": the key is protected by a passphrase; give it without one "
                          "(openssl pkey -in KEY -out NEW_KEY)");
        if (ERR_GET_REASON(ERR_peek_error()) == X509_R_KEY_VALUES_MISMATCH)
            throw failure("tls_key " + keyFile + " does not belong to the certificate in tls_certificate "
                          + certificateFile);
        throw failure("tls_key " + keyFile + ": not a PEM private key");
    }
    if (SSL_CTX_check_private_key(ctx) != 1)
        throw failure("tls_key " + keyFile + " does not belong to the certificate in tls_certificate " + certificateFile);
    SSL_CTX_free(tls_);
    tls_ = ctx;
}

void GuardedServer::drain()
{
    draining_ = true;
    stop();
}

void GuardedServer::setBacklog(int connections)
{
    const socket_t sock = svr_sock_;
    if (sock != INVALID_SOCKET)
        ::listen(sock, connections);
}

std::chrono::steady_clock::time_point GuardedServer::requestStart()
{
    return t_requestStart;
}

bool GuardedServer::requestRefused()
{
    return t_stream && t_stream->refusedStatus() != 0;
}

size_t GuardedServer::answerBytesSent()
{
    return t_stream ? t_stream->answerBytesSent() : 0;
}

bool GuardedServer::answerComplete(const httplib::Request& req, const httplib::Response& res)
{
    if (!t_stream || t_stream->failed())
        return false;
    if (!res.content_provider_ || req.method == "HEAD")
        return true;
    return t_streamFinished || (res.content_length_ > 0 && res.content_provider_success_);
}

bool GuardedServer::nearlyFull() const
{
    // A sixteenth of the connections stays free for newcomers (none with fewer than 16).
    return serving_ >= limits_.maxConnections - limits_.maxConnections / 16;
}

void GuardedServer::refuseConnection(socket_t sock, int status, const std::string& remote)
{
    const char* why = status == 429 ? "Too many connections from this address" : "";
    const int retryAfter = status == 429 ? 1 : 0;
    if (!tls_) {
        LimitedStream stream(sock, nullptr, {limits_.headerBytes, limits_.bodyBytes, kRefusalHandshakeTime, kRefusalHandshakeTime});
        stream.refuse(status, why, retryAfter);
        if (refusalLogger_)
            refusalLogger_(status, remote);
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return;
    }
    {
        std::lock_guard lock(refusalMutex_);
        if (refusalHandshakes_ >= kMaxRefusalHandshakes) {
            ::close(sock);
            return;
        }
        ++refusalHandshakes_;
    }
    std::thread([this, sock, status, remote, why, retryAfter] {
        SSL* ssl = SSL_new(tls_);
        if (ssl) {
            SSL_set_fd(ssl, sock);
            LimitedStream stream(sock, ssl, {limits_.headerBytes, limits_.bodyBytes, kRefusalHandshakeTime, kRefusalHandshakeTime});
            if (stream.handshake()) {
                // The request is let in (and never read), so that closing does not reset the
                // connection before the client has read the answer.
                stream.waitForRequest(std::chrono::seconds(1), [] { return false; });
                stream.refuse(status, why, retryAfter);
                stream.lingeringClose(std::chrono::seconds(1));
                if (refusalLogger_)
                    refusalLogger_(status, remote);
            }
            SSL_free(ssl);
            ERR_clear_error();
        }
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        std::lock_guard lock(refusalMutex_);
        --refusalHandshakes_;
        refusalDone_.notify_all();
    }).detach();
}

bool GuardedServer::process_and_close_socket(socket_t sock)
{
    fcntl(sock, F_SETFL, fcntl(sock, F_GETFL) | O_NONBLOCK);
    const std::string remote = LimitedStream::remoteAddress(sock);
    if (t_refuseConnections) {
        refuseConnection(sock, 503, remote);
        return false;
    }
    size_t fromAddress = 0;
    {
        std::lock_guard lock(addressMutex_);
        fromAddress = ++perAddress_[remote];
    }
    if (limits_.maxConnectionsPerAddress > 0 && fromAddress > limits_.maxConnectionsPerAddress)
        refuseConnection(sock, 429, remote);
    else
        serve(sock, remote);
    std::lock_guard lock(addressMutex_);
    if (--perAddress_[remote] == 0)
        perAddress_.erase(remote);
    return true;
}

void GuardedServer::serve(socket_t sock, const std::string& remote)
{
    ++serving_;
    SSL* ssl = nullptr;
    if (tls_) {
        ssl = SSL_new(tls_);
        if (ssl)
            SSL_set_fd(ssl, sock);
    }
    LimitedStream stream(sock, ssl, {limits_.headerBytes, limits_.bodyBytes, limits_.requestTimeout, limits_.idleTimeout});
    if ((!tls_ || ssl) && stream.handshake()) {
        t_stream = &stream;
        bool keptAlive = false;
        // A kept-alive connection also ends its wait when the server needs its place.
        const auto stopping = [this, &keptAlive] { return draining_.load() || (keptAlive && nearlyFull()); };
        for (size_t left = keep_alive_max_count_; left > 0; --left) {
            if (!stream.waitForRequest(limits_.idleTimeout, stopping))
                break;
            stream.startRequest();
            t_requestStart = std::chrono::steady_clock::now();
            bool closed = false;
            const bool readable = stream.readHead();
            const bool ok = readable
                && process_request(stream, left == 1 || draining_ || stream.closeAfter(), closed, nullptr);
            if (stream.refusedStatus() != 0 && refusalLogger_)
                refusalLogger_(stream.refusedStatus(), remote);
            // A body the library left unread (a GET with a body) would be taken for the next
            // request: the connection ends instead.
            if (!ok || closed || stream.failed() || draining_ || stream.closeAfter() || !stream.bodyFinished())
                break;
            keptAlive = true;
        }
        t_stream = nullptr;
    }
    if (ssl) {
        if (!stream.failed())
            SSL_shutdown(ssl);
        SSL_free(ssl);
        ERR_clear_error();
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    --serving_;
}
