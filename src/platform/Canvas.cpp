#include "platform/Canvas.h"

#include <algorithm>
#include <cstdlib>

#include "platform/PixelFormat.h"

void Canvas::fillRect(const Rect& rect, Colour colour)
{
    const int left = std::max(rect.x, 0);
    const int top = std::max(rect.y, 0);
    const int right = std::min(rect.right(), width());
    const int bottom = std::min(rect.bottom(), height());
    if (left >= right || top >= bottom)
        return;
    const uint32_t pixel = pixelFromColour(colour);
    for (int y = top; y < bottom; ++y)
        std::fill(pixels_.row(y) + left, pixels_.row(y) + right, pixel);
}

void Canvas::drawLine(Point from, Point to, Colour colour)
{
    // Bresenham over the whole line, clipping per pixel so that a line
    // starting off the canvas still lands on the same pixels as GDI's.
    const uint32_t pixel = pixelFromColour(colour);
    const int dx = std::abs(to.x - from.x);
    const int dy = -std::abs(to.y - from.y);
    const int stepX = from.x < to.x ? 1 : -1;
    const int stepY = from.y < to.y ? 1 : -1;
    int error = dx + dy;
    int x = from.x;
    int y = from.y;
    while (x != to.x || y != to.y) {
        if (x >= 0 && y >= 0 && x < width() && y < height())
            pixels_.at(x, y) = pixel;
        const int doubled = 2 * error;
        if (doubled >= dy) {
            error += dy;
            x += stepX;
        }
        if (doubled <= dx) {
            error += dx;
            y += stepY;
        }
    }
}

void Canvas::drawBitmap(const Bitmap& bitmap, Point topLeft)
{
    if (!bitmap.isValid())
        return;
    const Image& image = *bitmap.image();
    const int left = std::max(topLeft.x, 0);
    const int top = std::max(topLeft.y, 0);
    const int right = std::min(topLeft.x + image.width, width());
    const int bottom = std::min(topLeft.y + image.height, height());
    for (int y = top; y < bottom; ++y) {
        uint32_t* target = pixels_.row(y);
        for (int x = left; x < right; ++x)
            target[x] = blendPremultiplied(image.at(x - topLeft.x, y - topLeft.y), target[x]);
    }
}
