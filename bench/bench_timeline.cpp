// The timeline canvas while a card is dragged: one pointer step that moves the card by two
// columns and a row, followed by the canvas's repaint, with 30 overlapping cards of every
// colour on the page (titles and notes in Japanese and English). Argument 0: the repaint the
// window makes (the parts the card left and entered); 1: the whole canvas repainted.
#include "main/app_runner.h"
#include "providers/day_notifier.h"
#include "scope_fixture.h"
#include "services/tasks/task_wait.h"
#include "timeline/timeline_canvas.h"
#include "timeline/timeline_entry_form.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <benchmark/benchmark.h>

namespace {

void BM_DragStepRepaint(benchmark::State& state) {
    ScopeFixture fixture;
    DayNotifier& day = fixture.bootedDay();
    const QStringList colors = stickyColorChoices();
    for (int i = 0; i < 30; ++i) {
        TimelineEntry e;
        e.id = QStringLiteral("card-%1").arg(i);
        e.title = i % 2 ? QStringLiteral("打ち合わせ %1").arg(i) : QStringLiteral("Design review %1").arg(i);
        e.note = QStringLiteral("議題の確認と資料の共有。Bring the printed agenda and last week's notes.");
        e.start = DateTime::local(2026, 3, 7, (i * 3 / 2) % 24, (i % 2) * 30);
        e.end = e.start->addMicroseconds(int64_t(90) * 60 * 1000000);
        e.category = i % 3 ? CategoryType::private_ : CategoryType::business;
        e.gridX = i % 3;
        e.gridY = (i * 3) % 44;
        e.gridWidth = 2;
        e.gridHeight = 3 + i % 4;
        e.color = colors[i % colors.size()];
        waitForTask(day.addTimelineEntry(e));
    }
    TimelineCanvas canvas(day);
    canvas.setPage(day.state().currentDay);
    canvas.resize(800, 1344);
    canvas.show();
    if (!QTest::qWaitForWindowExposed(&canvas)) state.SkipWithError("canvas not shown");

    // Pick the lowest card (card-0) and start dragging it.
    canvas.setSelectedId(QStringLiteral("card-0"));
    const QRectF body = canvas.geometry().bodyRect(canvas.placementOf(QStringLiteral("card-0")));
    const QPointF press = body.topLeft() + QPointF(12, 12);
    QTest::mousePress(&canvas, Qt::LeftButton, {}, press.toPoint());
    QTest::mouseMove(&canvas, (press + QPointF(30, 0)).toPoint());  // past the threshold
    canvas.repaint();
    bool right = false;
    for (auto _ : state) {
        right = !right;
        const QPointF to = press + QPointF(right ? 200 : 0, right ? 28 : 0);
        QMouseEvent move(QEvent::MouseMove, to, canvas.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&canvas, &move);
        if (state.range(0) == 0) {
            // What the window does with the step: repaint the part the card left and entered.
            QCoreApplication::sendPostedEvents(&canvas, QEvent::UpdateRequest);
        } else {
            canvas.repaint();  // the whole canvas, for comparison
        }
    }
    QTest::mouseRelease(&canvas, Qt::LeftButton, {}, press.toPoint());
    for (int i = 0; i < 500 && day.pendingWork() > 0; ++i) QTest::qWait(10);
}
BENCHMARK(BM_DragStepRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    registerAppFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
