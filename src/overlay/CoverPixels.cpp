#include "overlay/CoverPixels.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>

#include "core/Format.h"
#include "core/Log.h"

int opacityForTransparency(int transparencyPercent)
{
    const int percent = std::clamp(transparencyPercent, 0, 100);
    return static_cast<int>(255.0 - (percent / 100.0) * 255.0);
}

void applyOpacity(const PixelView& pixels, const Rect& rect, int transparencyPercent)
{
    // In 64 bits: an item's size is the client's and may reach int's end.
    const int left = std::max(rect.x, 0);
    const int right = static_cast<int>(std::min<int64_t>(pixels.width, int64_t(rect.x) + rect.width));
    const int top = std::max(rect.y, 0);
    const int bottom = static_cast<int>(std::min<int64_t>(pixels.height, int64_t(rect.y) + rect.height));
    if (left >= right || top >= bottom || !pixels.base)
        return;

    const uint32_t alpha = static_cast<uint32_t>(opacityForTransparency(transparencyPercent));
    // One table per colour byte, its entries already in place, so a pixel
    // costs three loads and three ors: about as cheap as a plain pass.
    std::array<uint32_t, 256> blue, green, red;
    for (uint32_t c = 0; c < 256; ++c) {
        const uint32_t scaled = std::max<uint32_t>(c, 1) * alpha / 255;
        blue[c] = scaled | alpha << 24;
        green[c] = scaled << 8;
        red[c] = scaled << 16;
    }

    for (int y = top; y < bottom; ++y) {
        uint32_t* row = pixels.row(y);
        for (int x = left; x < right; ++x) {
            const uint32_t p = row[x];
            row[x] = blue[p & 0xFF] | green[(p >> 8) & 0xFF] | red[(p >> 16) & 0xFF];
        }
    }
}

namespace {

std::atomic<bool> clampLogged{false};

// The scaled value before it is held in range; a double holds every int and
// every product of two exactly enough, and is never converted out of range.
double scaleAxis(int value, int client, int reference, bool toLayout)
{
    if (client == 0 || reference == 0)
        return value;
    const double factor = static_cast<double>(client) / reference;
    return toLayout ? value / factor : value * factor;
}

int holdInRange(double value, bool& held)
{
    if (value > kCoordinateLimit || value < -kCoordinateLimit) {
        held = true;
        return value > 0 ? kCoordinateLimit : -kCoordinateLimit;
    }
    return static_cast<int>(value);
}

} // namespace

Point scaleLayoutPoint(Point p, Size client, Size reference, bool toLayout)
{
    bool held = false;
    const Point scaled{holdInRange(scaleAxis(p.x, client.width, reference.width, toLayout), held),
                       holdInRange(scaleAxis(p.y, client.height, reference.height, toLayout), held)};
    // Once per process: an item placed that far off stays there at every repaint.
    if (held && !clampLogged.exchange(true))
        writeLog("WindowUpdaterServer (Error)",
                 formatText("Point (%d,%d) lies beyond what a screen holds; held at (%d,%d)", p.x, p.y, scaled.x,
                            scaled.y));
    return scaled;
}
