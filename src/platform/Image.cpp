#include "platform/Image.h"

Bitmap Bitmap::subBitmap(const Rect& rect) const
{
    // Checked in 64 bits: the client's numbers can be anything an int holds,
    // and x + width must not wrap round into the image.
    if (!isValid() || rect.width <= 0 || rect.height <= 0 || rect.x < 0 || rect.y < 0 ||
        int64_t(rect.x) + rect.width > width() || int64_t(rect.y) + rect.height > height())
        return Bitmap();
    auto part = std::make_shared<Image>();
    part->width = rect.width;
    part->height = rect.height;
    part->pixels.resize(static_cast<size_t>(rect.width) * rect.height);
    for (int y = 0; y < rect.height; ++y)
        for (int x = 0; x < rect.width; ++x)
            part->at(x, y) = image_->at(rect.x + x, rect.y + y);
    return Bitmap(std::move(part));
}
