#include "platform/Image.h"

Bitmap Bitmap::subBitmap(const Rect& rect) const
{
    if (!isValid() || rect.width <= 0 || rect.height <= 0 || rect.x < 0 || rect.y < 0 || rect.right() > width() ||
        rect.bottom() > height())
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
