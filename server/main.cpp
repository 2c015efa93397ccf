// varnel-server: the notebook sync server.
//
//   varnel-server [options]                 serve (the default)
//   varnel-server [options] COMMAND ...     administration (see admin_commands.h)
//
// Options: --config FILE, and --NAME VALUE for every setting of ServerConfig with "_"
// written "-" (--database or --db, --listen, --port, --tls-certificate, --tls-key,
// --max-body-bytes, ...). --watch-stdin ends the server when its standard input closes.

#include "access_log.h"
#include "admin_commands.h"
#include "api_handler.h"
#include "guarded_server.h"
#include "server_config.h"
#include "storage.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <thread>

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Goes to standard output for --help, and to standard error after the message about a wrong
// command line.
constexpr const char* kHelp =
    "usage: varnel-server [--config FILE] [--db DATABASE] [--listen ADDRESS] [--port N]\n"
    "                     [--tls-certificate FILE --tls-key FILE] [--SETTING VALUE ...] [COMMAND ...]\n"
    "\n"
    "DATABASE is a SQLite file (default pages.db) or a postgresql:// URI.\n"
    "Settings: listen, port, database, database_connections, tls_certificate, tls_key,\n"
    "  max_body_bytes, max_header_bytes, max_connections, max_connections_per_address,\n"
    "  key_failures_per_minute, request_timeout_seconds, idle_timeout_seconds,\n"
    "  max_pages_per_notebook, max_bytes_per_notebook, max_exports_per_notebook, access_log;\n"
    "  also read from VARNEL_SERVER_<SETTING>. SIGHUP opens the access log file again.\n"
    "Commands:\n"
    "  notebook add NAME...         create notebooks and print their new access keys once\n"
    "  notebook list                list notebooks\n"
    "  notebook rotate-key NAME     replace a notebook's key and print the new one once\n"
    "  notebook remove NAME --yes   delete a notebook with all its pages\n"
    "  reports [--notebook NAME] [--limit N]   list problem reports, one JSON object a line\n"
    "  copy --to DATABASE           copy everything into another (empty) database\n";

// An empty command means that the program serves.
struct CommandLine {
    ServerConfig config;
    std::vector<std::string> command;
    bool watchStdin = false;
};

// Settings are collected first and applied after the loop, so their rank does not depend on where
// --config stands. For "--max-body-bytes 1000 --config a.conf notebook list" the loop stops at i =
// 5 with one setting and the file name kept, and the command becomes "notebook", "list".
CommandLine parse(int argc, char** argv)
{
    CommandLine line;
    std::vector<std::pair<std::string, std::string>> settings;
    std::string configFile;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        // The first argument without "--" begins the command; everything after it, such as --yes
        // or --to, is left for the command to read.
        if (arg.rfind("--", 0) != 0)
            break;
        if (arg == "--help" || arg == "-h") {
            std::cout << kHelp;
            std::exit(0);
        }
        if (arg == "--watch-stdin") {
            line.watchStdin = true;
            continue;
        }
        // Every option from here on takes the next argument as its value, whatever that looks
        // like.
        if (i + 1 >= argc)
            throw std::invalid_argument(arg + " needs a value");
        std::string name = arg.substr(2);
        for (char& c : name)
            c = c == '-' ? '_' : c;
        if (name == "db")
            name = "database";
        if (name == "config")
            configFile = argv[++i];
        else
            settings.emplace_back(name, argv[++i]);
    }
    if (!configFile.empty())
        line.config.loadFile(configFile);
    // The order sets the rank: the file first, then the environment, and the command line last.
    line.config.loadEnvironment();
    for (const auto& [name, value] : settings)
        line.config.set(name, value);
    line.command.assign(argv + i, argv + argc);
    return line;
}

// The signal and standard input threads reach the server and the log through these two, so they
// must be set before those threads start.
GuardedServer* g_server = nullptr;
AccessLog* g_log = nullptr;

}  // namespace

