#include "Raster.h"

#include <algorithm>
#include <cmath>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

Rgba rgb(int r, int g, int b, float a) { return Rgba{r / 255.0f, g / 255.0f, b / 255.0f, a}; }

Rgba mix(const Rgba& from, const Rgba& to, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return Rgba{from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
                from.a + (to.a - from.a) * t};
}

Raster::Raster(int width, int height) : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height) {}

void Raster::blend(int x, int y, const Rgba& colour, float coverage)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || coverage <= 0)
        return;
    Rgba& target = pixels_[static_cast<size_t>(y) * width_ + x];
    const float alpha = colour.a * coverage;
    target.r = colour.r * alpha + target.r * (1 - alpha);
    target.g = colour.g * alpha + target.g * (1 - alpha);
    target.b = colour.b * alpha + target.b * (1 - alpha);
    target.a = alpha + target.a * (1 - alpha);
}

void Raster::fill(const std::function<bool(float, float)>& inside, const std::function<Rgba(float, float)>& colour)
{
    constexpr int samples = 4;
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            int hits = 0;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx)
                    hits += inside(x + (sx + 0.5f) / samples, y + (sy + 0.5f) / samples);
            if (hits)
                blend(x, y, colour(x + 0.5f, y + 0.5f), hits / float(samples * samples));
        }
    }
}

void Raster::fill(const std::function<bool(float, float)>& inside, const Rgba& colour)
{
    fill(inside, [&](float, float) { return colour; });
}

void Raster::pixel(int x, int y, const Rgba& colour) { blend(x, y, colour, 1.0f); }

void Raster::draw(const Raster& other, int x, int y)
{
    for (int row = 0; row < other.height_; ++row) {
        for (int column = 0; column < other.width_; ++column) {
            const Rgba& source = other.pixels_[static_cast<size_t>(row) * other.width_ + column];
            if (source.a <= 0)
                continue;
            blend(x + column, y + row, Rgba{source.r / source.a, source.g / source.a, source.b / source.a, 1.0f},
                  source.a);
        }
    }
}

bool Raster::writePng(const std::string& path) const
{
    std::vector<unsigned char> bytes;
    bytes.reserve(pixels_.size() * 4);
    auto byteOf = [](float value) { return static_cast<unsigned char>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255)); };
    for (const Rgba& p : pixels_) {
        const float a = p.a;
        bytes.push_back(a > 0 ? byteOf(p.r / a) : 0);
        bytes.push_back(a > 0 ? byteOf(p.g / a) : 0);
        bytes.push_back(a > 0 ? byteOf(p.b / a) : 0);
        bytes.push_back(byteOf(a));
    }
    return stbi_write_png(path.c_str(), width_, height_, 4, bytes.data(), width_ * 4) != 0;
}

bool insideRoundedRect(float x, float y, float left, float top, float right, float bottom, float radius)
{
    if (x < left || x > right || y < top || y > bottom)
        return false;
    const float cx = std::clamp(x, left + radius, right - radius);
    const float cy = std::clamp(y, top + radius, bottom - radius);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

bool insideCircle(float x, float y, float cx, float cy, float radius)
{
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

bool insideTriangle(float x, float y, float x1, float y1, float x2, float y2, float x3, float y3)
{
    auto side = [&](float ax, float ay, float bx, float by) { return (bx - ax) * (y - ay) - (by - ay) * (x - ax); };
    const float d1 = side(x1, y1, x2, y2);
    const float d2 = side(x2, y2, x3, y3);
    const float d3 = side(x3, y3, x1, y1);
    const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
    const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}
