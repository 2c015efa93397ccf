#pragma once

#include "desktop_host/host_platform.h"
#include "main/x11_shared_frame.h"

#include <QDBusVariant>
#include <QObject>

#include <memory>
#include <optional>
#include <vector>

// The window services on an X11 desktop. The title bar follows the desktop's colour scheme
// as the desktop portal reports it (read without waiting, and again whenever it changes);
// window managers that draw title bars by the window's theme variant show it dark or light.
// A window is held until its first frame by giving it that frame as its background, which
// the X server shows the moment the window maps; the frame is drawn in memory shared with the
// server where it offers that, and otherwise sent over the connection.
class X11WindowPlatform : public QObject, public WindowPlatform {
    Q_OBJECT

public:
    X11WindowPlatform();
    ~X11WindowPlatform() override;

    unsigned monitorDpiNear(int, int) override { return kBaseDpi; }
    bool placeWindow(NativeWindow, const WindowRect&) override { return false; }
    std::optional<std::uint32_t> readAppsUseLightTheme() override { return appsUseLightTheme_; }
    bool setDarkTitleBar(NativeWindow window, bool dark) override;
    void watchColourChanges(NativeWindow window, std::function<void()> changed) override;
    bool needsFirstFrameImage() override { return true; }
    std::uint32_t* firstFrameBuffer(NativeWindow window, int width, int height) override;
    bool holdUntilFirstFrame(NativeWindow window, const std::uint32_t* frame, int width, int height) override;
    void firstFrameShown(NativeWindow window) override;

    // The portal's colour-scheme value (1 prefers dark, 2 prefers light, 0 no preference)
    // as the "apps use a light theme" value; nothing for values the portal does not define.
    static std::optional<std::uint32_t> lightThemeFromColorScheme(std::uint32_t colorScheme);

public Q_SLOTS:
    // The portal's change signal (D-Bus delivers signals to public slots only).
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void setColorScheme(std::optional<std::uint32_t> value);

    std::optional<std::uint32_t> appsUseLightTheme_;
    std::vector<std::function<void()>> watchers_;
    bool portalWatched_ = false;
    std::uint32_t heldPixmap_ = 0;
    std::unique_ptr<X11SharedFrame> sharedFrame_;
};
