#include "main/x11_shared_frame.h"

#include <xcb/shm.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>

std::unique_ptr<X11SharedFrame> X11SharedFrame::create(xcb_connection_t* c, int width, int height) {
    if (!c || width <= 0 || height <= 0) return nullptr;
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
    if (!shm || !shm->present) return nullptr;
    xcb_shm_query_version_reply_t* version = xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
    if (!version) return nullptr;
    std::free(version);
    std::unique_ptr<X11SharedFrame> frame(new X11SharedFrame(c, width, height));

    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id == -1) return nullptr;
    void* address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return nullptr;
    }
    const xcb_shm_seg_t segment = xcb_generate_id(c);
    xcb_generic_error_t* error = xcb_request_check(c, xcb_shm_attach_checked(c, segment, static_cast<std::uint32_t>(id), 0));
    // Marked for removal at once: the memory goes with the last process that lets go of it,
    // whatever happens to this one.
    shmctl(id, IPC_RMID, nullptr);
    if (error) {
        std::free(error);
        shmdt(address);
        return nullptr;
    }
    frame->segment_ = segment;
    frame->pixels_ = static_cast<std::uint32_t*>(address);
    return frame;
}

X11SharedFrame::~X11SharedFrame() {
    // The server handles requests in order: the copy asked for before is done before it lets
    // go of the memory. This process needs it no longer.
    if (segment_) xcb_shm_detach(c_, segment_);
    xcb_flush(c_);
    if (pixels_) shmdt(pixels_);
}

xcb_pixmap_t X11SharedFrame::makePixmap(xcb_window_t window, std::uint8_t depth) {
    const auto w = static_cast<std::uint16_t>(width_);
    const auto h = static_cast<std::uint16_t>(height_);
    const xcb_pixmap_t pixmap = xcb_generate_id(c_);
    xcb_create_pixmap(c_, depth, pixmap, window, w, h);
    const xcb_gcontext_t gc = xcb_generate_id(c_);
    xcb_create_gc(c_, gc, pixmap, 0, nullptr);
    xcb_shm_put_image(c_, pixmap, gc, w, h, 0, 0, w, h, 0, 0, depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment_, 0);
    xcb_free_gc(c_, gc);
    return pixmap;
}
