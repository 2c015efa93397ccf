#include "guarded_server.h"

#include "limited_stream.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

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
    SSL_CTX_free(tls_);
}

void GuardedServer::useTls(const std::string& certificateFile, const std::string& keyFile)
{
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx)
        throw std::runtime_error("TLS: cannot create a context");
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (SSL_CTX_use_certificate_chain_file(ctx, certificateFile.c_str()) != 1
        || SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1
        || SSL_CTX_check_private_key(ctx) != 1) {
        char why[256] = "unknown error";
        ERR_error_string_n(ERR_get_error(), why, sizeof why);
        ERR_clear_error();
        SSL_CTX_free(ctx);
        throw std::runtime_error("TLS: cannot load the certificate or key: " + std::string(why));
    }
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

bool GuardedServer::process_and_close_socket(socket_t sock)
{
    fcntl(sock, F_SETFL, fcntl(sock, F_GETFL) | O_NONBLOCK);
    SSL* ssl = nullptr;
    if (tls_) {
        ssl = SSL_new(tls_);
        if (ssl)
            SSL_set_fd(ssl, sock);
    }
    LimitedStream stream(sock, ssl, {limits_.headerBytes, limits_.bodyBytes, limits_.requestTimeout, limits_.idleTimeout});
    std::string remote;
    int port = 0;
    stream.get_remote_ip_and_port(remote, port);
    bool ok = false;
    if (tls_ && !ssl) {
        // No TLS session could be made; the connection is simply closed.
    } else if (t_refuseConnections) {
        if (stream.handshake()) {
            stream.refuse(503);
            if (refusalLogger_)
                refusalLogger_(503, remote);
        }
    } else if (stream.handshake()) {
        t_stream = &stream;
        const auto stopping = [this] { return draining_.load(); };
        for (size_t left = keep_alive_max_count_; left > 0; --left) {
            if (!stream.waitForRequest(limits_.idleTimeout, stopping))
                break;
            stream.startRequest();
            t_requestStart = std::chrono::steady_clock::now();
            bool closed = false;
            ok = process_request(stream, left == 1 || draining_, closed, nullptr);
            if (stream.refusedStatus() != 0 && refusalLogger_)
                refusalLogger_(stream.refusedStatus(), remote);
            if (!ok || closed || stream.failed() || draining_)
                break;
        }
    }
    t_stream = nullptr;
    if (ssl) {
        if (!stream.failed())
            SSL_shutdown(ssl);
        SSL_free(ssl);
        ERR_clear_error();
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}
