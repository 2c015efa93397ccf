// The local store over ten years of realistic pages (3,650 cached days): search, month marks,
// backup export and import, the write path of one edit, and how long a search over all days
// keeps the UI thread's event loop from running.

#include "day_fixture.h"
#include "services/store/database_service.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>

namespace {

constexpr int kRepetitions = 15;

const char* const kRareWord = "zyxquartz";    // in 1 % of the days
const char* const kJapaneseWord = "蛍石";      // two characters, in another 1 % of the days
const char* const kAbsentWord = "plumbago";   // in none

double minimum(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double maximum(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

void wait(QFuture<void> future) { QCoro::waitFor(qCoro(future).waitForFinished()); }

// One store holding the ten years, shared by the benchmarks.
struct Store {
    QTemporaryDir dir;
    DatabaseService service{dir.path()};
    QList<DayPage> pages;
    QByteArray backup;

    Store() {
        pages = makeTenYears(QStringLiteral("2015-01-01"), 1, 3650);
        plantNeedle(pages, QString::fromUtf8(kRareWord), 100, 0);
        plantNeedle(pages, QString::fromUtf8(kJapaneseWord), 100, 50);
        wait(service.init(QStringLiteral("bench")));
        QCoro::waitFor(service.saveDaysCacheUnlessQueued(pages));
        backup = QCoro::waitFor(service.exportAll(std::nullopt, std::nullopt));
        // As in a local notebook, whose queue is never sent: every day is also queued.
        QCoro::waitFor(service.importAll(backup));
    }
};

Store& store() {
    static Store s;
    return s;
}

#ifdef Q_OS_UNIX
// Processor time counted by `clock`.
qint64 cpuNanoseconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
#else
// Where there is no processor-time clock: the wall clock.
qint64 cpuNanoseconds(int) {
    static QElapsedTimer wall;
    if (!wall.isValid()) wall.start();
    return wall.nsecsElapsed();
}
constexpr int CLOCK_PROCESS_CPUTIME_ID = 0;
constexpr int CLOCK_THREAD_CPUTIME_ID = 0;
#endif

// Processor time of all threads of the process.
qint64 processNanoseconds() { return cpuNanoseconds(CLOCK_PROCESS_CPUTIME_ID); }

// The search the search screen runs: hits cut from the stored text, all of them.
void searchAll(benchmark::State& state, const char* word, qsizetype expected) {
    auto& svc = store().service;
    const QString query = QString::fromUtf8(word);
    qsizetype found = 0;
    const qint64 cpuBefore = processNanoseconds();
    for (auto _ : state) {
        found = QCoro::waitFor(svc.searchHits(query, std::nullopt, std::nullopt, std::nullopt)).hits.size();
    }
    // Processor time of all threads per search: unlike the wall clock, it leaves out the time
    // the threads wait for a core that other processes hold.
    state.counters["cpu_ms"] = double(processNanoseconds() - cpuBefore) / 1e6 / double(state.iterations());
    if (expected >= 0 && found != expected) state.SkipWithError("unexpected number of results");
    state.counters["results"] = double(found);
}

const char* const kCommonWord = "budget";  // on about half of the days

void BM_SearchRareWord(benchmark::State& state) { searchAll(state, kRareWord, 37); }
void BM_SearchAbsentWord(benchmark::State& state) { searchAll(state, kAbsentWord, 0); }
void BM_SearchJapaneseTwoCharacters(benchmark::State& state) { searchAll(state, kJapaneseWord, 36); }
void BM_SearchCommonWord(benchmark::State& state) { searchAll(state, kCommonWord, -1); }

// The first batch the search screen shows before the rest are found.
void BM_SearchCommonWordFirstBatch(benchmark::State& state) {
    auto& svc = store().service;
    const QString query = QString::fromUtf8(kCommonWord);
    qsizetype found = 0;
    for (auto _ : state) {
        found = QCoro::waitFor(svc.searchHits(query, std::nullopt, std::nullopt, std::nullopt, 30)).hits.size();
    }
    if (found != 30) state.SkipWithError("unexpected number of results");
}

// For comparison: the same common word with every matching page decoded in full.
void BM_SearchCommonWordDecodingPages(benchmark::State& state) {
    auto& svc = store().service;
    const QString query = QString::fromUtf8(kCommonWord);
    qsizetype found = 0;
    for (auto _ : state) {
        found = QCoro::waitFor(svc.searchDays(query, std::nullopt, std::nullopt, std::nullopt)).size();
    }
    state.counters["results"] = double(found);
}

// The UI thread's own processor time: unlike the wall clock it does not count the time the
// thread waits for a core that other processes hold.
qint64 uiThreadNanoseconds() { return cpuNanoseconds(CLOCK_THREAD_CPUTIME_ID); }

// The longest stretch during a search over all days in which the UI thread's event loop could
// not run: a zero-interval timer ticks on every pass of the loop, and the largest amount of
// the UI thread's processor time between two ticks (or the start, or the end) is the figure.
// The largest wall-clock gap is reported beside it.
void BM_SearchUiThreadBlocked(benchmark::State& state) {
    auto& svc = store().service;
    const QString query = QString::fromUtf8(kRareWord);
    QElapsedTimer wall;
    qint64 lastCpu = 0, lastWall = 0, longestCpu = 0, longestWall = 0;
    auto mark = [&] {
        const qint64 cpu = uiThreadNanoseconds(), now = wall.nsecsElapsed();
        longestCpu = std::max(longestCpu, cpu - lastCpu);
        longestWall = std::max(longestWall, now - lastWall);
        lastCpu = cpu;
        lastWall = now;
    };
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, mark);
    tick.start();
    std::vector<double> walls;
    for (auto _ : state) {
        longestCpu = longestWall = 0;
        wall.start();
        lastWall = 0;
        lastCpu = uiThreadNanoseconds();
        auto task = svc.searchHits(query, std::nullopt, std::nullopt, std::nullopt);
        mark();  // the call itself runs up to its first wait
        QCoro::waitFor(std::move(task));
        mark();
        state.SetIterationTime(double(longestCpu) / 1e9);
        walls.push_back(double(longestWall) / 1e6);
    }
    tick.stop();
    std::sort(walls.begin(), walls.end());
    state.counters["wall_gap_ms"] = walls[walls.size() / 2];
}

void BM_DatesWithContentForMonth(benchmark::State& state) {
    auto& svc = store().service;
    int month = 0;
    for (auto _ : state) {
        const auto marks = QCoro::waitFor(svc.getDatesWithContentForMonth(2015 + month / 12, 1 + month % 12));
        benchmark::DoNotOptimize(marks.size());
        month = (month + 1) % 120;
    }
}

void BM_ExportAll(benchmark::State& state) {
    auto& svc = store().service;
    qsizetype bytes = 0;
    for (auto _ : state) bytes = QCoro::waitFor(svc.exportAll(std::nullopt, std::nullopt)).size();
    state.counters["MB"] = double(bytes) / 1e6;
}

// Every run imports the whole backup into a fresh notebook.
void BM_ImportAll(benchmark::State& state) {
    Store& s = store();
    QTemporaryDir dir;
    DatabaseService svc(dir.path());
    int run = 0;
    QString previous;
    for (auto _ : state) {
        state.PauseTiming();
        const QString name = QStringLiteral("import%1").arg(run++);
        wait(svc.switchDatabase(name));
        if (!previous.isEmpty()) QFile::remove(svc.databasePath(previous));
        previous = name;
        state.ResumeTiming();
        QCoro::waitFor(svc.importAll(s.backup));
    }
}

// One edit: the page goes to the cache and the day's queue row (one of 3,650) is overwritten,
// both in one transaction.
void BM_EditWritePath(benchmark::State& state) {
    auto& s = store();
    int i = 0;
    for (auto _ : state) {
        DayPage page = s.pages[i % s.pages.size()];
        page.notes += QStringLiteral("x");
        QCoro::waitFor(s.service.persistEdit(s.service.bindCurrent(), page));
        i += 37;
    }
}

// The same edit written as two separate operations (cache, then queue), for comparison.
void BM_EditWritePathTwoOperations(benchmark::State& state) {
    auto& s = store();
    int i = 0;
    for (auto _ : state) {
        DayPage page = s.pages[i % s.pages.size()];
        page.notes += QStringLiteral("y");
        QCoro::waitFor(s.service.saveDayCache(page));
        QCoro::waitFor(s.service.addPendingChange(page.date, QString::fromUtf8(page.toJsonText())));
        i += 37;
    }
}

// Median and spread (min, max, standard deviation) over repeated runs.
void withStatistics(benchmark::internal::Benchmark* b) {
    b->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics("min", minimum)
        ->ComputeStatistics("max", maximum)
        ->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_SearchRareWord)->UseRealTime()->Apply(withStatistics);
BENCHMARK(BM_SearchAbsentWord)->UseRealTime()->Apply(withStatistics);
BENCHMARK(BM_SearchJapaneseTwoCharacters)->UseRealTime()->Apply(withStatistics);
BENCHMARK(BM_SearchCommonWord)->UseRealTime()->Apply(withStatistics);
BENCHMARK(BM_SearchCommonWordFirstBatch)->UseRealTime()->Apply(withStatistics);
BENCHMARK(BM_SearchCommonWordDecodingPages)->UseRealTime()->Iterations(3)->Apply(withStatistics);
BENCHMARK(BM_SearchUiThreadBlocked)->UseManualTime()->Apply(withStatistics);
BENCHMARK(BM_DatesWithContentForMonth)->UseRealTime()->Apply(withStatistics);
BENCHMARK(BM_ExportAll)->UseRealTime()->Iterations(3)->Apply(withStatistics);
BENCHMARK(BM_ImportAll)->UseRealTime()->Iterations(2)->Apply(withStatistics);
BENCHMARK(BM_EditWritePath)->UseRealTime()->Apply(withStatistics);
BENCHMARK(BM_EditWritePathTwoOperations)->UseRealTime()->Apply(withStatistics);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
