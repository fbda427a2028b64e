#include "overlay/MonitorPlacement.h"

#include <algorithm>
#include <cstdint>

namespace {

// How far p lies outside r along one axis (0 inside, edges included), in 64
// bits: a rectangle's far edge may lie beyond int's range.
int64_t gap(int64_t p, int64_t low, int64_t high) { return std::max<int64_t>({low - p, 0, p - high}); }

int64_t squaredDistance(Point p, const Rect& r)
{
    const int64_t dx = gap(p.x, r.x, int64_t(r.x) + r.width);
    const int64_t dy = gap(p.y, r.y, int64_t(r.y) + r.height);
    return dx * dx + dy * dy;
}

// Left or up when the span ends past the area, then right or down when it begins before it.
int clampAxis(int start, int length, int areaStart, int areaLength)
{
    const int64_t areaEnd = int64_t(areaStart) + areaLength;
    int64_t at = start;
    if (at + length > areaEnd)
        at = areaEnd - length;
    if (at < areaStart)
        at = areaStart;
    return static_cast<int>(at);
}

} // namespace

const MonitorArea* monitorUnder(Point p, const std::vector<MonitorArea>& monitors)
{
    for (const MonitorArea& monitor : monitors)
        if (monitor.bounds.contains(p))
            return &monitor;
    const MonitorArea* nearest = nullptr;
    int64_t best = 0;
    for (const MonitorArea& monitor : monitors) {
        const int64_t distance = squaredDistance(p, monitor.bounds);
        if (!nearest || distance < best) {
            nearest = &monitor;
            best = distance;
        }
    }
    return nearest;
}

Point clampPointToMonitor(Point p, int width, int height, Size primaryDisplay,
                          const std::vector<MonitorArea>& monitors, bool monitorsKnown)
{
    Rect area;
    if (const MonitorArea* monitor = monitorsKnown ? monitorUnder(p, monitors) : nullptr) {
        area = monitor->workArea;
    } else {
        // Edges count as on the display, as they always did here.
        if (p.x < 0 || p.x > primaryDisplay.width || p.y < 0 || p.y > primaryDisplay.height)
            return p;
        area = {0, 0, primaryDisplay.width, primaryDisplay.height};
    }
    return {clampAxis(p.x, width, area.x, area.width), clampAxis(p.y, height, area.y, area.height)};
}

void clampToMonitor(OverlayPlatform& platform, Point& p, int width, int height)
{
    std::vector<MonitorArea> monitors;
    const bool known = platform.monitorAreas(monitors) && !monitors.empty();
    p = clampPointToMonitor(p, width, height, known ? Size{} : platform.primaryDisplaySize(), monitors, known);
}
