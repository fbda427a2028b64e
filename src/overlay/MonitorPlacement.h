#pragma once

#include <vector>

#include "core/Geometry.h"
#include "platform/OverlayPlatform.h"

// Where the program's own windows (tooltip, popup, menu) may lie: inside the
// work area of one monitor, so that neither the screen's edge nor the taskbar
// hides any of them.

// The monitor under p: the first whose rectangle holds it (a point on the edge
// two monitors share belongs to the one that begins there), else, for a point
// in a gap between monitors or off every one, the nearest. Null when the list is empty.
const MonitorArea* monitorUnder(Point p, const std::vector<MonitorArea>& monitors);

// Moves p so that the rectangle (p, width, height) lies inside the work area
// of the monitor under p: left or up when it would end past the work area's
// right or bottom edge, right or down when it begins left of or above it (a
// rectangle larger than the work area keeps its top-left corner in view).
// When the monitors are not known, the primary display (0, 0, size) stands in
// for a point on it; any other point stays.
Point clampPointToMonitor(Point p, int width, int height, Size primaryDisplay,
                          const std::vector<MonitorArea>& monitors, bool monitorsKnown);

// The same against the system's monitors.
void clampToMonitor(OverlayPlatform& platform, Point& p, int width, int height);
