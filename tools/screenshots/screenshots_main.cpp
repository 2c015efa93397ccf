// Renders every registered screen offscreen into a folder of PNG files.
//
//     varnel-screenshots <output folder> [name filter]

#include "l10n/appearance.h"
#include "main/app_runner.h"
#include "main/my_app.h"
#include "providers/day_notifier.h"
#include "providers/settings_notifier.h"
#include "scope_fixture.h"
#include "services/tasks/task_wait.h"
#include "shot_registry.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <cstdio>

// The list is made on the first call, so static registrations in other source files can add to it
// whatever order those files are initialized in.
QList<Shot>& shotRegistry() {
    static QList<Shot> shots;
    return shots;
}

ShotContext::ShotContext(const QList<NotebookProfile>& notebooks)
    : fixture_(std::make_unique<ScopeFixture>(notebooks)) {}

ShotContext::~ShotContext() {
    // The window was built on the fixture's scope, so it goes first, while the fixture still lives
    // and before the appearance changes.
    window_.reset();
    // The next shot starts light, as a first run does.
    ActiveAppearance::set(Appearance::light);
}

DayNotifier& ShotContext::day() { return fixture_->bootedDay(); }

void ShotContext::useLanguage(AppLanguage language) {
    // Waiting makes the setting take effect before the shot's next step.
    waitForTask(fixture_->scope().settings().updateAppLanguage(language));
}

void ShotContext::useAppearance(AppAppearance appearance) {
    waitForTask(fixture_->scope().settings().setAppearance(appearance));
}

MyApp& ShotContext::window() {
    if (!window_) {
        window_ = std::make_unique<MyApp>(fixture_->scope());
        window_->resize(MyApp::kWidth, MyApp::kHeight);
    }
    return *window_;
}

void ShotContext::settle(int ms) { QTest::qWait(ms); }

QImage ShotContext::grabWindow(int ms) {
    MyApp& w = window();
    // A shot may have shown the window already; settling comes after showing, so that the first
    // layout and paint are in the picture.
    if (!w.isVisible()) w.show();
    settle(ms);
    return w.grab().toImage();
}

int main(int argc, char** argv) {
    // QApplication picks its platform plugin when it is constructed, so this has to be set before.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerAppFonts();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots");
    const QString filter = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QDir().mkpath(out);
    int failures = 0;
    for (const Shot& shot : shotRegistry()) {
        // The filter is a case-sensitive part of the name: "dark" picks day_dark_ja and
        // day_dark_en.
        if (!filter.isEmpty() && !shot.name.contains(filter)) continue;
        const QImage image = shot.render();
        const QString path = QDir(out).filePath(shot.name + QStringLiteral(".png"));
        // A failed picture does not stop the others; it is counted and makes the exit code 1.
        if (image.isNull() || !image.save(path)) {
            std::fprintf(stderr, "failed: %s\n", qPrintable(path));
            ++failures;
        } else {
            std::printf("%s (%dx%d)\n", qPrintable(path), image.width(), image.height());
        }
    }
    return failures == 0 ? 0 : 1;
}
