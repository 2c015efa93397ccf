#include "desktop_host/window_geometry.h"
#include "l10n/appearance.h"
#include "main/my_app.h"
#include "main/window_presenter.h"
#include "providers/provider_scope.h"
#include "providers/settings_notifier.h"
#include "scope_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#if defined(VARNEL_X11)
#include "main/x11_window_platform.h"
#endif

#include <optional>
#include <vector>

namespace {

// A desktop whose DPI and app theme the test sets, recording what the window asks of it.
class FakeDesktop : public WindowPlatform {
public:
    unsigned dpi = 144;
    bool placesWindows = true;
    bool holds = true;
    std::optional<std::uint32_t> lightTheme = 0;

    std::vector<std::pair<NativeWindow, WindowRect>> placed;
    std::vector<bool> titleBars;
    std::function<void()> colourChanged;
    QImage heldFrame;
    bool visibleWhenHeld = true;
    int shownCalls = 0;
    QWidget* window = nullptr;

    unsigned monitorDpiNear(int, int) override { return dpi; }
    bool placeWindow(NativeWindow handle, const WindowRect& physical) override {
        placed.emplace_back(handle, physical);
        return placesWindows;
    }
    std::optional<std::uint32_t> readAppsUseLightTheme() override { return lightTheme; }
    bool setDarkTitleBar(NativeWindow, bool dark) override {
        titleBars.push_back(dark);
        return true;
    }
    void watchColourChanges(NativeWindow, std::function<void()> changed) override { colourChanged = std::move(changed); }
    bool needsFirstFrameImage() override { return holds; }
    bool holdUntilFirstFrame(NativeWindow, const std::uint32_t* frame, int width, int height) override {
        if (!holds) return false;
        visibleWhenHeld = window && window->isVisible();
        if (frame) {
            heldFrame = QImage(reinterpret_cast<const uchar*>(frame), width, height, QImage::Format_RGB32).copy();
        }
        return true;
    }
    void firstFrameShown(NativeWindow) override { ++shownCalls; }
};

}  // namespace

