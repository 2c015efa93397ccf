// varnel-server-load: a bounded load on one or more varnel-server processes on this machine.
//
//   varnel-server-load --keys FILE --target 127.0.0.1:PORT [--target ...] [--clients 200]
//                      [--seconds 60] [--max-requests N] [--wrong-key-flood N]
//
// FILE holds "NAME KEY" lines (as `varnel-server notebook add` prints for several names).
// Each client is one thread with one kept-alive connection to one target (clients are spread
// over the targets as a load balancer would); it mixes day reads of any notebook, day writes
// to the notebooks it owns, and full exports. Afterwards the last answered write of every
// (notebook, day) is read back through each target. Prints requests per second, latency
// percentiles and error counts, and how many requests took longer than the application's
// time-out for them (10 s for a day, 20 s for an export, each from the start of the request
// to the whole answer); exits 1 when any request failed or any write is missing.
//
// With --wrong-key-flood N, N more connections send wrong keys to the first target all the
// while (wrong_key_flood.h), from 127.0.0.2 on; the real clients come from 127.0.0.1.

#include "wrong_key_flood.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Target {
    std::string host;
    int port = 0;
};

struct Options {
    std::vector<Target> targets;
    std::vector<std::pair<std::string, std::string>> notebooks;  // name, key
    int clients = 200;
    int seconds = 60;
    long long maxRequests = 50'000'000;
    int wrongKeyConnections = 0;
};

enum Op { get, put, exportAll, opCount };
const char* const kOpNames[] = {"GET day", "PUT day", "GET export"};
// The application gives up on a request after this long (from its start to the whole answer).
const uint32_t kTimeoutMicros[] = {10'000'000, 10'000'000, 20'000'000};

struct ClientResult {
    std::vector<uint32_t> micros[opCount];
    long long errors[opCount] = {};
    std::map<std::pair<size_t, std::string>, std::string> lastWrite;  // (notebook, day) → body
};

[[noreturn]] void usage(const std::string& problem)
{
    std::cerr << "varnel-server-load: " << problem << "\n"
              << "usage: varnel-server-load --keys FILE --target 127.0.0.1:PORT [--target ...] [--clients N]"
                 " [--seconds N] [--max-requests N] [--wrong-key-flood N]\n";
    std::exit(2);
}

Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; i += 2) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            usage(arg + " needs a value");
        const std::string value = argv[i + 1];
        if (arg == "--target") {
            const size_t colon = value.rfind(':');
            Target t{value.substr(0, colon), colon == std::string::npos ? 0 : std::atoi(value.c_str() + colon + 1)};
            // Loopback only: this tool must never load someone else's server.
            if (t.host != "127.0.0.1" && t.host != "localhost" && t.host != "::1")
                usage("targets must be loopback addresses");
            if (t.port <= 0 || t.port > 65535)
                usage("bad port in " + value);
            o.targets.push_back(t);
        } else if (arg == "--keys") {
            std::ifstream in(value);
            std::string name, key;
            while (in >> name >> key)
                o.notebooks.emplace_back(name, key);
        } else if (arg == "--clients") {
            o.clients = std::clamp(std::atoi(value.c_str()), 1, 1000);
        } else if (arg == "--seconds") {
            o.seconds = std::clamp(std::atoi(value.c_str()), 1, 600);
        } else if (arg == "--wrong-key-flood") {
            o.wrongKeyConnections = std::clamp(std::atoi(value.c_str()), 0, 60'000);
        } else if (arg == "--max-requests") {
            o.maxRequests = std::max(1LL, std::atoll(value.c_str()));
        } else {
            usage("unknown option " + arg);
        }
    }
    if (o.targets.empty() || o.notebooks.empty())
        usage("needs --keys and at least one --target");
    return o;
}

std::string dayKey(int index)
{
    char text[16];
    std::snprintf(text, sizeof text, "2031-%02d-%02d", 1 + index / 28, 1 + index % 28);
    return text;
}

