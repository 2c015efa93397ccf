#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>

// A frame's pixels in memory shared with the X server (MIT-SHM): the application draws them in
// place and the server copies them into a pixmap of its own without any of them passing
// through the connection. 32-bit pixels (0xffRRGGBB), row by row.
class X11SharedFrame {
public:
    // Nothing when the server shares no memory or the segment cannot be made.
    static std::unique_ptr<X11SharedFrame> create(xcb_connection_t* connection, int width, int height);
    // Lets go of the memory (the server after what it was asked to copy).
    ~X11SharedFrame();
    X11SharedFrame(const X11SharedFrame&) = delete;
    X11SharedFrame& operator=(const X11SharedFrame&) = delete;

    std::uint32_t* pixels() const { return pixels_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // A new pixmap of `depth` (24 or 32) for `window` holding the pixels as they are now; the
    // caller frees it. This frame may be let go of right after.
    xcb_pixmap_t makePixmap(xcb_window_t window, std::uint8_t depth);

private:
    X11SharedFrame(xcb_connection_t* connection, int width, int height) : c_(connection), width_(width), height_(height) {}

    xcb_connection_t* c_;
    int width_;
    int height_;
    std::uint32_t segment_ = 0;
    std::uint32_t* pixels_ = nullptr;
};