// Returns 2 for a wrong command line, 1 when starting or serving fails and 0 after a normal stop;
// an administration command supplies its own exit code.
int main(int argc, char** argv)
{
    // Writing to a connection the client has dropped must fail the write, not end the server.
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    CommandLine line;
    try {
        line = parse(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "varnel-server: " << e.what() << "\n" << kHelp;
        return 2;
    }
    const ServerConfig& config = line.config;
    // The database and the access log are readable by the server's own user only.
    umask(0077);

    // When serving, SIGTERM, SIGINT and SIGHUP are taken by one waiting thread; every thread
    // (the storage's too) inherits the blocked mask. Administration commands keep the defaults.
    if (line.command.empty())
        pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::unique_ptr<Storage> storage;
    try {
        // An administration command asks for two connections, whatever the configuration says.
        storage = openStorage(config.database, line.command.empty() ? config.databaseConnections : 2);
    } catch (const std::exception& e) {
        std::cerr << "varnel-server: " << e.what() << "\n";
        return 1;
    }
    // Commands leave before a port is bound or the access log is opened, so they need neither.
    if (!line.command.empty())
        return runAdminCommand(*storage, line.command, std::cout, std::cerr);


    GuardedServer::Limits limits;
    limits.headerBytes = size_t(config.maxHeaderBytes);
    limits.bodyBytes = size_t(config.maxBodyBytes);
    limits.requestTimeout = std::chrono::seconds(config.requestTimeoutSeconds);
    limits.idleTimeout = std::chrono::seconds(config.idleTimeoutSeconds);
    limits.maxConnections = size_t(config.maxConnections);
    limits.maxConnectionsPerAddress = size_t(config.maxConnectionsPerAddress);
    GuardedServer http(limits);
    ApiHandler::Limits apiLimits;
    apiLimits.notebookQuota = {config.maxPagesPerNotebook, config.maxBytesPerNotebook};
    apiLimits.exportsPerNotebook = size_t(config.maxExportsPerNotebook);
    apiLimits.keyFailuresPerMinute = config.keyFailuresPerMinute;
    std::unique_ptr<ApiHandler> api;
    try {
        api = std::make_unique<ApiHandler>(*storage, apiLimits);
    } catch (const std::exception& e) {
        std::cerr << "varnel-server: " << e.what() << "\n";
        return 1;
    }
    api->install(http);
    std::unique_ptr<AccessLog> log;
    try {
        log = std::make_unique<AccessLog>(config.accessLog);
        // Either setting alone asks for TLS, so an incomplete pair goes to useTls instead of being
        // ignored.
        if (!config.tlsCertificate.empty() || !config.tlsKey.empty())
            http.useTls(config.tlsCertificate, config.tlsKey);
    } catch (const std::exception& e) {
        std::cerr << "varnel-server: " << e.what() << "\n";
        return 1;
    }
    http.set_logger([&log](const httplib::Request& req, const httplib::Response& res) {
        // Refused requests are left to the refusal logger set below, which gets only a status and
        // an address.
        if (GuardedServer::requestRefused())
            return;
        const auto elapsed = std::chrono::steady_clock::now() - GuardedServer::requestStart();
        log->request(req, res, std::chrono::duration<double, std::milli>(elapsed).count(),
                     GuardedServer::answerBytesSent(), GuardedServer::answerComplete(req, res));
    });
    http.setRefusalLogger([&log](int status, const std::string& remote) { log->refusal(status, remote); });

    // Port 0 lets the system choose a free port; the variable then holds the real one, while the
    // configuration still says 0. A failed bind becomes -1, so one test covers both ways.
    int port = config.port;
    if (port == 0)
        port = http.bind_to_any_port(config.listen);
    else if (!http.bind_to_port(config.listen, port))
        port = -1;
    if (port <= 0) {
        // Copied at once, because writing the message may itself change errno.
        const int error = errno;
        std::cerr << "varnel-server: cannot listen on " << config.listen << ":" << config.port << " (setting port): "
                  << std::strerror(error) << "\n";
        if (error == EADDRINUSE)
            std::cerr << "varnel-server: another program (perhaps another varnel-server) uses this port; every "
                         "server process needs a port of its own\n";
        return 1;
    }
    // A limit of 50 connections still gives a backlog of 128; a limit of 1000 gives 1000.
    http.setBacklog(std::max(128, config.maxConnections));
    g_server = &http;
    g_log = log.get();
    // The signal set is copied into the thread, which is never joined. It relies on the signals
    // being blocked, as sigwait can only collect them reliably that way.
    std::thread([signals] {
        for (;;) {
            int signal = 0;
            sigwait(&signals, &signal);
            if (signal != SIGHUP)
                break;
            // Log rotation moved the file away: go on in a new one.
            if (const std::string problem = g_log->reopen(); !problem.empty())
                std::fprintf(stderr, "varnel-server: %s\n", problem.c_str());
        }
        // After the first SIGTERM or SIGINT this thread ends while the signals stay blocked, so a
        // second one does not hurry the stop.
        g_server->drain();
    }).detach();
    if (line.watchStdin) {
        std::thread([] {
            char buffer[256];
            for (;;) {
                const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
                // What arrives on standard input is thrown away; only its end or a real error
                // counts, and an interrupted read is tried again.
                if (n == 0 || (n < 0 && errno != EINTR)) {
                    g_server->drain();
                    return;
                }
            }
        }).detach();
    }

    // For PostgreSQL only the engine is named, since a connection URI can contain a password.
    std::fprintf(stderr, "varnel-server: serving %s on %s://%s:%d (%s, schema version %d)\n",
                 storage->engine().c_str(), config.tlsCertificate.empty() ? "http" : "https", config.listen.c_str(),
                 port, storage->engine() == "sqlite" ? config.database.c_str() : "postgresql",
                 storage->schemaVersion());
    // Standard output carries the port actually bound, for a program that started the server with
    // port 0. The flush matters because output to a pipe is buffered and the line would otherwise
    // not arrive.
    std::printf("LISTENING %d\n", port);
    std::fflush(stdout);

    // Blocks while the server runs; draining from one of the threads above is what makes it return
    // on request.
    const bool ok = http.listen_after_bind();
    // Every connection has finished: close the database before leaving.
    storage.reset();
    std::fprintf(stderr, "varnel-server: stopped\n");
    return ok ? 0 : 1;
}
