/*
 * Talks to the X server over Qt's own connection and to the desktop portal over D-Bus, for two
 * separate jobs. For the title bar, the portal's first answer and its later change signals both
 * end in setColorScheme, which stores the theme and calls the watchers. For the first frame,
 * firstFrameBuffer may lend shared memory to draw in, holdUntilFirstFrame turns the pixels into
 * the window's background, and firstFrameShown takes that background away again. The calls must
 * come in that order, and heldPixmap_ carries the state between the last two.
 */
#include "main/x11_window_platform.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

const char* const kPortalService = "org.freedesktop.portal.Desktop";
const char* const kPortalPath = "/org/freedesktop/portal/desktop";
const char* const kPortalSettings = "org.freedesktop.portal.Settings";
const char* const kAppearance = "org.freedesktop.appearance";
const char* const kColorScheme = "color-scheme";

// Null when there is no application object or Qt is not running on X11, so callers check it. The
// connection belongs to Qt and must not be closed here.
xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Waits for the server's reply on each call. The 0 asks for the atom to be created if it does not
// exist yet; a failed request gives XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    const auto cookie = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t result = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// The portal wraps the value in one or two variants.
std::optional<std::uint32_t> unwrapUint(QVariant value) {
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    bool ok = false;
    const uint number = value.toUInt(&ok);
    // A failed conversion also leaves 0 in number, which lightThemeFromColorScheme would take for
    // light, so the flag decides and not the number.
    if (!ok) return std::nullopt;
    return number;
}

}  // namespace

X11WindowPlatform::X11WindowPlatform() = default;

X11WindowPlatform::~X11WindowPlatform() {
    sharedFrame_.reset();
    // Still set only if firstFrameShown never undid the hold. Without a connection there is
    // nothing to free, since the server drops a client's pixmaps when it disconnects.
    if (heldPixmap_) {
        if (xcb_connection_t* c = connection()) xcb_free_pixmap(c, heldPixmap_);
    }
}

// The answer is 1 for light and 0 for dark: a preference of 1 gives 0, while 2 and "no preference"
// (0) give 1. Other values give nothing, so the caller keeps what it had.
std::optional<std::uint32_t> X11WindowPlatform::lightThemeFromColorScheme(std::uint32_t colorScheme) {
    switch (colorScheme) {
    case 1: return 0u;
    case 0:
    case 2: return 1u;
    default: return std::nullopt;
    }
}

// Leaves a hint on the window for the window manager to read. True means the request was sent, not
// that the title bar changed.
bool X11WindowPlatform::setDarkTitleBar(NativeWindow window, bool dark) {
    xcb_connection_t* c = connection();
    if (!c) return false;
    const char* variant = dark ? "dark" : "light";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window), atom(c, "_GTK_THEME_VARIANT"),
                        atom(c, "UTF8_STRING"), 8, static_cast<std::uint32_t>(std::strlen(variant)), variant);
    xcb_flush(c);
    return true;
}

void X11WindowPlatform::watchColourChanges(NativeWindow, std::function<void()> changed) {
    // Stored before the early returns, so later callers are also told of changes; only the first
    // call sets up the bus. No callback runs from here directly.
    watchers_.push_back(std::move(changed));
    if (portalWatched_) return;
    // Set before the connection test, so a missing session bus is not tried again.
    portalWatched_ = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // The slot's argument type must be known by name before D-Bus can match it.
    qRegisterMetaType<QDBusVariant>();
    // Subscribed before the current value is read, so a change made in between is not lost.
    bus.connect(QString::fromLatin1(kPortalService), QString::fromLatin1(kPortalPath),
                QString::fromLatin1(kPortalSettings), QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    // Read without waiting: the window opens at once and its title bar follows the answer.
    QDBusMessage read = QDBusMessage::createMethodCall(QString::fromLatin1(kPortalService),
                                                       QString::fromLatin1(kPortalPath),
                                                       QString::fromLatin1(kPortalSettings), QStringLiteral("Read"));
    read << QString::fromLatin1(kAppearance) << QString::fromLatin1(kColorScheme);
    // An answer is given up after 2000 ms. As a child of this object the watcher goes away with
    // it, so a late reply cannot reach a destroyed platform.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusMessage reply = call->reply();
        // An error or a timeout leaves the known theme as it is and calls no watcher.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
        if (const auto scheme = unwrapUint(reply.arguments().constFirst())) setColorScheme(scheme);
    });
}

