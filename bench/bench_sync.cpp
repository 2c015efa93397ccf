// Sync engine figures against the loopback test server: the once-per-run download of ten
// years of encrypted pages, an upload of 100 queued days (new days; days edited again with the
// server's page as agreed; days changed on the server too, each merged), and what one edit
// costs the UI thread before control returns to the event loop.
#include "day_fixture.h"
#include "providers/day_notifier.h"
#include "providers/provider_scope.h"
#include "scope_fixture.h"
#include "services/store/database_service.h"
#include "services/sync/encryption_service.h"
#include "services/tasks/task_wait.h"
#include "sync_test_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QSignalSpy>
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

namespace {

const QString kApiKey = QStringLiteral("bench-api-key");
const QString kEncryptionKey = QStringLiteral("bench-encryption-key");
const QString kDbName = QStringLiteral("bench_journal");

// The first caller starts the server, and the benchmarks that need it share that one instance.
// Data left by one benchmark would reach the next, so each of them calls reset() before it sets
// up. A failed start ends the process.
SyncTestServer& server() {
    static SyncTestServer s;
    if (!s.isRunning() && !s.start(kApiKey)) qFatal("sync test server did not start");
    return s;
}

NotebookProfile benchNotebook() {
    return ScopeFixture::serverNotebook(QStringLiteral("bench"), kDbName, server().baseUrl(), kApiKey, kEncryptionKey);
}

// Ten years of realistic pages, encrypted as the application would send them.
void loadEncryptedTenYears() {
    // Encrypting ten years of pages is slow and the benchmark function runs again for each
    // repetition, so the finished list is kept. Only loadPages() has to be repeated after a reset.
    static QByteArray list;
    if (list.isEmpty()) {
        EncryptionService encryption;
        const auto pages = makeTenYears();
        list = "[";
        for (qsizetype i = 0; i < pages.size(); ++i) {
            if (i) list += ',';
            // The key and database name must be the ones benchNotebook() hands to the application,
            // or the downloaded pages could not be decrypted.
            list += encryption.encryptDayPage(pages[i], kEncryptionKey, kDbName).toJsonText();
        }
        list += ']';
    }
    server().loadPages(kDbName, list);
}

// Runs this thread's event loop while waiting, because the awaited change may itself arrive as an
// event. The condition is tested once more after the deadline, so a change made in the last slice
// still counts.
void waitUntil(const std::function<bool()>& done, int timeoutMs = 60000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!done()) qFatal("benchmark fixture timed out");
}

