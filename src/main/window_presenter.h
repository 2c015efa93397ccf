#pragma once

#include "desktop_host/host_platform.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class QWidget;

// Shows the main window the way the desktop host promises: at (10, 10) with 1280 x 720
// logical pixels (where the platform places windows itself, in physical pixels scaled by the
// nearest monitor's DPI), with a title bar that follows the desktop's light or dark app
// theme (again whenever the desktop's colours change), and only once its first frame is
// ready, so that the user never sees it empty. Nothing the title bar needs from the desktop's
// bus is asked for before that first frame is on screen.
class WindowPresenter : public QObject {
    Q_OBJECT

public:
    // Both must outlive the presenter.
    WindowPresenter(QWidget& window, WindowPlatform& platform, QObject* parent = nullptr);

    void present();
    // Presents the window once `ready` answers true: asked now and at every recheck(), and
    // presented after `latestMs` whatever it answers. A later present() does nothing.
    void presentWhen(std::function<bool()> ready, int latestMs);
    void recheck();

    // True once the first frame is on screen and holding it back has been undone.
    bool firstFrameShown() const { return firstFrameShown_; }

Q_SIGNALS:
    void firstFrameReady();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onFirstFrameShown();

    QWidget& window_;
    WindowPlatform& platform_;
    NativeWindow handle_ = 0;
    std::function<bool()> ready_;
    QTimer latest_;
    bool presented_ = false;
    bool holding_ = false;
    bool exposed_ = false;
    bool firstFrameShown_ = false;
};

// The window services of the platform the application runs on; one that does nothing where
// none apply (as offscreen).
std::unique_ptr<WindowPlatform> makeWindowPlatform();
