// The sync test server's own cost, as seen by a Qt client on loopback: a ten-year export of
// encrypted pages, a single page upload, and loading that fixture.

#include "sync_test_server.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDate>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>

#include <cstdio>
#include <cstdlib>

namespace {

// Ten times 365 without leap days, so the dates from 2015-01-01 end at 2024-12-28.
constexpr int kDays = 3650;

// Points to the server owned by main(), which sets it before any benchmark runs.
SyncTestServer* g_server = nullptr;

// Text shaped like an encrypted field: a prefix and base64 of the given number of bytes.
QByteArray sealed(int bytes)
{
    // The bytes are uninitialized until the loop has filled every one of them. Random values give
    // text without the repetition a constant filler would have.
    QByteArray raw(bytes, Qt::Uninitialized);
    for (char& c : raw)
        c = char(QRandomGenerator::global()->bounded(256));
    // Base64 writes four characters for every three bytes, rounded up: 400 bytes give 536
    // characters, or 543 with the prefix.
    return "enc:v1:" + raw.toBase64();
}

// A page with encrypted notes, three cards and three to-dos: about 1.6 KB of JSON.
QByteArray page(const QString& key)
{
    // The JSON is joined without escaping. That works because the key is a date and Base64
    // contains neither quotes nor backslashes.
    QByteArray json = R"({"date":")" + key.toLatin1() + R"(","notes":")" + sealed(400)
        + R"(","notesCategory":"private","timelineEntries":[)";
    for (int i = 0; i < 3; ++i) {
        // The index is the last digit of the id, which keeps the UUID length only for 0 to 9. The
        // cards start at rows 16, 20 and 24 and are two rows high, so they do not overlap.
        json += (i ? "," : "") + QByteArray(R"({"id":"6f1c2d3e-0000-4000-8000-00000000000)") + QByteArray::number(i)
            + R"(","start":null,"end":null,"title":")" + sealed(40) + R"(","note":")" + sealed(60)
            + R"(","category":"business","gridX":0,"gridY":)" + QByteArray::number(16 + 4 * i)
            + R"(,"gridWidth":2,"gridHeight":2,"color":"#FFF9C4"})";
    }
    json += R"(],"todos":[)";
    for (int i = 0; i < 3; ++i) {
        json += (i ? "," : "") + QByteArray(R"({"id":"7a2b3c4d-0000-4000-8000-00000000000)") + QByteArray::number(i)
            + R"(","text":")" + sealed(30) + R"(","done":false,"category":"private"})";
    }
    json += R"(],"updatedAt":"2024-03-05T23:59:00.000","holidayName":null})";
    return json;
}

QByteArray tenYears()
{
    QByteArray list = "[";
    // Consecutive days give every page its own date, so no page replaces another when the list is
    // loaded.
    const QDate first(2015, 1, 1);
    for (int i = 0; i < kDays; ++i)
        list += (i ? "," : "") + page(first.addDays(i).toString(Qt::ISODate));
    return list + "]";
}

// Sends one request and waits for the whole answer; returns the body size, or -1 on failure.
qint64 fetch(QNetworkAccessManager& nam, const QByteArray& method, const QString& path,
             const QByteArray& body = {})
{
    QNetworkRequest request(QUrl(g_server->baseUrl() + path));
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("X-DB-Name", "bench");
    QNetworkReply* reply = nam.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished will not emit the signal again, and entering the loop then
    // would wait for ever.
    if (!reply->isFinished())
        loop.exec();
    // Qt also reports HTTP error statuses such as 404 as errors, so they return -1. An empty body
    // returns 0, which the callers treat as a failure too.
    const qint64 size = reply->error() == QNetworkReply::NoError ? reply->readAll().size() : -1;
    reply->deleteLater();
    return size;
}

void BM_ExportTenYears(benchmark::State& state)
{
    // Building and loading the pages happens before the loop, so only the export is timed.
    g_server->reset();
    g_server->loadPages("bench", tenYears());
    QNetworkAccessManager nam;
    qint64 bytes = 0;
    for (auto _ : state) {
        bytes = fetch(nam, "GET", "/api/export");
        if (bytes <= 0)
            state.SkipWithError("export failed");
    }
    state.counters["MB"] = double(bytes) / 1e6;
    // Multiplying the last size by the iterations gives the total because the stored pages do not
    // change between exports.
    state.SetBytesProcessed(state.iterations() * bytes);
}
// Wall time is used because the CPU time of this thread would leave out the wait for the answer.
BENCHMARK(BM_ExportTenYears)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PutOnePage(benchmark::State& state)
{
    g_server->reset();
    QNetworkAccessManager nam;
    // Built once, so making random text is not timed and every upload sends the same bytes to the
    // same date.
    const QByteArray body = page("2024-03-05");
    for (auto _ : state) {
        if (fetch(nam, "PUT", "/api/days/2024-03-05", body) <= 0)
            state.SkipWithError("upload failed");
    }
}
BENCHMARK(BM_PutOnePage)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

void BM_LoadTenYearFixture(benchmark::State& state)
{
    // The list is made outside the loop, so the figure covers loadPages() alone. There is no reset
    // between iterations: from the second one on, the pages are loaded over the same set.
    const QByteArray list = tenYears();
    for (auto _ : state)
        g_server->loadPages("bench", list);
    state.SetBytesProcessed(state.iterations() * list.size());
}
BENCHMARK(BM_LoadTenYearFixture)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Declared after the application object, so it is destroyed before it.
    SyncTestServer server;
    // No API key is passed here, and fetch() accordingly sends no key header.
    if (!server.start()) {
        std::fprintf(stderr, "cannot start the sync test server\n");
        return EXIT_FAILURE;
    }
    g_server = &server;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return EXIT_SUCCESS;
}
