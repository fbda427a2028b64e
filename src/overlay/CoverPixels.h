#pragma once

#include "core/Geometry.h"
#include "platform/PixelView.h"

// The opacity of an item with the given transparency percent (clamped to 0-100):
// 0 is opaque (255), 100 invisible (0), 50 gives 127.
int opacityForTransparency(int transparencyPercent);

// Gives every pixel of rect (clipped to the view) the item's opacity: alpha
// becomes the opacity and each colour byte c becomes max(c, 1) * opacity / 255,
// premultiplied as the layered window wants. The floor of 1 keeps black item
// pixels apart from the fully transparent background. Pixels already multiplied
// by an earlier pass are multiplied again.
void applyOpacity(const PixelView& pixels, const Rect& rect, int transparencyPercent);

// How far from the origin a coordinate on a cover may lie: beyond any screen,
// and small enough that adding a margin or a size cannot leave int's range.
constexpr int kCoordinateLimit = 1 << 20;

// Converts between layout coordinates (at the reference size) and the table's
// current client coordinates, truncating towards zero. A zero size on either
// side leaves that axis unscaled rather than dividing by zero. The result is
// held within kCoordinateLimit; the first point held is logged.
Point scaleLayoutPoint(Point p, Size client, Size reference, bool toLayout);
