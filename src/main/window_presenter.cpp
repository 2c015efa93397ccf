#include "main/window_presenter.h"

#include "desktop_host/title_bar_theme.h"
#include "desktop_host/window_geometry.h"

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
    : QObject(parent), window_(window), platform_(platform) {}

void WindowPresenter::present() {
    const WindowRect frame = kMainWindowFrame;
    window_.move(frame.x, frame.y);
    window_.resize(frame.width, frame.height);

    // The native window exists from here on, still hidden.
    handle_ = static_cast<NativeWindow>(window_.winId());
    platform_.placeWindow(handle_, scaleForDpi(frame, platform_.monitorDpiNear(frame.x, frame.y)));

    applyTitleBarTheme(platform_, handle_);
    QPointer<WindowPresenter> self(this);
    platform_.watchColourChanges(handle_, [self] {
        if (self) applyTitleBarTheme(self->platform_, self->handle_);
    });

    // The first frame is drawn while the window is hidden; the platform keeps the window
    // from appearing without it.
    QImage firstFrame;
    if (platform_.needsFirstFrameImage()) {
        firstFrame = window_.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    holding_ = platform_.holdUntilFirstFrame(
        handle_, firstFrame.isNull() ? nullptr : reinterpret_cast<const std::uint32_t*>(firstFrame.constBits()),
        firstFrame.width(), firstFrame.height());

    if (QWindow* native = window_.windowHandle()) native->installEventFilter(this);
    window_.show();
}

bool WindowPresenter::eventFilter(QObject* watched, QEvent* event) {
    if (!exposed_ && event->type() == QEvent::Expose && watched == window_.windowHandle() &&
        window_.windowHandle()->isExposed()) {
        exposed_ = true;
        watched->removeEventFilter(this);
        // The window paints and flushes while this event is handled; right after it the
        // first real frame is on screen.
        QTimer::singleShot(0, this, [this] {
            if (holding_) platform_.firstFrameShown(handle_);
            holding_ = false;
            firstFrameShown_ = true;
            Q_EMIT firstFrameReady();
        });
    }
    return QObject::eventFilter(watched, event);
}
