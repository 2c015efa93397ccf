// Cost of writing and reading the JSON form of one busy page (20 cards, 20 to-dos).
#include "models/day_page.h"

#include <benchmark/benchmark.h>

namespace {

// Times writing one page as JSON text and reading it back, as two independent benchmarks. Both
// take their page from busyPage(); the decoding one encodes it once before its loop and then
// parses that same text repeatedly. The page carries the current time, so pages from two calls are
// not identical, and neither benchmark compares its result with the source.
DayPage busyPage() {
    DayPage page = DayPage::empty(QStringLiteral("2024-05-03"));
    QList<TimelineEntry> entries;
    QList<TodoItem> todos;
    for (int i = 0; i < 20; ++i) {
        TimelineEntry e;
        // The counter is padded to twelve digits, so i = 7 ends in 000000000007; each id is
        // distinct and equally long.
        e.id = QStringLiteral("3f2c8a6e-0d4b-4c1e-9a57-%1").arg(i, 12, 10, QChar(u'0'));
        e.start = DateTime::local(2024, 5, 3, i % 24, 30);
        // A card runs from half past to the next full hour: i = 8 gives 8:30 to 9:00. The cap at
        // 23 keeps the hour from becoming 24.
        e.end = DateTime::local(2024, 5, 3, i % 24 + 1 > 23 ? 23 : i % 24 + 1, 0);
        e.title = QStringLiteral("打ち合わせ %1 with the design team").arg(i);
        e.note = QStringLiteral("資料を準備する。Bring the printed agenda and the budget sheet. #%1").arg(i);
        e.category = i % 2 ? CategoryType::business : CategoryType::private_;
        e.gridX = i % 4;
        // Twice the start hour, so i = 19 gives 38; gridX meanwhile cycles through 0 to 3.
        e.gridY = (i * 2) % 48;
        e.color = QStringLiteral("#FFF9C4");
        entries.push_back(e);
        todos.push_back({QStringLiteral("9b1d2e3f-4a5b-4c6d-8e7f-%1").arg(i, 12, 10, QChar(u'0')),
                         QStringLiteral("牛乳を買う / buy milk %1").arg(i), i % 3 == 0,
                         i % 2 ? CategoryType::business : CategoryType::private_});
    }
    return page.copyWith({.notes = QStringLiteral("今日は一日中雨だった。Worked from home and finished the report. ")
                                       .repeated(4),
                          .timelineEntries = entries,
                          .todos = todos,
                          .updatedAt = DateTime::nowLocal()});
}

void BM_EncodePage(benchmark::State& state) {
    const DayPage page = busyPage();
    for (auto _ : state) benchmark::DoNotOptimize(page.toJsonText());
}
BENCHMARK(BM_EncodePage)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_DecodePage(benchmark::State& state) {
    const QByteArray json = busyPage().toJsonText();
    // The text's length is shown beside the timing, since the decoding time depends on it.
    state.SetLabel(QByteArray::number(json.size()).toStdString() + " bytes");
    for (auto _ : state) benchmark::DoNotOptimize(DayPage::fromJsonText(json));
}
BENCHMARK(BM_DecodePage)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
