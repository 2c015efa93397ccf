// The week view over ten years of cached pages (3,650 days) whose shown weeks are busy (12
// cards and 5 to-dos a day), through the real window: the time to draw the week view of a
// busy week (measured against a frame of 16.7 ms), and the time from Alt+Left / Alt+Right
// to the repainted next week (comparable with the day switch of bench_day_screen).

#include "day_fixture.h"
#include "main/app_runner.h"
#include "main/my_app.h"
#include "providers/day_notifier.h"
#include "providers/provider_scope.h"
#include "providers/settings_notifier.h"
#include "providers/week_notifier.h"
#include "scope_fixture.h"
#include "screens/day_screen.h"
#include "screens/week_mode.h"
#include "services/store/database_service.h"
#include "services/tasks/task_wait.h"
#include "week/week_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kDays = 3650;
constexpr int64_t kDayUs = 86'400'000'000LL;

// Ten years ending today, every page with 12 cards spread over the day.
QList<DayPage> busyTenYears() {
    const QString first = dateToKey(DateTime::nowLocal().addMicroseconds(-(kDays - 1) * kDayUs));
    QList<DayPage> pages = makeTenYears(first, 11, kDays);
    for (DayPage& page : pages) {
        const QList<TimelineEntry> base = page.timelineEntries;
        QList<TimelineEntry> cards;
        for (int i = 0; i < 12; ++i) {
            TimelineEntry e = base.value(i % base.size());
            e.id = page.date + u'-' + QString::number(i);
            e.gridX = (i % 2) * 2;
            e.gridY = 12 + i * 2;
            e.gridWidth = 2;
            e.gridHeight = 3;
            cards << e;
        }
        page.timelineEntries = cards;
    }
    return pages;
}

// The real window in the week view over a scope whose notebook holds the ten years.
struct Window {
    std::unique_ptr<ScopeFixture> fixture = std::make_unique<ScopeFixture>();
    std::unique_ptr<MyApp> window;
    WeekNotifier* week = nullptr;
    WeekView* view = nullptr;

    Window() {
        ProviderScope& scope = fixture->scope();
        fixture->bootedDay();
        QCoro::waitFor(scope.database().saveDaysCacheUnlessQueued(busyTenYears()));
        QCoro::waitFor(scope.settings().setWeekView(true));
        window = std::make_unique<MyApp>(scope);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) qFatal("the window was not shown");
        week = &scope.week();
        view = window->findChild<DayScreen*>()->weekMode()->view();
        waitLoaded();
        // The shown week is a full one in the past, away from today's partial page.
        moveAndWait(-1);
    }

    void waitLoaded() const {
        while (week->state().isLoading || week->state().days.size() != WeekNotifier::kDays)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    void moveAndWait(int weeks) const {
        const QString expected = addDaysToKey(week->state().firstDayKey, weeks * WeekNotifier::kDays);
        QTest::keyClick(window.get(), weeks < 0 ? Qt::Key_Left : Qt::Key_Right, Qt::AltModifier);
        while (week->state().firstDayKey != expected || week->state().isLoading)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
};

Window& window() {
    static Window w;
    return w;
}

void BM_WeekViewDraw(benchmark::State& state) {
    Window& w = window();
    int cards = 0;
    for (const DayPage& page : w.week->state().days) cards += int(page.timelineEntries.size());
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        w.view->repaint();
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    }
    state.counters["cards"] = cards;
}

void BM_WeekSwitchRepaint(benchmark::State& state) {
    Window& w = window();
    int step = 0;
    for (auto _ : state) {
        // Back and forth, so that every week shown is a cached one.
        const int weeks = step++ % 2 == 0 ? -1 : 1;
        QElapsedTimer clock;
        clock.start();
        w.moveAndWait(weeks);
        w.window->repaint();
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    }
}

// One measurement per repetition, so that the median and the spread are reported.
BENCHMARK(BM_WeekViewDraw)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(100)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeekSwitchRepaint)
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
