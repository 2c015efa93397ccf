// varnel-sync-server [--port N] [--db FILE] [--api-key KEY]
//
// Serves the notebook sync API and the holiday service on 127.0.0.1 for tests and
// benchmarks. Prints "LISTENING <port>" once bound, then runs until SIGTERM or SIGINT, or
// until its standard input reaches end of file (so that it ends with the process that started
// it, however that one ends).

#include "page_store.h"
#include "sync_server.h"

#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include <pthread.h>
#include <unistd.h>

namespace {

struct Options {
    int port = 0;
    std::string dbFile;
    std::string apiKey;
};

[[noreturn]] void usage(const std::string& problem)
{
    std::cerr << "varnel-sync-server: " << problem << "\n"
              << "usage: varnel-sync-server [--port N] [--db FILE] [--api-key KEY]\n";
    std::exit(2);
}

Options parseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h")
            usage("help requested");
        if (arg != "--port" && arg != "--db" && arg != "--api-key")
            usage("unknown argument " + arg);
        if (i + 1 >= argc)
            usage(arg + " needs a value");
        const std::string value = argv[++i];
        if (arg == "--port") {
            char* end = nullptr;
            const long port = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || port < 0 || port > 65535)
                usage("--port must be a number from 0 to 65535");
            options.port = int(port);
        } else if (arg == "--db") {
            options.dbFile = value;
        } else {
            options.apiKey = value;
        }
    }
    return options;
}

PageStore* g_store = nullptr;

// Ends the process at once: open connections (delayed or trickling answers included) are
// simply dropped; the database is closed first so that a file database is left whole.
[[noreturn]] void finish()
{
    if (g_store)
        g_store->close();
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv)
{
    const Options options = parseOptions(argc, argv);

    // Writing to a connection the client has dropped must fail the write, not end the server.
    std::signal(SIGPIPE, SIG_IGN);
    // SIGTERM and SIGINT are taken by one waiting thread; every thread started from here on
    // inherits the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::unique_ptr<PageStore> store;
    try {
        store = std::make_unique<PageStore>(options.dbFile);
    } catch (const std::exception& e) {
        std::cerr << "varnel-sync-server: " << e.what() << "\n";
        return 1;
    }
    g_store = store.get();

    SyncServer server(*store, options.apiKey);
    httplib::Server http;
    http.set_tcp_nodelay(true);
    http.set_keep_alive_max_count(1000);
    http.set_keep_alive_timeout(10);
    server.install(http);

    int port = options.port;
    if (port == 0)
        port = http.bind_to_any_port("127.0.0.1");
    else if (!http.bind_to_port("127.0.0.1", port))
        port = -1;
    if (port <= 0) {
        std::cerr << "varnel-sync-server: cannot listen on 127.0.0.1:" << options.port << ": "
                  << std::strerror(errno) << "\n";
        return 1;
    }

    std::thread([stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        finish();
    }).detach();
    // A terminal on standard input is left alone (reading it from the background would stop
    // the process); Ctrl-C ends a server started by hand.
    if (!isatty(STDIN_FILENO)) {
        std::thread([] {
            char buffer[256];
            for (;;) {
                const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
                if (n == 0 || (n < 0 && errno != EINTR))
                    finish();
            }
        }).detach();
    }

    std::printf("LISTENING %d\n", port);
    std::fflush(stdout);

    if (!http.listen_after_bind()) {
        std::cerr << "varnel-sync-server: the server stopped unexpectedly\n";
        g_store->close();
        std::_Exit(1);
    }
    finish();
}