void X11WindowPlatform::onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    // The signal reports changes to every portal setting, so the others are dropped here.
    if (group != QLatin1String(kAppearance) || key != QLatin1String(kColorScheme)) return;
    setColorScheme(unwrapUint(value.variant()));
}

void X11WindowPlatform::setColorScheme(std::optional<std::uint32_t> value) {
    const auto light = value ? lightThemeFromColorScheme(*value) : std::nullopt;
    if (!light) return;
    // Stored before the callbacks run, so that they see the new value. They run even if it did not
    // change, and must not add watchers while the list is being walked.
    appsUseLightTheme_ = light;
    for (const auto& changed : watchers_) changed();
}

// The memory holds width x height 32-bit pixels and stays valid until holdUntilFirstFrame takes
// the frame or another call replaces it. On null the caller has to bring pixels of its own.
std::uint32_t* X11WindowPlatform::firstFrameBuffer(NativeWindow, int width, int height) {
    sharedFrame_ = X11SharedFrame::create(connection(), width, height);
    return sharedFrame_ ? sharedFrame_->pixels() : nullptr;
}

bool X11WindowPlatform::holdUntilFirstFrame(NativeWindow window, const std::uint32_t* frame, int width, int height) {
    xcb_connection_t* c = connection();
    if (!c || !frame || width <= 0 || height <= 0) return false;
    const auto id = static_cast<xcb_window_t>(window);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
    if (!geometry) return false;
    const int depth = geometry->depth;
    // The server's own figures are compared: a background pixmap must have the window's depth, a
    // smaller one would be tiled, and 4-byte pixels suit only depths 24 and 32.
    const bool fits = geometry->width == width && geometry->height == height && (depth == 24 || depth == 32);
    std::free(geometry);
    if (!fits) return false;

    // The same address means the frame was drawn in the shared memory, so no pixels need to be
    // sent. The reset below makes the caller's pointer invalid, and its destructor also flushes
    // the connection, which is why this branch does not.
    if (sharedFrame_ && frame == sharedFrame_->pixels() && sharedFrame_->width() == width &&
        sharedFrame_->height() == height) {
        heldPixmap_ = sharedFrame_->makePixmap(id, static_cast<std::uint8_t>(depth));
        const std::uint32_t background = heldPixmap_;
        xcb_change_window_attributes(c, id, XCB_CW_BACK_PIXMAP, &background);
        // The server has the pixels now: this process lets go of them before the window's
        // own drawing needs memory.
        sharedFrame_.reset();
        return true;
    }

    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, static_cast<std::uint8_t>(depth), pixmap, id, static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    // Rows in pieces that fit one request.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    // The limit is counted in 4-byte units, and 64 bytes are left for the request's header. With a
    // limit of 65535 units that is 262076 bytes; a row 1280 pixels wide takes 5120, so 51 rows fit
    // and 720 rows go out in 15 requests, the last with 6. At least one row is taken so that the
    // loop advances.
    const std::size_t maxBytes = static_cast<std::size_t>(xcb_get_maximum_request_length(c)) * 4 - 64;
    const int rowsPerRequest = std::max(1, static_cast<int>(maxBytes / rowBytes));
    for (int y = 0; y < height; y += rowsPerRequest) {
        const int rows = std::min(rowsPerRequest, height - y);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(rows), 0, static_cast<std::int16_t>(y), 0,
                      static_cast<std::uint8_t>(depth), static_cast<std::uint32_t>(rows * rowBytes),
                      reinterpret_cast<const std::uint8_t*>(frame + static_cast<std::size_t>(y) * width));
    }
    xcb_free_gc(c, gc);
    const std::uint32_t background = pixmap;
    xcb_change_window_attributes(c, id, XCB_CW_BACK_PIXMAP, &background);
    xcb_flush(c);
    heldPixmap_ = pixmap;
    return true;
}

void X11WindowPlatform::firstFrameShown(NativeWindow window) {
    xcb_connection_t* c = connection();
    // Nothing is held if holdUntilFirstFrame returned false or this has already run.
    if (!c || !heldPixmap_) return;
    // From now on the window paints itself; resizing must not show the old frame.
    const std::uint32_t none = XCB_BACK_PIXMAP_NONE;
    xcb_change_window_attributes(c, static_cast<xcb_window_t>(window), XCB_CW_BACK_PIXMAP, &none);
    xcb_free_pixmap(c, heldPixmap_);
    // Zero keeps the destructor from freeing the pixmap a second time.
    heldPixmap_ = 0;
    xcb_flush(c);
}
