// A month of busy days to one PDF: time, size, and pages; the fonts are embedded once.

#include "day_fixture.h"
#include "l10n/app_strings.h"
#include "main/app_runner.h"
#include "print/print_texts_of.h"
#include "services/print/pdf_export_service.h"
#include "services/print/range_sheets.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace {

// 31 days of May 2024, each with long notes, 8 cards with notes and 10 to-dos.
QList<DayPage> busyMonth() {
    QList<DayPage> days;
    for (int d = 1; d <= 31; ++d) {
        // The day is padded to two digits, so d = 3 gives 2024-05-03.
        DayPage page = makeRealisticPage(QStringLiteral("2024-05-%1").arg(d, 2, 10, QLatin1Char('0')), quint32(d));
        // A second page for the same date, made with another number (day 3 uses 3 and 103). The
        // ranges 1 to 31 and 101 to 131 do not overlap, so no number is used twice in the month.
        const DayPage more = makeRealisticPage(page.date, quint32(100 + d));
        page.notes += u'\n' + more.notes;
        page.timelineEntries += more.timelineEntries;
        page.todos += more.todos;
        days.append(page);
    }
    return days;
}

void BM_BusyMonthToPdf(benchmark::State& state) {
    const SheetFonts fonts(QString::fromLatin1(PdfExportService::kFontFamily));
    const QList<DayPage> days = busyMonth();
    NotebookProfile profile;
    profile.label = QStringLiteral("仕事");
    const PrintTexts texts = printTextsOf(AppStrings{true});
    const QSizeF a5 = PdfExportService::pageSizeInPoints(QPageSize(QPageSize::A5), QPageLayout::Portrait);
    // The benchmark argument selects the option: 0 leaves alternate off, 1 turns it on.
    const RangeSheets::Options options{.alternate = state.range(0) == 1};
    qsizetype bytes = 0, pages = 0;
    for (auto _ : state) {
        const QByteArray pdf = RangeSheets::pdf(fonts, days, options, a5, profile, texts, QStringLiteral("bench"));
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.data());
    }
    // The PDF bytes do not tell the page count, so the layout is made once more from the same
    // inputs, after the timed loop.
    pages = RangeSheets::layout(fonts, days, options, a5, profile, texts).pages.size();
    state.counters["pdf_kB"] = bytes / 1024.0;
    state.counters["pages"] = double(pages);
    state.counters["days"] = days.size();
}
// Registers two runs, reported as alternate:0 and alternate:1, each measured for at least two
// seconds.
BENCHMARK(BM_BusyMonthToPdf)->Arg(0)->Arg(1)->ArgName("alternate")->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // No widgets are created here, so QGuiApplication is enough; it has to exist before the fonts
    // are registered.
    QGuiApplication app(argc, argv);
    registerAppFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