void BM_InitialFullSyncTenYearsEncrypted(benchmark::State& state) {
    server().reset();
    loadEncryptedTenYears();
    ScopeFixture f({benchNotebook()});
    DayNotifier& day = f.bootedDay(60000);
    waitUntil([&] { return day.state().cacheRevision >= 1; });
    for (auto _ : state) {
        // The download is made once per run, so each iteration empties the cache and drops the
        // full-sync state of notebook "bench", the id given in benchNotebook(). Both steps come
        // before the clock starts and stay out of the figure.
        waitForTask(f.scope().database().clearCacheOnly());
        day.invalidateFullSyncState(QStringLiteral("bench"));
        QElapsedTimer clock;
        clock.start();
        waitForTask(day.initialFullSync());
        // SetIterationTime() takes seconds: 1,500,000,000 ns becomes 1.5 and is shown as 1500 ms.
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    // Counts the days in the cache after the last iteration, so a download that stored too few
    // pages shows up beside its time.
    const auto cached = waitForTask(f.scope().database().exportAll(std::nullopt, std::nullopt));
    state.counters["days"] = double(nlohmann::json::parse(cached.constBegin(), cached.constEnd())["days"].size());
}
// Manual time leaves out the clearing between downloads. The fixed count gives three downloads in
// each of three repetitions instead of a number chosen by the library.
BENCHMARK(BM_InitialFullSyncTenYearsEncrypted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)
    ->Repetitions(3)->ReportAggregatesOnly(true);

void BM_Upload100QueuedDays(benchmark::State& state) {
    server().reset();
    ScopeFixture f({benchNotebook()});
    DayNotifier& day = f.bootedDay(60000);
    waitUntil([&] { return day.state().cacheRevision >= 1; });
    const auto pages = makeTenYears(QStringLiteral("2040-01-01"), 7, 100);
    for (auto _ : state) {
        for (const DayPage& page : pages) {
            waitForTask(f.scope().database().persistEdit(f.scope().database().bindCurrent(), page));
        }
        QElapsedTimer clock;
        clock.start();
        waitForTask(day.syncNow(false));
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (!waitForTask(f.scope().database().getPendingChanges()).isEmpty()) qFatal("queue not empty");
    }
}
BENCHMARK(BM_Upload100QueuedDays)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The 100 days sent and agreed on once; every iteration edits each of them again (a notes line)
// and, with `changedOnServer`, first has another computer add a to-do to each on the server, so
// that every write is refused, merged and written again. Otherwise every write is conditional on
// the agreed page's tag and taken at once.
void uploadEditedAgreedDays(benchmark::State& state, bool changedOnServer) {
    server().reset();
    ScopeFixture f({benchNotebook()});
    DayNotifier& day = f.bootedDay(60000);
    waitUntil([&] { return day.state().cacheRevision >= 1; });
    DatabaseService& database = f.scope().database();
    const auto pages = makeTenYears(QStringLiteral("2040-01-01"), 7, 100);
    for (const DayPage& page : pages) waitForTask(database.persistEdit(database.bindCurrent(), page));
    waitForTask(day.syncNow(false));
    if (!waitForTask(database.getPendingChanges()).isEmpty()) qFatal("queue not empty");
    EncryptionService encryption;
    int round = 0;
    double writes = 0;
    for (auto _ : state) {
        ++round;
        QByteArray theirs = "[";
        for (const DayPage& page : pages) {
            DayPage mine = waitForTask(database.getDay(page.date)).value_or(page);
            if (changedOnServer) {
                DayPage other = mine;
                other.todos.push_back(TodoItem{QStringLiteral("other-%1").arg(round), QStringLiteral("other"), false,
                                               CategoryType::business});
                if (theirs.size() > 1) theirs += ',';
                theirs += encryption.encryptDayPage(other, kEncryptionKey, kDbName).toJsonText();
            }
            mine.notes += QStringLiteral("\nline %1").arg(round);
            mine.updatedAt = DateTime::nowLocal();
            waitForTask(database.persistEdit(database.bindCurrent(), mine));
        }
        if (changedOnServer) server().loadPages(kDbName, theirs + ']');
        server().clearLog();
        QElapsedTimer clock;
        clock.start();
        waitForTask(day.syncNow(false));
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (!waitForTask(database.getPendingChanges()).isEmpty()) qFatal("queue not empty");
        for (const QJsonObject& r : server().requestLog()) writes += r.value(QStringLiteral("method")).toString() == QStringLiteral("PUT");
    }
    state.counters["writes_per_day"] = writes / double(state.iterations()) / double(pages.size());
}

void BM_Upload100QueuedDaysBaseUnchanged(benchmark::State& state) { uploadEditedAgreedDays(state, false); }
BENCHMARK(BM_Upload100QueuedDaysBaseUnchanged)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)
    ->Repetitions(3)->ReportAggregatesOnly(true);

void BM_Upload100QueuedDaysAllChangedOnServer(benchmark::State& state) { uploadEditedAgreedDays(state, true); }
BENCHMARK(BM_Upload100QueuedDaysAllChangedOnServer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)
    ->Repetitions(3)->ReportAggregatesOnly(true);

void BM_PersistedEditUiThreadCost(benchmark::State& state) {
    ScopeFixture f({ScopeFixture::localNotebook(QStringLiteral("local"), QStringLiteral("bench_local"))});
    DayNotifier& day = f.bootedDay();
    // A realistic page is shown, so every edit writes a page of the usual size.
    const DayPage page = makeRealisticPage(QStringLiteral("2030-06-15"), 42);
    waitForTask(f.scope().database().saveDayCache(page));
    waitForTask(day.changeDate(DateTime::local(2030, 6, 15)));
    // Read only after changeDate() has finished, when currentDay is the page saved above. The page
    // must have at least one to-do.
    const QString todo = day.state().currentDay.todos.at(0).id;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto write = day.toggleTodo(todo);  // returns once the state is assigned and the write handed off
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        // Waiting after the time is taken keeps the write out of the figure, and stops 200
        // iterations from piling up writes that would disturb later ones.
        waitForTask(std::move(write));
    }
}
BENCHMARK(BM_PersistedEditUiThreadCost)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200)
    ->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
