#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/Geometry.h"

// Decoded pixels: 32-bit premultiplied BGRA, one uint32_t per pixel laid out as
// 0xAARRGGBB (bytes blue, green, red, alpha in memory), rows top-down.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// A shared, immutable image; copies share the pixels. Invalid when empty.
class Bitmap {
public:
    Bitmap() = default;
    explicit Bitmap(std::shared_ptr<const Image> image) : image_(std::move(image)) {}

    bool isValid() const { return image_ && image_->width > 0 && image_->height > 0; }
    int width() const { return image_ ? image_->width : 0; }
    int height() const { return image_ ? image_->height : 0; }
    const Image* image() const { return image_.get(); }

    // The part of the image at rect; invalid when rect is empty or leaves the image.
    Bitmap subBitmap(const Rect& rect) const;

private:
    std::shared_ptr<const Image> image_;
};
