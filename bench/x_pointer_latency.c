/* Times what the player sees after moving the pointer, on the X display the HUD
 * runs on under Wine: the pointer is warped by this program and the answer is
 * read from the X server's own notifications, so no screenshot polling blurs it.
 *
 *   x_pointer_latency shape COVER_TITLE X Y DX DY COUNT
 *       the pointer steps from (X, Y) by (DX, DY) COUNT times (a right-button drag
 *       is held by the caller); for each step: milliseconds until the cover's
 *       window shape changes, that is until the repainted cover reached the server.
 *   x_pointer_latency map TITLE X Y
 *       the pointer goes to (X, Y) and rests; milliseconds until a window with
 *       that title is mapped (the tooltip).
 * Prints one number per line; "timeout" when nothing came within two seconds. */
#include "x_windows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <time.h>

/* Waits up to timeout_ms for an event that accept() takes; returns its time or -1. */
static double wait_event(Display *display, double timeout_ms, int (*accept)(Display *, XEvent *, void *), void *data)
{
    const double deadline = now_ms() + timeout_ms;
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (accept(display, &event, data))
                return now_ms();
        }
        const double left = deadline - now_ms();
        if (left <= 0)
            return -1;
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(ConnectionNumber(display), &fds);
        struct timeval tv = {(long)(left / 1000), (long)((long)left % 1000) * 1000};
        select(ConnectionNumber(display) + 1, &fds, NULL, NULL, &tv);
    }
}

static int shape_event = 0;

static int accept_shape(Display *display, XEvent *event, void *data)
{
    (void)display;
    return event->type == shape_event + ShapeNotify && ((XShapeEvent *)event)->window == *(Window *)data;
}

static int accept_map(Display *display, XEvent *event, void *data)
{
    return event->type == MapNotify && titled(display, event->xmap.window, (const char *)data);
}

static void report(double start, double end)
{
    if (end < 0)
        printf("timeout\n");
    else
        printf("%.2f\n", end - start);
    fflush(stdout);
}

int main(int argc, char **argv)
{
    Display *display = XOpenDisplay(NULL);
    if (!display || argc < 5) {
        fprintf(stderr, "usage: x_pointer_latency shape TITLE X Y DX DY COUNT | map TITLE X Y\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    const char *title = argv[2];
    int x = atoi(argv[3]), y = atoi(argv[4]);
    if (strcmp(argv[1], "shape") == 0 && argc == 8) {
        int error_base = 0;
        Window cover = find_titled(display, root, title);
        if (!cover || !XShapeQueryExtension(display, &shape_event, &error_base)) {
            fprintf(stderr, "no window titled %s, or no shape extension\n", title);
            return 1;
        }
        XShapeSelectInput(display, cover, ShapeNotifyMask);
        XSync(display, False);
        const int dx = atoi(argv[5]), dy = atoi(argv[6]), count = atoi(argv[7]);
        for (int i = 1; i <= count; ++i) {
            /* Each step starts from a quiet cover: shape changes of the step before
             * (a repaint may bring more than one) are over for 100 ms. */
            while (wait_event(display, 100, accept_shape, &cover) >= 0) {
            }
            XWarpPointer(display, None, root, 0, 0, 0, 0, x + dx * i, y + dy * i);
            XFlush(display);
            const double start = now_ms();
            report(start, wait_event(display, 2000, accept_shape, &cover));
        }
        return 0;
    }
    if (strcmp(argv[1], "map") == 0) {
        XSelectInput(display, root, SubstructureNotifyMask);
        XSync(display, False);
        XWarpPointer(display, None, root, 0, 0, 0, 0, x, y);
        XFlush(display);
        const double start = now_ms();
        report(start, wait_event(display, 4000, accept_map, (void *)title));
        return 0;
    }
    fprintf(stderr, "unknown mode %s\n", argv[1]);
    return 2;
}
