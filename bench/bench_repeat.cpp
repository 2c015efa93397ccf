// A card repeated every day for a year (365 copies) on a notebook with a busy year before it
// and after it (12 cards a day): the time from the confirmation to every copy written and
// queued and the series remembered, and the longest time the UI thread was busy meanwhile
// (a timer that should fire every millisecond measures the longest gap between its firings).

#include "day_fixture.h"
#include "models/day_key.h"
#include "providers/day_notifier.h"
#include "providers/provider_scope.h"
#include "providers/repeat_cards.h"
#include "scope_fixture.h"
#include "services/store/database_service.h"
#include "services/tasks/task_wait.h"
#include "timeline/repeat_flow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kDays = 730;

// Two busy years around today, and a card on today's page.
struct Notebook {
    std::unique_ptr<ScopeFixture> fixture = std::make_unique<ScopeFixture>();
    DayNotifier* day = nullptr;
    TimelineEntry card;

    Notebook() {
        day = &fixture->bootedDay();
        const QString today = day->state().currentDay.date;
        QList<DayPage> pages = makeTenYears(addDaysToKey(today, -kDays / 2), 11, kDays);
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
        waitForTask(fixture->scope().database().saveDaysCacheUnlessQueued(pages));
        waitForTask(day->changeDay(today));
        card.id = QStringLiteral("repeated");
        card.title = QStringLiteral("Stretch");
        const QDate d = calendarDateOfKey(today);
        card.start = DateTime::local(d.year(), d.month(), d.day(), 7, 0);
        card.gridY = 14;
        waitForTask(day->addTimelineEntry(card));
    }
};

void BM_RepeatDailyForAYear(benchmark::State& state) {
    double longestStallMs = 0;
    int copies = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Notebook notebook;
        RepeatRule rule;
        rule.frequency = RepeatFrequency::daily;
        rule.count = 366;
        QElapsedTimer gap;
        qint64 longest = 0;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longest = std::max(longest, gap.nsecsElapsed());
            gap.restart();
        });
        state.ResumeTiming();

        QElapsedTimer clock;
        clock.start();
        gap.start();
        ticker.start();
        const RepeatCards::Result result = waitForTask(notebook.fixture->scope().repeatCards().repeat(
            notebook.day->state().currentDay.date, notebook.card, rule, repeat_flow::cardPlacement()));
        while (notebook.day->pendingWork() > 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        ticker.stop();
        if (!result.written) state.SkipWithError("the copies were not written");
        copies = result.changed;
        longestStallMs = std::max(longestStallMs, longest / 1e6);
    }
    state.counters["copies"] = copies;
    state.counters["longest_ui_stall_ms"] = longestStallMs;
}

BENCHMARK(BM_RepeatDailyForAYear)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
