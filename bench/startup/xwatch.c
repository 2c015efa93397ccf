/* xwatch: measures the first damage of a window with content. An event-driven watcher (no
 * polling) of top-level windows on an X display: their creation, mapping and title changes,
 * and the pixels drawn on the mapped windows whose title starts with argv[1] (default
 * "VARNEL"). Prints one line per event, timed on CLOCK_MONOTONIC (as Python's
 * time.monotonic()), and "READY" once it is listening:
 *   <t> MAP|NAME <window id> <title>
 *   <t> DAMAGE <window id> <x> <y> <w> <h>   (bounding box of one damage batch)
 * measure.py counts a batch of at least 10,000 pixels as the first frame with content.
 * This measuring logic is kept as it was first written, so that figures stay comparable.
 * Build: gcc -O2 -o xwatch xwatch.c -lX11 -lXdamage -lXfixes
 */
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static Atom net_wm_name, utf8_string;

static double now(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

static int ignore_errors(Display *d, XErrorEvent *e) { (void)d; (void)e; return 0; }

static void get_name(Display *d, Window w, char *buf, size_t n) {
    Atom type; int fmt; unsigned long nitems, after; unsigned char *prop = NULL;
    buf[0] = 0;
    if (XGetWindowProperty(d, w, net_wm_name, 0, 1024, False, utf8_string, &type, &fmt,
                           &nitems, &after, &prop) == Success && prop && nitems) {
        snprintf(buf, n, "%s", (char *)prop);
    } else {
        char *name = NULL;
        if (XFetchName(d, w, &name) && name) { snprintf(buf, n, "%s", name); XFree(name); }
    }
    if (prop) XFree(prop);
    for (char *p = buf; *p; p++) if (*p == '\n') *p = ' ';
}

int main(int argc, char **argv) {
    const char *watch = argc > 1 ? argv[1] : "VARNEL";
    size_t watch_len = strlen(watch);
    Display *d = XOpenDisplay(NULL);
    if (!d) { fprintf(stderr, "cannot open display\n"); return 1; }
    XSetErrorHandler(ignore_errors);
    net_wm_name = XInternAtom(d, "_NET_WM_NAME", False);
    utf8_string = XInternAtom(d, "UTF8_STRING", False);
    Window root = DefaultRootWindow(d);
    int dmg_ev = 0, dmg_err = 0;
    int have_damage = XDamageQueryExtension(d, &dmg_ev, &dmg_err);
    XSelectInput(d, root, SubstructureNotifyMask);
    XSync(d, False);
    printf("READY\n"); fflush(stdout);
    char name[2048];
    for (;;) {
        XEvent ev;
        XNextEvent(d, &ev);
        double t = now();
        switch (ev.type) {
        case CreateNotify:
            if (ev.xcreatewindow.parent == root) {
                XSelectInput(d, ev.xcreatewindow.window, PropertyChangeMask);
                get_name(d, ev.xcreatewindow.window, name, sizeof name);
                if (name[0]) printf("%.6f NAME 0x%lx %s\n", t, ev.xcreatewindow.window, name);
            }
            break;
        case MapNotify:
            if (ev.xmap.event == root) {
                get_name(d, ev.xmap.window, name, sizeof name);
                printf("%.6f MAP 0x%lx %s\n", t, ev.xmap.window, name);
                if (have_damage && strncmp(name, watch, watch_len) == 0)
                    XDamageCreate(d, ev.xmap.window, XDamageReportNonEmpty);
            }
            break;
        case PropertyNotify:
            if (ev.xproperty.atom == net_wm_name || ev.xproperty.atom == XA_WM_NAME) {
                get_name(d, ev.xproperty.window, name, sizeof name);
                printf("%.6f NAME 0x%lx %s\n", t, ev.xproperty.window, name);
            }
            break;
        default:
            if (have_damage && ev.type == dmg_ev + XDamageNotify) {
                XDamageNotifyEvent *de = (XDamageNotifyEvent *)&ev;
                XserverRegion r = XFixesCreateRegion(d, NULL, 0);
                XDamageSubtract(d, de->damage, None, r);
                int n = 0; XRectangle bb;
                XRectangle *rects = XFixesFetchRegionAndBounds(d, r, &n, &bb);
                if (rects) XFree(rects);
                XFixesDestroyRegion(d, r);
                printf("%.6f DAMAGE 0x%lx %d %d %d %d\n", t, de->drawable, bb.x, bb.y, bb.width, bb.height);
            }
        }
        fflush(stdout);
    }
}
