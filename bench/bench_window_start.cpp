// What showing the main window costs on the UI thread: building the root window with its
// page, presenting it (placing it, the title bar, drawing the first frame while hidden, as
// on X11) until that frame is on screen, and drawing the first frame alone.
#include "main/my_app.h"
#include "main/window_presenter.h"
#include "scope_fixture.h"

#include <QApplication>
#include <QImage>
#include <QSignalSpy>

#include <benchmark/benchmark.h>

namespace {

// A desktop that, like X11, wants the first frame's pixels before the window is shown.
class FrameTakingDesktop : public WindowPlatform {
public:
    unsigned monitorDpiNear(int, int) override { return kBaseDpi; }
    bool placeWindow(NativeWindow, const WindowRect&) override { return false; }
    std::optional<std::uint32_t> readAppsUseLightTheme() override { return 1; }
    bool setDarkTitleBar(NativeWindow, bool) override { return true; }
    void watchColourChanges(NativeWindow, std::function<void()>) override {}
    bool needsFirstFrameImage() override { return true; }
    bool holdUntilFirstFrame(NativeWindow, const std::uint32_t* frame, int, int) override {
        benchmark::DoNotOptimize(frame);
        return true;
    }
    void firstFrameShown(NativeWindow) override {}
};

void BM_BuildAndPresentWindow(benchmark::State& state) {
    ScopeFixture fixture;
    FrameTakingDesktop desktop;
    for (auto _ : state) {
        MyApp window(fixture.scope());
        WindowPresenter presenter(window, desktop);
        QSignalSpy ready(&presenter, &WindowPresenter::firstFrameReady);
        presenter.present();
        if (!ready.wait(5000)) state.SkipWithError("no first frame");
    }
}
BENCHMARK(BM_BuildAndPresentWindow)->Unit(benchmark::kMillisecond);

void BM_DrawFirstFrameHidden(benchmark::State& state) {
    ScopeFixture fixture;
    MyApp window(fixture.scope());
    window.resize(1280, 720);
    window.grab();
    for (auto _ : state) {
        const QImage frame = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_DrawFirstFrameHidden)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
