// The day screen over ten years of cached pages (3,650 days): the whole program's start to
// its first painted day page and its resident memory then (the real VARNEL executable,
// started afresh for each run over a prepared home folder), and the time from a key press
// to the repainted page when switching days (in process, through the real window).

#include "day_fixture.h"
#include "main/app_runner.h"
#include "main/my_app.h"
#include "providers/day_notifier.h"
#include "providers/provider_scope.h"
#include "scope_fixture.h"
#include "services/store/database_service.h"
#include "services/tasks/task_wait.h"

#include <QApplication>
#include <QCoroFuture>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kDays = 3650;
constexpr int64_t kDayUs = 86'400'000'000LL;

// Ten years of pages ending today, so that the start shows a cached day.
QList<DayPage> tenYearsToToday() {
    const QString first = dateToKey(DateTime::nowLocal().addMicroseconds(-(kDays - 1) * kDayUs));
    return makeTenYears(first, 7, kDays);
}

// A home folder as a user's after some years: preferences and a notebook of 3,650 days.
struct PreparedHome {
    QTemporaryDir dir;
    QString home() const { return dir.filePath(QStringLiteral("home")); }
    QString config() const { return dir.filePath(QStringLiteral("config")); }

    PreparedHome() {
        const QString documents = QDir(home()).filePath(QStringLiteral("Documents"));
        QDir().mkpath(documents);
        QDir().mkpath(config());
        DatabaseService store(documents);
        QCoro::waitFor(qCoro(store.init(QStringLiteral("varnel_local"))).waitForFinished());
        QCoro::waitFor(store.saveDaysCacheUnlessQueued(tenYearsToToday()));
    }
};

struct StartFigures {
    double ms = -1;
    double residentMb = -1;
};

long residentKb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Starts VARNEL and waits for its "Day page first painted" line.
StartFigures startOnce(const PreparedHome& home) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.home());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.config());
    env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/VARNEL");
    StartFigures figures;
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    QByteArray output;
    while (clock.elapsed() < 20000) {
        if (!process.waitForReadyRead(20000)) break;
        output += process.readAll();
        if (output.contains("Day page first painted")) {
            figures.ms = clock.nsecsElapsed() / 1e6;
            figures.residentMb = residentKb(process.processId()) / 1024.0;
            break;
        }
    }
    process.kill();
    process.waitForFinished(5000);
    return figures;
}

void BM_StartToFirstPaintedPage(benchmark::State& state) {
    static PreparedHome home;
    static const bool warmed = (startOnce(home), true);  // writes the preferences, warms the caches
    Q_UNUSED(warmed);
    double residentMb = 0;
    for (auto _ : state) {
        const StartFigures f = startOnce(home);
        if (f.ms < 0) {
            state.SkipWithError("VARNEL did not report its first painted page");
            return;
        }
        state.SetIterationTime(f.ms / 1000.0);
        residentMb = f.residentMb;
    }
    state.counters["resident_MB"] = residentMb;
}

// The real window over a scope whose notebook holds the ten years.
struct Window {
    std::unique_ptr<ScopeFixture> fixture = std::make_unique<ScopeFixture>();
    std::unique_ptr<MyApp> window;
    DayNotifier* day = nullptr;

    Window() {
        ProviderScope& scope = fixture->scope();
        day = &fixture->bootedDay();
        QCoro::waitFor(scope.database().saveDaysCacheUnlessQueued(tenYearsToToday()));
        window = std::make_unique<MyApp>(scope);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) qFatal("the window was not shown");
    }
};

void BM_DaySwitchRepaint(benchmark::State& state) {
    static Window w;
    int step = 0;
    for (auto _ : state) {
        // Back and forth, so that every page shown is a cached one.
        const bool back = step++ % 2 == 0;
        const QString expected =
            dateToKey(dayKeyToDate(w.day->state().currentDay.date).addMicroseconds(back ? -kDayUs : kDayUs));
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(w.window.get(), back ? Qt::Key_Left : Qt::Key_Right, Qt::AltModifier);
        while (w.day->state().currentDay.date != expected || w.day->state().isLoading) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        w.window->repaint();
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    }
}

// One measurement per repetition, so that the median and the spread are reported.
BENCHMARK(BM_StartToFirstPaintedPage)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DaySwitchRepaint)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(100)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    registerAppFonts();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
