#include "main/window_presenter.h"

#include "desktop_host/startup_trace.h"
#include "desktop_host/title_bar_theme.h"
#include "desktop_host/window_geometry.h"
#include "providers/settings_notifier.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#if defined(_WIN32)
#include "desktop_host/win32_platform.h"
#elif defined(VARNEL_X11)
#include "main/x11_window_platform.h"
#endif

namespace {

// Where the toolkit alone serves: logical pixels, no title-bar control, nothing to hold.
class PlainWindowPlatform : public WindowPlatform {
public:
    unsigned monitorDpiNear(int, int) override { return kBaseDpi; }
    bool placeWindow(NativeWindow, const WindowRect&) override { return false; }
    std::optional<std::uint32_t> readAppsUseLightTheme() override { return std::nullopt; }
    bool setDarkTitleBar(NativeWindow, bool) override { return false; }
    void watchColourChanges(NativeWindow, std::function<void()>) override {}
    bool needsFirstFrameImage() override { return false; }
    bool holdUntilFirstFrame(NativeWindow, const std::uint32_t*, int, int) override { return false; }
    void firstFrameShown(NativeWindow) override {}
};

}  // namespace

std::unique_ptr<WindowPlatform> makeWindowPlatform() {
#if defined(_WIN32)
    if (QGuiApplication::platformName() == QLatin1String("windows")) return std::make_unique<Win32WindowPlatform>();
#elif defined(VARNEL_X11)
    if (QGuiApplication::platformName() == QLatin1String("xcb")) return std::make_unique<X11WindowPlatform>();
#endif
    return std::make_unique<PlainWindowPlatform>();
}

WindowPresenter::WindowPresenter(QWidget& window, WindowPlatform& platform, QObject* parent)
    : QObject(parent), window_(window), platform_(platform) {
    latest_.setSingleShot(true);
    connect(&latest_, &QTimer::timeout, this, &WindowPresenter::present);
}

void WindowPresenter::presentWhen(std::function<bool()> ready, int latestMs) {
    if (presented_) return;
    ready_ = std::move(ready);
    latest_.start(latestMs);
    recheck();
}

void WindowPresenter::recheck() {
    if (!presented_ && ready_ && ready_()) present();
}

void WindowPresenter::setStartFrame(const WindowRect& frame, bool maximized) {
    start_ = frame;
    startMaximized_ = maximized;
}

void WindowPresenter::keepFrameIn(SettingsNotifier& settings) {
    frameStore_ = &settings;
    if (const auto saved = settings.windowFrame()) {
        const QRect& r = saved->normal;
        setStartFrame({r.x(), r.y(), r.width(), r.height()}, saved->maximized);
    }
    window_.installEventFilter(this);
    // Also when the application quits without the window being closed (a signal, the session).
    connect(qApp, &QCoreApplication::aboutToQuit, this, &WindowPresenter::storeFrame);
}

void WindowPresenter::storeFrame() {
    if (!frameStore_ || !presented_) return;
    // The place of the frame (as move() takes it) and the size inside it; while maximised,
    // those it had before.
    const bool maximized = window_.isMaximized();
    noteNormalFrame();
    if (normalFrame_.isEmpty()) return;
    frameStore_->setWindowFrame({normalFrame_, maximized});
}

void WindowPresenter::noteNormalFrame() {
    if (window_.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) return;
    normalFrame_ = QRect(window_.pos(), window_.size());
}

std::optional<bool> WindowPresenter::desktopDark() const {
    const auto light = platform_.readAppsUseLightTheme();
    if (!light) return std::nullopt;
    return *light == 0;
}

void WindowPresenter::setDarkWindow(bool dark) {
    if (dark == darkWindow_) return;
    darkWindow_ = dark;
    if (presented_) applyTitleBar();
}

void WindowPresenter::applyTitleBar() {
    if (darkWindow_) {
        platform_.setDarkTitleBar(handle_, true);
        return;
    }
    applyTitleBarTheme(platform_, handle_);
}

WindowRect WindowPresenter::startFrame() const { return fitIntoArea(start_, available_); }

void WindowPresenter::present() {
    if (presented_) return;
    presented_ = true;
    latest_.stop();
    ready_ = nullptr;
    const WindowRect frame = startFrame();
    window_.move(frame.x, frame.y);
    window_.resize(frame.width, frame.height);

    // The native window exists from here on, still hidden.
    handle_ = static_cast<NativeWindow>(window_.winId());
    platform_.placeWindow(handle_, scaleForDpi(frame, platform_.monitorDpiNear(frame.x, frame.y)));
    traceStartup("window: native window made");

    // What is known of the desktop's theme without asking anyone; the rest follows the first
    // frame (onFirstFrameShown).
    applyTitleBar();

    // The first frame is drawn while the window is hidden; the platform keeps the window
    // from appearing without it.
    QImage firstFrame;
    if (platform_.needsFirstFrameImage()) {
        const qreal ratio = window_.devicePixelRatioF();
        const QSize size = window_.size() * ratio;
        // In the platform's own memory where it has some (gone once the frame is held).
        if (std::uint32_t* place = platform_.firstFrameBuffer(handle_, size.width(), size.height())) {
            firstFrame = QImage(reinterpret_cast<uchar*>(place), size.width(), size.height(), QImage::Format_RGB32);
            firstFrame.setDevicePixelRatio(ratio);
            window_.render(&firstFrame);
            traceStartup("window: first frame drawn offscreen, in place");
        } else {
            firstFrame = window_.grab().toImage().convertToFormat(QImage::Format_RGB32);
            traceStartup("window: first frame drawn offscreen");
        }
    }
    holding_ = platform_.holdUntilFirstFrame(
        handle_, firstFrame.isNull() ? nullptr : reinterpret_cast<const std::uint32_t*>(firstFrame.constBits()),
        firstFrame.width(), firstFrame.height());

    traceStartup("window: first frame held");
    if (QWindow* native = window_.windowHandle()) native->installEventFilter(this);
    if (startMaximized_) {
        window_.showMaximized();
    } else {
        window_.show();
    }
    traceStartup("window: shown");
}

bool WindowPresenter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        if (event->type() == QEvent::Close) storeFrame();
        // The place and size it goes back to from maximised.
        if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && presented_) noteNormalFrame();
    }
    if (!exposed_ && event->type() == QEvent::Expose && watched == window_.windowHandle() &&
        window_.windowHandle()->isExposed()) {
        exposed_ = true;
        traceStartup("window: exposed");
        watched->removeEventFilter(this);
        // The window paints and flushes while this event is handled; right after it the
        // first real frame is on screen.
        QTimer::singleShot(0, this, &WindowPresenter::onFirstFrameShown);
    }
    return QObject::eventFilter(watched, event);
}

void WindowPresenter::onFirstFrameShown() {
    if (holding_) platform_.firstFrameShown(handle_);
    holding_ = false;
    firstFrameShown_ = true;
    traceStartup("window: first frame on screen");
    // The desktop's colours, which may have to be asked for over its bus, and their changes.
    QPointer<WindowPresenter> self(this);
    platform_.watchColourChanges(handle_, [self] {
        if (!self) return;
        self->applyTitleBar();
        Q_EMIT self->desktopColoursChanged();
    });
    Q_EMIT firstFrameReady();
}
