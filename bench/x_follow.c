/* Records where two windows are, as the X server places them, for a while: the
 * table the player drags and the cover that follows it under Wine. Every
 * position change comes from the server's own notifications, so the record
 * holds each move at the moment it reached the screen, not at a polling rate.
 *
 *   x_follow TABLE_TITLE COVER_TITLE SECONDS
 *
 * Prints "ms T x y" for the table and "ms C x y" for the cover (milliseconds on
 * the monotonic clock, root coordinates of the window's top-left corner): one
 * line each at the start, then one per change, until SECONDS have passed.
 * Exits 1 when either window is not found. */
#include "x_windows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <time.h>

/* Where the window is on the root now, and whether that differs from last time. */
static int report(Display *display, Window window, char tag, int *x, int *y)
{
    Window child;
    int rx = 0, ry = 0;
    if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &rx, &ry, &child))
        return 0;
    if (rx == *x && ry == *y)
        return 0;
    *x = rx;
    *y = ry;
    printf("%.3f %c %d %d\n", now_ms(), tag, rx, ry);
    return 1;
}

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: x_follow TABLE_TITLE COVER_TITLE SECONDS\n");
        return 2;
    }
    Display *display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "x_follow: no display\n");
        return 1;
    }
    Window root = DefaultRootWindow(display);
    Window table = find_titled(display, root, argv[1]);
    Window cover = find_titled(display, root, argv[2]);
    if (!table || !cover) {
        fprintf(stderr, "x_follow: %s not found\n", !table ? argv[1] : argv[2]);
        return 1;
    }
    /* Wine may nest a top-level window in a frame of its own: listening to
     * both the window and everything under the root sees a move either way. */
    XSelectInput(display, table, StructureNotifyMask);
    XSelectInput(display, cover, StructureNotifyMask);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    int tx = -1000000, ty = -1000000, cx = -1000000, cy = -1000000;
    report(display, table, 'T', &tx, &ty);
    report(display, cover, 'C', &cx, &cy);
    fflush(stdout);

    const double end = now_ms() + 1000.0 * atof(argv[3]);
    const int fd = ConnectionNumber(display);
    while (now_ms() < end) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != ConfigureNotify)
                continue;
            /* Any configure may be the one that moved either window (or its frame). */
            report(display, table, 'T', &tx, &ty);
            report(display, cover, 'C', &cx, &cy);
        }
        fflush(stdout);
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        struct timeval wait = {0, 5000};
        select(fd + 1, &readable, NULL, NULL, &wait);
    }
    XCloseDisplay(display);
    return 0;
}
