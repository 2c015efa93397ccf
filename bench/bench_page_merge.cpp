// Cost of the three-way merge of two busy pages (20 cards, 20 to-dos, 40 lines of notes) that
// both changed since the page they last agreed on: edits, additions, deletions, cards brought
// to the front, clashes, and notes changed in different places or on the same lines.
#include "models/page_merge.h"

#include <benchmark/benchmark.h>

namespace {

DayPage busyPage() {
    DayPage page = DayPage::empty(QStringLiteral("2024-05-03"));
    QList<TimelineEntry> entries;
    QList<TodoItem> todos;
    for (int i = 0; i < 20; ++i) {
        TimelineEntry e;
        e.id = QStringLiteral("3f2c8a6e-0d4b-4c1e-9a57-%1").arg(i, 12, 10, QChar(u'0'));
        e.start = DateTime::local(2024, 5, 3, i % 24, 30);
        e.end = DateTime::local(2024, 5, 3, i % 24 + 1 > 23 ? 23 : i % 24 + 1, 0);
        e.title = QStringLiteral("打ち合わせ %1 with the design team").arg(i);
        e.note = QStringLiteral("資料を準備する。Bring the printed agenda and the budget sheet. #%1").arg(i);
        e.category = i % 2 ? CategoryType::business : CategoryType::private_;
        e.gridX = i % 4;
        e.gridY = (i * 2) % 48;
        e.color = QStringLiteral("#FFF9C4");
        entries.push_back(e);
        todos.push_back({QStringLiteral("9b1d2e3f-4a5b-4c6d-8e7f-%1").arg(i, 12, 10, QChar(u'0')),
                         QStringLiteral("牛乳を買う / buy milk %1").arg(i), i % 3 == 0,
                         i % 2 ? CategoryType::business : CategoryType::private_});
    }
    QStringList lines;
    for (int i = 0; i < 40; ++i) lines << QStringLiteral("%1. 今日は一日中雨だった。Worked from home on the report.").arg(i);
    return page.copyWith({.notes = lines.join(u'\n'),
                          .timelineEntries = entries,
                          .todos = todos,
                          .updatedAt = DateTime::local(2024, 5, 3, 9)});
}

struct Sides {
    DayPage base;
    DayPage local;
    DayPage server;
};

// `sameLines`: both sides also rewrite the same line of the notes.
Sides divergedPages(bool sameLines) {
    Sides s{busyPage(), busyPage(), busyPage()};
    QStringList localNotes = s.local.notes.split(u'\n');
    QStringList serverNotes = s.server.notes.split(u'\n');
    for (int i = 0; i < 20; i += 4) {
        s.local.todos[i].done = !s.local.todos[i].done;
        s.server.todos[i + 1].text += QStringLiteral(" (変更)");
        s.local.timelineEntries[i].gridY += 2;
        s.server.timelineEntries[i].gridY += 4;  // a clash
        s.server.timelineEntries[i + 2].title = QStringLiteral("新しい題");
        localNotes[i] += QStringLiteral(" ここ");
        serverNotes[i + 2] += QStringLiteral(" そこ");
    }
    if (sameLines) {
        localNotes[39] = QStringLiteral("この行はこちらで書き換えた");
        serverNotes[39] = QStringLiteral("この行はあちらで書き換えた");
    }
    // Cards brought to the front on both sides, to-dos and cards added and deleted.
    s.local.timelineEntries.move(3, 19);
    s.server.timelineEntries.move(7, 19);
    for (int i = 0; i < 3; ++i) {
        TimelineEntry added = s.local.timelineEntries[0];
        added.id = QStringLiteral("local-new-%1").arg(i);
        s.local.timelineEntries.push_back(added);
        s.server.todos.push_back({QStringLiteral("server-new-%1").arg(i), QStringLiteral("追加"), false, CategoryType::private_});
    }
    s.local.todos.removeAt(18);
    s.server.timelineEntries.removeAt(15);
    s.local.notes = localNotes.join(u'\n');
    s.server.notes = serverNotes.join(u'\n');
    s.local.updatedAt = DateTime::local(2024, 5, 3, 10);
    s.server.updatedAt = DateTime::local(2024, 5, 3, 11);
    return s;
}

void BM_MergeBusyPages(benchmark::State& state) {
    const Sides s = divergedPages(state.range(0) != 0);
    const DateTime now = DateTime::local(2024, 5, 3, 12);
    const QString separator = QStringLiteral("--- 別のコンピューターから ---");
    for (auto _ : state) benchmark::DoNotOptimize(mergeDayPages(s.base, s.local, s.server, now, separator));
}
BENCHMARK(BM_MergeBusyPages)
    ->ArgName("sameLines")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
