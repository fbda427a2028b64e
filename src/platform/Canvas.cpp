#include "platform/Canvas.h"

#include <algorithm>
#include <cstdint>

#include "platform/PixelFormat.h"

namespace {

// The part [start, start + length) of [low, limit), in 64 bits so that no client
// number can wrap round; empty when nothing of it is inside.
struct Span {
    int begin = 0;
    int end = 0;
};

Span clipSpan(int64_t start, int64_t length, int low, int limit)
{
    const int64_t begin = std::max<int64_t>(start, low);
    const int64_t end = std::min<int64_t>(start + length, limit);
    if (begin >= end)
        return Span{};
    return Span{static_cast<int>(begin), static_cast<int>(end)};
}

// The minor coordinate's offset after `step` steps along the major axis of a
// Bresenham line `major` long and `minor` high: round(step * minor / major),
// halves rounded up. Quotient and remainder keep the product inside 64 bits.
int64_t minorOffset(uint64_t step, uint64_t major, uint64_t minor)
{
    if (minor == 0)
        return 0; // the usual separator: no division per pixel
    const uint64_t product = step * minor; // both below 2^32
    const uint64_t quotient = product / major;
    const uint64_t remainder = product % major;
    return static_cast<int64_t>(quotient + (2 * remainder >= major ? 1 : 0));
}

} // namespace

void Canvas::setClip(const Rect& rect)
{
    const int64_t left = std::max<int64_t>(rect.x, 0);
    const int64_t top = std::max<int64_t>(rect.y, 0);
    const int64_t right = std::min<int64_t>(int64_t(rect.x) + rect.width, width());
    const int64_t bottom = std::min<int64_t>(int64_t(rect.y) + rect.height, height());
    clip_ = Rect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(std::max<int64_t>(right - left, 0)),
                 static_cast<int>(std::max<int64_t>(bottom - top, 0))};
    onClipChanged();
}

void Canvas::clearClip()
{
    clip_ = Rect{0, 0, width(), height()};
    onClipChanged();
}

void Canvas::fillRect(const Rect& rect, Colour colour)
{
    const Span columns = clipSpan(rect.x, rect.width, clip_.x, clip_.right());
    const Span rows = clipSpan(rect.y, rect.height, clip_.y, clip_.bottom());
    if (columns.begin >= columns.end || rows.begin >= rows.end)
        return;
    const uint32_t pixel = pixelFromColour(colour);
    for (int y = rows.begin; y < rows.end; ++y)
        std::fill(pixels_.row(y) + columns.begin, pixels_.row(y) + columns.end, pixel);
}

void Canvas::drawLine(Point from, Point to, Colour colour)
{
    // The pixels of a Bresenham walk from `from` up to (not including) `to`, as
    // GDI paints them, but only the steps whose major coordinate lies on the
    // canvas are visited: a line billions of pixels long costs no more than
    // one across the canvas.
    const int64_t dx = int64_t(to.x) - from.x;
    const int64_t dy = int64_t(to.y) - from.y;
    const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    const int64_t majorDelta = xMajor ? dx : dy;
    const int64_t minorDelta = xMajor ? dy : dx;
    const uint64_t major = static_cast<uint64_t>(majorDelta < 0 ? -majorDelta : majorDelta);
    const uint64_t minor = static_cast<uint64_t>(minorDelta < 0 ? -minorDelta : minorDelta);
    if (major == 0)
        return;
    const int majorStep = majorDelta < 0 ? -1 : 1;
    const int minorStep = minorDelta < 0 ? -1 : 1;
    const int64_t majorStart = xMajor ? from.x : from.y;
    const int64_t minorStart = xMajor ? from.y : from.x;
    const int majorLow = xMajor ? clip_.x : clip_.y;
    const int majorLimit = xMajor ? clip_.right() : clip_.bottom();
    const int minorLow = xMajor ? clip_.y : clip_.x;
    const int minorLimit = xMajor ? clip_.bottom() : clip_.right();

    // Steps k in [0, major) whose major coordinate start + step * k is inside the clip.
    int64_t firstStep = majorStep > 0 ? majorLow - majorStart : majorStart - (majorLimit - 1);
    int64_t lastStep = majorStep > 0 ? majorLimit - 1 - majorStart : majorStart - majorLow;
    firstStep = std::max<int64_t>(firstStep, 0);
    lastStep = std::min<int64_t>(lastStep, static_cast<int64_t>(major) - 1);

    const uint32_t pixel = pixelFromColour(colour);
    for (int64_t step = firstStep; step <= lastStep; ++step) {
        const int64_t minorAt = minorStart + minorStep * minorOffset(static_cast<uint64_t>(step), major, minor);
        if (minorAt < minorLow || minorAt >= minorLimit)
            continue;
        const int majorAt = static_cast<int>(majorStart + majorStep * step);
        const int at = static_cast<int>(minorAt);
        pixels_.at(xMajor ? majorAt : at, xMajor ? at : majorAt) = pixel;
    }
}

void Canvas::drawBitmap(const Bitmap& bitmap, Point topLeft)
{
    if (!bitmap.isValid())
        return;
    const Image& image = *bitmap.image();
    const Span columns = clipSpan(topLeft.x, image.width, clip_.x, clip_.right());
    const Span rows = clipSpan(topLeft.y, image.height, clip_.y, clip_.bottom());
    for (int y = rows.begin; y < rows.end; ++y) {
        uint32_t* target = pixels_.row(y);
        for (int x = columns.begin; x < columns.end; ++x)
            target[x] = blendPremultiplied(image.at(x - topLeft.x, y - topLeft.y), target[x]);
    }
}