// The main window as the desktop host promises it, over a fake desktop.
class TestWindowPresenter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Placed at (10, 10) with 1280 x 720 (and in physical pixels by the monitor's DPI),
    // titled VARNEL, held hidden until its first frame, which is the page it then shows.
    void presentsTheWindow() {
        ScopeFixture fixture;
        MyApp window(fixture.scope());
        FakeDesktop desktop;
        desktop.window = &window;
        WindowPresenter presenter(window, desktop);
        QSignalSpy ready(&presenter, &WindowPresenter::firstFrameReady);
        presenter.present();

        QCOMPARE(window.windowTitle(), QStringLiteral("VARNEL"));
        QCOMPARE(window.pos(), QPoint(10, 10));
        QCOMPARE(window.size(), QSize(1280, 720));
        QCOMPARE(desktop.placed.size(), std::size_t(1));
        QCOMPARE(desktop.placed[0].first, NativeWindow(window.winId()));
        QVERIFY(desktop.placed[0].second == (WindowRect{15, 15, 1920, 1080}));

        QVERIFY(!desktop.visibleWhenHeld);
        QCOMPARE(desktop.heldFrame.size(), window.size() * window.devicePixelRatio());
        QVERIFY(window.isVisible());
        QVERIFY(ready.wait(5000));
        QCOMPARE(desktop.shownCalls, 1);
        QVERIFY(presenter.firstFrameShown());
        const QImage page = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(desktop.heldFrame, page);
    }

    // The title bar follows the desktop's app theme, again when its colours change, and stays
    // as it is while the value cannot be read. The colours are watched (which may mean asking
    // the desktop's bus) only once the first frame is on screen.
    void titleBarFollowsTheDesktop() {
        ScopeFixture fixture;
        MyApp window(fixture.scope());
        FakeDesktop desktop;
        WindowPresenter presenter(window, desktop);
        QSignalSpy ready(&presenter, &WindowPresenter::firstFrameReady);
        presenter.present();
        QCOMPARE(desktop.titleBars, std::vector<bool>{true});
        QVERIFY(!desktop.colourChanged);
        QVERIFY(ready.wait(5000));
        QVERIFY(desktop.colourChanged);

        desktop.lightTheme = 1;
        desktop.colourChanged();
        desktop.lightTheme.reset();
        desktop.colourChanged();
        QCOMPARE(desktop.titleBars, (std::vector<bool>{true, false}));
    }

    // A window drawn dark has a dark title bar on a light desktop; drawn light again, its
    // title bar follows the desktop once more.
    void darkWindowHasADarkTitleBar() {
        ScopeFixture fixture;
        QCoro::waitFor(fixture.scope().settings().setAppearance(AppAppearance::dark));
        MyApp window(fixture.scope());
        FakeDesktop desktop;
        desktop.lightTheme = 1;
        WindowPresenter presenter(window, desktop);
        window.followDesktopColours(presenter);
        QSignalSpy ready(&presenter, &WindowPresenter::firstFrameReady);
        presenter.present();
        QCOMPARE(desktop.titleBars, std::vector<bool>{true});
        QCoro::waitFor(fixture.scope().settings().setAppearance(AppAppearance::light));
        QCOMPARE(desktop.titleBars, (std::vector<bool>{true, false}));
        // "As the system" on a desktop turning dark: the window and its title bar turn dark.
        QCoro::waitFor(fixture.scope().settings().setAppearance(AppAppearance::system));
        QVERIFY(ready.count() == 1 || ready.wait(5000));
        desktop.lightTheme = 0;
        desktop.colourChanged();
        QCOMPARE(window.appearance(), Appearance::dark);
        QCOMPARE(desktop.titleBars.back(), true);
        ActiveAppearance::set(Appearance::light);
    }

    // Where nothing is held the window still shows and reports its first frame, and the
    // platform is not asked to undo anything.
    void withoutHolding() {
        ScopeFixture fixture;
        MyApp window(fixture.scope());
        FakeDesktop desktop;
        desktop.holds = false;
        desktop.placesWindows = false;
        WindowPresenter presenter(window, desktop);
        QSignalSpy ready(&presenter, &WindowPresenter::firstFrameReady);
        presenter.present();
        QVERIFY(ready.wait(5000));
        QCOMPARE(desktop.shownCalls, 0);
        QVERIFY(desktop.heldFrame.isNull());
        QCOMPARE(window.pos(), QPoint(10, 10));
    }

    // Presented as soon as it is ready (asked again at every recheck), at the latest after the
    // time given, and once only.
    void presentsWhenReady() {
        ScopeFixture fixture;
        MyApp window(fixture.scope());
        FakeDesktop desktop;
        WindowPresenter presenter(window, desktop);
        bool ready = false;
        int asked = 0;
        presenter.presentWhen([&] { return ++asked, ready; }, 60000);
        presenter.recheck();
        QCOMPARE(asked, 2);
        QVERIFY(desktop.placed.empty());
        QVERIFY(!window.isVisible());
        ready = true;
        presenter.recheck();
        QVERIFY(window.isVisible());
        QCOMPARE(desktop.placed.size(), std::size_t(1));
        presenter.recheck();
        presenter.present();
        QCOMPARE(asked, 3);
        QCOMPARE(desktop.placed.size(), std::size_t(1));

        MyApp late(fixture.scope());
        WindowPresenter waiting(late, desktop);
        QElapsedTimer clock;
        clock.start();
        waiting.presentWhen([] { return false; }, 200);
        QVERIFY(!late.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(late.isVisible(), 5000);
        QVERIFY(clock.elapsed() >= 190);
    }

    // A screen too small for the default frame (1920 x 1080 at 150 %, less a panel): the
    // window opens wholly inside its available area, and is placed so in physical pixels.
    void opensInsideTheAvailableArea() {
        ScopeFixture fixture;
        MyApp window(fixture.scope());
        FakeDesktop desktop;
        WindowPresenter presenter(window, desktop);
        presenter.setAvailableArea({0, 0, 1280, 688});
        presenter.present();
        QCOMPARE(window.pos(), QPoint(0, 0));
        QCOMPARE(window.size(), QSize(1280, 688));
        QVERIFY(desktop.placed.at(0).second == (WindowRect{0, 0, 1920, 1032}));
    }

    void remembersTheFrameAcrossARestart_data() {
        QTest::addColumn<bool>("maximized");
        QTest::newRow("normal") << false;
        QTest::newRow("maximised") << true;
    }

    // Closed at a place and size of the user's (maximised or not), it opens there again after
    // a restart, in that state.
    void remembersTheFrameAcrossARestart() {
        QFETCH(bool, maximized);
        ScopeFixture fixture;
        FakeDesktop desktop;
        desktop.holds = false;
        {
            MyApp window(fixture.scope());
            WindowPresenter presenter(window, desktop);
            presenter.keepFrameIn(fixture.scope().settings());
            QVERIFY(presenter.startFrame() == kMainWindowFrame);
            presenter.present();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.move(40, 50);
            window.resize(1000, 600);
            QTRY_COMPARE(window.size(), QSize(1000, 600));
            if (maximized) {
                window.showMaximized();
                QTRY_VERIFY(window.isMaximized());
            }
            window.close();
        }
        fixture.restart();
        MyApp window(fixture.scope());
        WindowPresenter presenter(window, desktop);
        presenter.keepFrameIn(fixture.scope().settings());
        QVERIFY(presenter.startFrame() == (WindowRect{40, 50, 1000, 600}));
        presenter.present();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.isMaximized(), maximized);
        QCOMPARE(window.normalGeometry().size(), QSize(1000, 600));
    }

#if defined(VARNEL_X11)
    // The portal's colour scheme as the value the title bar follows: dark only when dark is
    // preferred; an unknown value changes nothing.
    void portalColourScheme() {
        QCOMPARE(X11WindowPlatform::lightThemeFromColorScheme(0), std::optional<std::uint32_t>(1));
        QCOMPARE(X11WindowPlatform::lightThemeFromColorScheme(1), std::optional<std::uint32_t>(0));
        QCOMPARE(X11WindowPlatform::lightThemeFromColorScheme(2), std::optional<std::uint32_t>(1));
        QCOMPARE(X11WindowPlatform::lightThemeFromColorScheme(3), std::optional<std::uint32_t>());
    }
#endif
};

QTEST_MAIN(TestWindowPresenter)
#include "test_window_presenter.moc"
