// Test helper for the desktop host on X11, without any toolkit.
//   map_snapshot <file.ppm>   prints READY, then acts as the window manager for the first
//                             top-level window: it maps the window itself with the server
//                             grabbed and copies its pixels right then, so the copy is
//                             exactly what the screen shows the moment the window appears
//                             (before its program can draw anything); prints the window id
//   map_snapshot --grab <id> <file.ppm>   copies a window's pixels now
//   map_snapshot --compare <a.ppm> <b.ppm> prints how many pixels differ (by more than a
//                             small tolerance per channel) and how many colours b has
//   map_snapshot --property <id> <name>   prints a text property of a window
//   map_snapshot --close <id> asks a window to close as a window manager would
#include <xcb/xcb.h>

#include <poll.h>

#include <cstdio>
#include <set>
#include <vector>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

int closeWindow(xcb_connection_t* c, xcb_window_t window) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(c, "WM_PROTOCOLS");
    event.data.data32[0] = atom(c, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(c);
    return 0;
}

// The window's pixels as a binary PPM (TrueColor, 24 or 32 bits per pixel, little-endian).
bool snapshot(xcb_connection_t* c, xcb_window_t window, const char* path) {
    auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (!geometry) return false;
    const int width = geometry->width;
    const int height = geometry->height;
    std::free(geometry);
    auto* image = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, width, height, ~0u), nullptr);
    if (!image) return false;
    const std::uint8_t* data = xcb_get_image_data(image);
    const int length = xcb_get_image_data_length(image);
    FILE* out = std::fopen(path, "wb");
    if (!out || length < width * height * 4) {
        std::free(image);
        if (out) std::fclose(out);
        return false;
    }
    std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    for (int i = 0; i < width * height; ++i) {
        const std::uint8_t rgb[3] = {data[i * 4 + 2], data[i * 4 + 1], data[i * 4]};
        std::fwrite(rgb, 1, 3, out);
    }
    std::fclose(out);
    std::free(image);
    return true;
}

bool readPpm(const char* path, int& width, int& height, std::vector<unsigned char>& rgb) {
    FILE* in = std::fopen(path, "rb");
    if (!in) return false;
    int maxValue = 0;
    const bool header = std::fscanf(in, "P6 %d %d %d", &width, &height, &maxValue) == 3 && maxValue == 255;
    std::fgetc(in);
    rgb.resize(header ? static_cast<std::size_t>(width) * height * 3 : 0);
    const bool ok = header && std::fread(rgb.data(), 1, rgb.size(), in) == rgb.size();
    std::fclose(in);
    return ok;
}

int compare(const char* a, const char* b) {
    int wa = 0, ha = 0, wb = 0, hb = 0;
    std::vector<unsigned char> pa, pb;
    if (!readPpm(a, wa, ha, pa) || !readPpm(b, wb, hb, pb) || wa != wb || ha != hb) {
        std::fprintf(stderr, "map_snapshot: cannot compare %s and %s\n", a, b);
        return 2;
    }
    long differing = 0;
    std::set<unsigned> colours;
    for (std::size_t i = 0; i < pa.size(); i += 3) {
        bool differs = false;
        for (int k = 0; k < 3; ++k) differs = differs || std::abs(int(pa[i + k]) - int(pb[i + k])) > 20;
        differing += differs;
        colours.insert(unsigned(pb[i]) << 16 | unsigned(pb[i + 1]) << 8 | pb[i + 2]);
    }
    std::printf("%ld %zu\n", differing, colours.size());
    return 0;
}

int run(xcb_connection_t* c, int argc, char** argv);

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: map_snapshot <file.ppm> | --close <window id>\n");
        return 2;
    }
    if (std::strcmp(argv[1], "--compare") == 0 && argc > 3) return compare(argv[2], argv[3]);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "map_snapshot: cannot open the display\n");
        xcb_disconnect(c);
        return 2;
    }
    const int status = run(c, argc, argv);
    // One round trip first: the server has handled every request sent before the connection
    // is shut down (it drops what it has not read of a client that shut its side).
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
    return status;
}

namespace {

// What the arguments ask for, on an open connection.
int run(xcb_connection_t* c, int argc, char** argv) {
    if (std::strcmp(argv[1], "--close") == 0 && argc > 2) return closeWindow(c, std::strtoul(argv[2], nullptr, 0));
    if (std::strcmp(argv[1], "--property") == 0 && argc > 3) {
        const auto cookie = xcb_get_property(c, 0, std::strtoul(argv[2], nullptr, 0), atom(c, argv[3]),
                                             XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
        if (!reply) return 1;
        std::printf("%.*s\n", xcb_get_property_value_length(reply), static_cast<const char*>(xcb_get_property_value(reply)));
        std::free(reply);
        return 0;
    }
    if (std::strcmp(argv[1], "--grab") == 0 && argc > 3) {
        return snapshot(c, std::strtoul(argv[2], nullptr, 0), argv[3]) ? 0 : 1;
    }

    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    if (xcb_generic_error_t* error =
            xcb_request_check(c, xcb_change_window_attributes_checked(c, screen->root, XCB_CW_EVENT_MASK, &mask))) {
        std::free(error);
        std::fprintf(stderr, "map_snapshot: another window manager is running\n");
        return 2;
    }
    std::printf("READY\n");
    std::fflush(stdout);

    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const auto type = event->response_type & 0x7f;
            if (type == XCB_CONFIGURE_REQUEST) {
                // Geometry requests pass unchanged, in the order of their mask bits.
                auto* request = reinterpret_cast<xcb_configure_request_event_t*>(event);
                std::uint32_t values[7];
                int n = 0;
                const std::uint16_t m = request->value_mask;
                if (m & XCB_CONFIG_WINDOW_X) values[n++] = static_cast<std::uint32_t>(request->x);
                if (m & XCB_CONFIG_WINDOW_Y) values[n++] = static_cast<std::uint32_t>(request->y);
                if (m & XCB_CONFIG_WINDOW_WIDTH) values[n++] = request->width;
                if (m & XCB_CONFIG_WINDOW_HEIGHT) values[n++] = request->height;
                if (m & XCB_CONFIG_WINDOW_BORDER_WIDTH) values[n++] = request->border_width;
                if (m & XCB_CONFIG_WINDOW_SIBLING) values[n++] = request->sibling;
                if (m & XCB_CONFIG_WINDOW_STACK_MODE) values[n++] = request->stack_mode;
                xcb_configure_window(c, request->window, m, values);
                xcb_flush(c);
            } else if (type == XCB_MAP_REQUEST) {
                const xcb_window_t window = reinterpret_cast<xcb_map_request_event_t*>(event)->window;
                std::free(event);
                // Nobody else's request runs between mapping and copying.
                xcb_grab_server(c);
                xcb_map_window(c, window);
                const bool ok = snapshot(c, window, argv[1]);
                xcb_ungrab_server(c);
                const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
                xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &none);
                xcb_flush(c);
                if (!ok) return 1;
                std::printf("%u\n", window);
                return 0;
            }
            std::free(event);
        }
        if (xcb_connection_has_error(c)) return 1;
        if (poll(&fd, 1, 30000) <= 0) {
            std::fprintf(stderr, "map_snapshot: no window mapped within 30 s\n");
            return 1;
        }
    }
}

}  // namespace
