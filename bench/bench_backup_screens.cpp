// UI-thread cost of the backup flows with ten years of pages (3,650 realistic days): what the
// window spends between the store's answer and the shown dialog. The store's export and import
// themselves run on its worker thread (bench_database).
#include "day_fixture.h"
#include "providers/data_management.h"
#include "services/store/database_service.h"
#include "services/tasks/task_wait.h"
#include "settings/backup_text_dialogs.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QByteArray tenYearsBackup() {
    static const QByteArray text = [] {
        QTemporaryDir dir;
        DatabaseService db(dir.path());
        db.init(QStringLiteral("bench"));
        QByteArray backup = "{\"schemaVersion\":1,\"days\":[";
        bool first = true;
        for (const DayPage& page : makeTenYears()) {
            if (!first) backup += ',';
            backup += page.toJsonText();
            first = false;
        }
        backup += "]}";
        waitForTask(DataManagement::importBackup(db, backup));
        return waitForTask(DataManagement::exportBackup(db, std::nullopt, std::nullopt));
    }();
    return text;
}

// Building the "JSON Export" dialog over the whole text (the shown part is limited).
void BM_ExportDialogTenYears(benchmark::State& state) {
    const QByteArray text = tenYearsBackup();
    for (auto _ : state) {
        ExportResultDialog dialog(text, QStringLiteral("Work"));
        benchmark::DoNotOptimize(dialog.json().size());
    }
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_ExportDialogTenYears)->Unit(benchmark::kMillisecond);

// Loading a picked ten-year file into the "JSON Import" dialog.
void BM_ImportDialogLoadTenYears(benchmark::State& state) {
    const QString text = QString::fromUtf8(tenYearsBackup());
    for (auto _ : state) {
        ImportDialog dialog;
        dialog.setLoadedText(text);
        benchmark::DoNotOptimize(dialog.text().size());
    }
}
BENCHMARK(BM_ImportDialogLoadTenYears)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