// A page of about 1 KB, shaped like an encrypted notebook's page.
std::string pageBody(const std::string& day, std::mt19937_64& random, long long serial)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string cipher = "enc:v1:";
    for (int i = 0; i < 600; ++i)
        cipher += alphabet[random() % 64];
    return R"({"date":")" + day + R"(","notes":")" + cipher + R"(","notesCategory":"private","timelineEntries":[{"id":"c1","start":"2031-01-01T09:00:00.000","end":"2031-01-01T10:00:00.000","title":"enc:v1:AAAA","note":null,"category":"business","gridX":0,"gridY":18,"gridWidth":2,"gridHeight":2,"color":null}],"todos":[{"id":"t1","text":"enc:v1:BBBB","done":false,"category":"private"}],"updatedAt":"2031-01-01T10:00:00.)"
        + std::to_string(100 + serial % 900) + R"(","holidayName":null})";
}

uint32_t percentile(std::vector<uint32_t>& sorted, double p)
{
    if (sorted.empty())
        return 0;
    return sorted[std::min(sorted.size() - 1, size_t(p * double(sorted.size())))];
}

}  // namespace

int main(int argc, char** argv)
{
    const Options o = parse(argc, argv);
    constexpr int kDays = 30;
    std::atomic<long long> issued{0};
    std::atomic<bool> stop{false};
    std::vector<ClientResult> results(size_t(o.clients));
    std::vector<std::thread> threads;

    // The flood is under way (every one of its connections answered once) before the clock starts.
    std::unique_ptr<WrongKeyFlood> flood;
    if (o.wrongKeyConnections > 0) {
        std::vector<std::string> names;
        for (const auto& notebook : o.notebooks)
            names.push_back(notebook.first);
        flood = std::make_unique<WrongKeyFlood>(o.targets[0].port, names, o.wrongKeyConnections);
        flood->start();
        if (!flood->waitUntilAnswered(30))
            std::fprintf(stderr, "not every wrong-key connection was answered within 30 s\n");
    }

    const auto started = Clock::now();
    const auto until = started + std::chrono::seconds(o.seconds);

    for (int c = 0; c < o.clients; ++c)
        threads.emplace_back([&, c] {
            ClientResult& r = results[size_t(c)];
            const Target& target = o.targets[size_t(c) % o.targets.size()];
            httplib::Client client(target.host, target.port);
            client.set_keep_alive(true);
            client.set_read_timeout(std::chrono::seconds(30));
            std::mt19937_64 random(uint64_t(c) * 7919 + 17);
            std::vector<size_t> own;
            for (size_t n = size_t(c); n < o.notebooks.size(); n += size_t(o.clients))
                own.push_back(n);
            long long serial = 0;
            while (!stop && Clock::now() < until && issued.fetch_add(1) < o.maxRequests) {
                const unsigned roll = unsigned(random() % 100);
                const Op op = roll < 10 ? exportAll : (roll < 40 && !own.empty()) ? put : get;
                const size_t notebook = op == put ? own[random() % own.size()] : random() % o.notebooks.size();
                const std::string day = dayKey(int(random() % kDays));
                const httplib::Headers headers{{"X-DB-Name", o.notebooks[notebook].first},
                                               {"X-API-Key", o.notebooks[notebook].second},
                                               {"X-App-Version", "3.0.1"}};
                std::string body;
                const auto t0 = Clock::now();
                httplib::Result result = op == exportAll ? client.Get("/api/export", headers)
                    : op == get                          ? client.Get("/api/days/" + day, headers)
                                                         : client.Put("/api/days/" + day, headers,
                                                                      body = pageBody(day, random, ++serial),
                                                                      "application/json");
                const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0).count();
                r.micros[op].push_back(uint32_t(std::min<long long>(micros, UINT32_MAX)));
                if (!result || result->status != 200) {
                    if (r.errors[0] + r.errors[1] + r.errors[2] < 3)
                        std::fprintf(stderr, "%s failed: %s\n", kOpNames[op],
                                     result ? (std::to_string(result->status) + " " + result->body).c_str()
                                            : httplib::to_string(result.error()).c_str());
                    ++r.errors[op];
                    continue;
                }
                if (op == put)
                    r.lastWrite[{notebook, day}] = body;
            }
        });
    for (auto& t : threads)
        t.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    if (flood)
        flood->stop();

    // Every last answered write must read back, through every target.
    long long checked = 0, missing = 0;
    for (const Target& target : o.targets) {
        httplib::Client client(target.host, target.port);
        for (const ClientResult& r : results)
            for (const auto& [slot, body] : r.lastWrite) {
                const httplib::Headers headers{{"X-DB-Name", o.notebooks[slot.first].first},
                                               {"X-API-Key", o.notebooks[slot.first].second}};
                const auto got = client.Get("/api/days/" + slot.second, headers);
                ++checked;
                if (!got || got->status != 200 || got->body != body)
                    ++missing;
            }
    }

    std::vector<uint32_t> all;
    long long errors = 0, total = 0, late = 0;
    std::printf("%-11s %10s %10s %10s %10s %10s %8s %8s\n", "request", "count", "per s", "p50 ms", "p99 ms", "max ms",
                "late", "errors");
    for (int op = 0; op < opCount; ++op) {
        std::vector<uint32_t> micros;
        long long opErrors = 0;
        for (ClientResult& r : results) {
            micros.insert(micros.end(), r.micros[op].begin(), r.micros[op].end());
            opErrors += r.errors[op];
        }
        std::sort(micros.begin(), micros.end());
        // Requests the application would have given up on.
        const long long opLate = micros.end() - std::upper_bound(micros.begin(), micros.end(), kTimeoutMicros[op]);
        std::printf("%-11s %10zu %10.0f %10.2f %10.2f %10.2f %8lld %8lld\n", kOpNames[op], micros.size(),
                    double(micros.size()) / elapsed, percentile(micros, 0.50) / 1000.0,
                    percentile(micros, 0.99) / 1000.0, micros.empty() ? 0.0 : micros.back() / 1000.0, opLate,
                    opErrors);
        all.insert(all.end(), micros.begin(), micros.end());
        errors += opErrors;
        late += opLate;
        total += (long long)micros.size();
    }
    std::sort(all.begin(), all.end());
    std::printf("%-11s %10lld %10.0f %10.2f %10.2f %10.2f %8lld %8lld\n", "all", total, double(total) / elapsed,
                percentile(all, 0.50) / 1000.0, percentile(all, 0.99) / 1000.0,
                all.empty() ? 0.0 : all.back() / 1000.0, late, errors);
    if (flood) {
        const WrongKeyFlood::Counts f = flood->counts();
        std::printf("wrong-key flood: %d connections from 127.0.0.2 to %s: %lld answers (%.0f/s; 401: %lld, 429: %lld, "
                    "other: %lld), %lld connections opened, %lld failed\n",
                    o.wrongKeyConnections, flood->lastAddress().c_str(), f.unauthorized + f.limited + f.other,
                    double(f.unauthorized + f.limited + f.other) / elapsed, f.unauthorized, f.limited, f.other,
                    f.connections, f.failures);
    }
    std::printf("RESULT clients=%d notebooks=%zu targets=%zu seconds=%.1f requests=%lld rps=%.0f p50_ms=%.2f "
                "p99_ms=%.2f late=%lld errors=%lld writes_checked=%lld writes_missing=%lld\n",
                o.clients, o.notebooks.size(), o.targets.size(), elapsed, total, double(total) / elapsed,
                percentile(all, 0.50) / 1000.0, percentile(all, 0.99) / 1000.0, late, errors, checked, missing);
    return errors == 0 && missing == 0 ? 0 : 1;
}
