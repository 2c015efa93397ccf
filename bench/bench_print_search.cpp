// Printing and search figures: a busy day page to PDF bytes, and a search over ten years of
// cached days from Enter to the first painted result card.

#include "day_fixture.h"
#include "l10n/app_strings.h"
#include "main/app_runner.h"
#include "print/print_texts_of.h"
#include "providers/search_notifier.h"
#include "scope_fixture.h"
#include "search/search_result_list.h"
#include "search/search_screen.h"
#include "services/print/pdf_export_service.h"
#include "services/store/database_service.h"
#include "services/tasks/task_wait.h"

#include <QApplication>
#include <QLineEdit>
#include <benchmark/benchmark.h>

namespace {

// A full day: long notes, 12 cards with notes, 16 to-dos.
DayPage busyPage() {
    DayPage page = makeRealisticPage(QStringLiteral("2024-05-03"), 7);
    page.holidayName = QStringLiteral("憲法記念日");
    const DayPage more = makeRealisticPage(QStringLiteral("2024-05-04"), 8);
    const DayPage extra = makeRealisticPage(QStringLiteral("2024-05-05"), 9);
    page.notes += QStringLiteral("\n") + more.notes + QStringLiteral("\n") + extra.notes;
    for (const DayPage& p : {more, extra}) {
        page.timelineEntries += p.timelineEntries;
        page.todos += p.todos;
    }
    // mid() returns a separate list, so the page can be extended with a part of itself. The
    // repeated cards keep the ids and times of the ones they copy.
    page.timelineEntries += page.timelineEntries.mid(0, 4);
    page.todos += page.todos.mid(0, 1);
    return page;
}

void BM_BusyDayToPdf(benchmark::State& state) {
    registerAppFonts();
    // The fonts, page, texts and page size are prepared once before the loop, so the figure covers
    // only the making of the PDF.
    const SheetFonts fonts(QString::fromLatin1(PdfExportService::kFontFamily));
    const DayPage page = busyPage();
    NotebookProfile profile;
    profile.label = QStringLiteral("仕事");
    const PrintTexts texts = printTextsOf(AppStrings{true});
    const QSizeF a5 = PdfExportService::pageSizeInPoints(QPageSize(QPageSize::A5), QPageLayout::Portrait);
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = PdfExportService::generateDayPdf(fonts, page, PrintMarginMode::left, a5, profile, texts);
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.data());
    }
    // The size comes from the last run and is divided by 1024, so 51,200 bytes are shown as 50.
    state.counters["pdf_kB"] = bytes / 1024.0;
    state.counters["cards"] = page.timelineEntries.size();
    state.counters["todos"] = page.todos.size();
}
BENCHMARK(BM_BusyDayToPdf)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// From Enter to the first result cards painted (the first batch), and, when untilAll, to
// every result shown and the list repainted.
void enterToPaintedResults(benchmark::State& state, const QString& word, bool untilAll) {
    // Everything up to the loop is untimed, but it is repeated each time the library calls this
    // function, which can happen more than once while it looks for a suitable iteration count.
    ScopeFixture fixture({ScopeFixture::localNotebook(QStringLiteral("b"), QStringLiteral("bench_search"))});
    DatabaseService& database = fixture.scope().database();
    database.switchDatabase(QStringLiteral("bench_search"));
    QList<DayPage> pages = makeTenYears();
    // The rare word must be in the pages before they are saved, or the search for it would find
    // nothing.
    plantNeedle(pages, QStringLiteral("zyxquartz"));
    waitForTask(database.saveDaysCacheUnlessQueued(pages));

    SearchScreen screen(fixture.scope());
    screen.resize(480, 800);
    screen.show();
    screen.searchBox()->setText(word);
    SearchNotifier& search = fixture.scope().search();
    for (auto _ : state) {
        state.PauseTiming();
        // Without this reset the previous run's results would still be there, and the wait after
        // submit() could end at once.
        waitForTask(search.search(QString()));  // back to no results
        // Lets the screen handle the events of the reset while the clock is stopped.
        QCoreApplication::processEvents();
        state.ResumeTiming();
        screen.submit();
        // The word must match at least one day, because with no results this loop does not end.
        // With untilAll false the first batch is enough; with true the search must also have
        // stopped loading.
        while (search.state().results.isEmpty() || (untilAll && search.state().isLoading)) {
            // WaitForMoreEvents sleeps until an event arrives, so the wait does not take processor
            // time from the search.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        // repaint() draws before it returns, so the painting falls inside the timed part; update()
        // would only schedule it.
        screen.results()->viewport()->repaint();  // the first cards drawn
        // The rest of the search runs untimed, so that the next reset does not meet a search still
        // loading and the count below is the full one.
        state.PauseTiming();
        while (search.state().isLoading) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.ResumeTiming();
    }
    // Counts all results of the last run, even where only the time to the first batch was
    // measured.
    state.counters["results"] = search.state().results.size();
}

void BM_SearchEnterToFirstPaintedResult(benchmark::State& state) {
    enterToPaintedResults(state, QStringLiteral("zyxquartz"), false);
}
void BM_SearchCommonWordEnterToFirstPaintedResult(benchmark::State& state) {
    enterToPaintedResults(state, QStringLiteral("budget"), false);
}
// Same word as the benchmark above, so the difference between the two is the time from the first
// batch to the complete list.
void BM_SearchCommonWordEnterToAllResults(benchmark::State& state) {
    enterToPaintedResults(state, QStringLiteral("budget"), true);
}
BENCHMARK(BM_SearchEnterToFirstPaintedResult)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SearchCommonWordEnterToFirstPaintedResult)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SearchCommonWordEnterToAllResults)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plugin when it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Japanese));
    registerAppFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
