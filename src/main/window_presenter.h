#pragma once

#include "desktop_host/host_platform.h"

#include <QObject>
#include <QRect>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QWidget;
class SettingsNotifier;

// Shows the main window the way the desktop host promises: at (10, 10) with 1280 x 720
// logical pixels (or where it was last, and always inside the screen's available area) (where the platform places windows itself, in physical pixels scaled by the
// nearest monitor's DPI), with a title bar that follows the desktop's light or dark app
// theme (again whenever the desktop's colours change), and only once its first frame is
// ready, so that the user never sees it empty. Nothing the title bar needs from the desktop's
// bus is asked for before that first frame is on screen.
class WindowPresenter : public QObject {
    Q_OBJECT

public:
    // Both must outlive the presenter.
    WindowPresenter(QWidget& window, WindowPlatform& platform, QObject* parent = nullptr);

    // Where the window opens instead of the default place (logical pixels), maximised or not.
    void setStartFrame(const WindowRect& frame, bool maximized);
    // The screen's area not taken by panels (logical pixels): the window opens wholly inside it.
    void setAvailableArea(const WindowRect& area) { available_ = area; }
    // Opens the window where it was when it last closed (as stored in the preferences), and
    // stores its place, size and maximised state each time it closes. `settings` must outlive
    // the presenter.
    void keepFrameIn(SettingsNotifier& settings);
    // The frame the window opens with, as present() places it.
    WindowRect startFrame() const;

    void present();
    // Presents the window once `ready` answers true: asked now and at every recheck(), and
    // presented after `latestMs` whatever it answers. A later present() does nothing.
    void presentWhen(std::function<bool()> ready, int latestMs);
    void recheck();

    // True once the first frame is on screen and holding it back has been undone.
    bool firstFrameShown() const { return firstFrameShown_; }

    // Whether the desktop uses dark colours, as the platform reads them now; none when it
    // cannot tell.
    std::optional<bool> desktopDark() const;
    // Keeps the title bar dark while the window is drawn dark; false gives it back to the
    // desktop's theme.
    void setDarkWindow(bool dark);

Q_SIGNALS:
    void firstFrameReady();
    // The desktop's colours have changed (desktopDark() may tell something new).
    void desktopColoursChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onFirstFrameShown();
    void applyTitleBar();
    void storeFrame();
    void noteNormalFrame();

    QWidget& window_;
    WindowPlatform& platform_;
    NativeWindow handle_ = 0;
    WindowRect start_ = kMainWindowFrame;
    WindowRect available_{};
    bool startMaximized_ = false;
    SettingsNotifier* frameStore_ = nullptr;
    QRect normalFrame_;
    std::function<bool()> ready_;
    QTimer latest_;
    bool presented_ = false;
    bool holding_ = false;
    bool exposed_ = false;
    bool firstFrameShown_ = false;
    bool darkWindow_ = false;
};

// The window services of the platform the application runs on; one that does nothing where
// none apply (as offscreen).
std::unique_ptr<WindowPlatform> makeWindowPlatform();
