// Start-up cost of the settings (reading a full preference file: five notebooks, five
// calendar presets) and the cost of one settings change, which rewrites the file on disk.
#include "providers/settings_notifier.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Times loading a filled preference file and saving a change of the active notebook. fullStore()
// writes the file into a temporary folder, which the caller must keep alive because the folder is
// deleted with its object. The load benchmark copies that file to a new path for each run and
// builds a notifier over the copy; the switch benchmark keeps one notifier and alternates between
// two notebooks.
QString fullStore(const QTemporaryDir& dir) {
    QList<NotebookProfile> notebooks;
    QList<GoogleCalendarPreset> presets;
    for (int i = 0; i < 5; ++i) {
        NotebookProfile p;
        p.id = QStringLiteral("6f1c2d3e-4b5a-4c6d-9e8f-%1").arg(i, 12, 10, QChar(u'0'));
        p.label = QStringLiteral("仕事の手帳 %1").arg(i);
        p.serverUrl = QStringLiteral("https://sync.example.org");
        p.dbName = QStringLiteral("notebook_%1").arg(i);
        p.apiKey = QStringLiteral("k").repeated(40);
        notebooks << p;
        presets << GoogleCalendarPreset{QStringLiteral("preset-%1").arg(i), QStringLiteral("カレンダー %1").arg(i),
                                        QStringLiteral("team%1@group.calendar.example").arg(i)};
    }
    const QString path = dir.filePath(QStringLiteral("full.conf"));
    // QSettings may hold changes in memory; its destructor writes them out when this function
    // returns, so the file is complete before a caller copies or opens it.
    QSettings s(path, QSettings::IniFormat);
    s.setValue("notebook_profiles", QString::fromUtf8(notebookProfilesToJsonText(notebooks)));
    s.setValue("google_calendar_presets", QString::fromUtf8(calendarPresetsToJsonText(presets)));
    // The third notebook is active at first, which is neither of the two that BM_SwitchProfile
    // uses, so its first switch is already a real change.
    s.setValue("active_profile_id", notebooks[2].id);
    s.setValue("font_size_scale", "medium");
    s.setValue("show_japanese_holidays", true);
    return path;
}

void BM_LoadSettings(benchmark::State& state) {
    QTemporaryDir dir;
    const QString source = fullStore(dir);
    int n = 0;
    for (auto _ : state) {
        // A path never opened before, so that the file is read from disk as at start-up.
        state.PauseTiming();
        // The number rises with every run, also because QFile::copy does not overwrite an existing
        // file.
        const QString path = dir.filePath(QStringLiteral("copy-%1.conf").arg(++n));
        QFile::copy(source, path);
        state.ResumeTiming();
        // Built and destroyed within one iteration, so both are part of the measured time.
        SettingsNotifier settings(path, QLocale(QLocale::Japanese));
        benchmark::DoNotOptimize(settings.state().profiles.size());
    }
}
BENCHMARK(BM_LoadSettings)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SwitchProfile(benchmark::State& state) {
    QTemporaryDir dir;
    SettingsNotifier settings(fullStore(dir), QLocale(QLocale::Japanese));
    const QString a = settings.state().profiles[0].id, b = settings.state().profiles[1].id;
    bool flip = false;
    for (auto _ : state) {
        // flip turns true first, so the order is a, b, a, b. Each call therefore names a notebook
        // that is not the active one, and waitFor holds the loop until the switch has finished.
        QCoro::waitFor(settings.switchProfile((flip = !flip) ? a : b));
    }
}
BENCHMARK(BM_SwitchProfile)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    // waitFor runs an event loop, which needs the application object to exist first.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
