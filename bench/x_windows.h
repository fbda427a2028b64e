/* What the X tools of the benchmarks share: the monotonic clock in milliseconds
 * and finding a window by its title anywhere under a parent. */
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <string.h>
#include <time.h>

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static int titled(Display *display, Window window, const char *title)
{
    char *name = NULL;
    int match = XFetchName(display, window, &name) && name && strcmp(name, title) == 0;
    if (name)
        XFree(name);
    return match;
}

static Window find_titled(Display *display, Window parent, const char *title)
{
    Window root, up, *children = NULL, found = 0;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count))
        return 0;
    for (unsigned i = 0; i < count && !found; ++i)
        found = titled(display, children[i], title) ? children[i] : find_titled(display, children[i], title);
    if (children)
        XFree(children);
    return found;
}
