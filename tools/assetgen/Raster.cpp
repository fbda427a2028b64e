/*
 * Draws shapes in software and encodes the picture as a PNG or a Windows icon file. Painting ends
 * in blend(), which lays a colour over premultiplied floats: fill() gives it a coverage counted
 * from sample points, draw() gives it another raster's pixels. For output, straightRgba() divides
 * the alpha out again and rounds to bytes, and both writers start from those bytes. The shape
 * tests are plain predicates for fill() and count their edges as inside.
 */
#include "Raster.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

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
    // Points off the raster are dropped here, so shapes and rasters may hang over the edge.
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || coverage <= 0)
        return;
    Rgba& target = pixels_[static_cast<size_t>(y) * width_ + x];
    // The colour arrives straight and is multiplied by its alpha here. Opaque white at coverage
    // 0.5 over an empty pixel stores 0.5 in all four channels, which straightRgba() turns into
    // 255, 255, 255, 128.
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
            // The samples lie 0.125, 0.375, 0.625 and 0.875 into the pixel on each axis; 8 hits of
            // 16 give a coverage of 0.5.
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx)
                    hits += inside(x + (sx + 0.5f) / samples, y + (sy + 0.5f) / samples);
            // The colour is asked for once, at the pixel's centre, which may lie just outside the
            // shape on an edge pixel.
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
            // An empty pixel would paint nothing and would divide by zero below.
            if (source.a <= 0)
                continue;
            // blend() wants a straight colour, so the alpha is divided out and passed as the
            // coverage instead.
            blend(x + column, y + row, Rgba{source.r / source.a, source.g / source.a, source.b / source.a, 1.0f},
                  source.a);
        }
    }
}

std::vector<unsigned char> Raster::straightRgba() const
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
    return bytes;
}

bool Raster::writePng(const std::string& path) const
{
    const std::vector<unsigned char> bytes = straightRgba();
    return stbi_write_png(path.c_str(), width_, height_, 4, bytes.data(), width_ * 4) != 0;
}

bool insideRoundedRect(float x, float y, float left, float top, float right, float bottom, float radius)
{
    if (x < left || x > right || y < top || y > bottom)
        return false;
    // The nearest point of the box shrunk by radius; only near a corner do both axes differ. In a
    // 20 x 28 box with radius 3, (0.5, 0.5) is measured from (3, 3): 6.25 + 6.25 is more than 9,
    // so it is outside. The radius must not exceed half the shorter side, or std::clamp gets its
    // bounds in the wrong order.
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
    // Mixed signs mean the point is on different sides of two edges. Testing for a mix, not for
    // one sign, lets the corners come in either winding order.
    return !(negative && positive);
}

namespace {

void put16(std::vector<unsigned char>& out, unsigned value)
{
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

void put32(std::vector<unsigned char>& out, unsigned value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// One icon image: a bitmap header whose height counts the colour rows and the
// mask rows, the colour rows bottom-up in blue, green, red, alpha order, then
// the 1-bit mask (all 0: the alpha decides), each mask row padded to 4 bytes.
std::vector<unsigned char> iconImage(const Raster& raster)
{
    const int w = raster.width();
    const int h = raster.height();
    const std::vector<unsigned char> rgba = raster.straightRgba();
    std::vector<unsigned char> out;
    put32(out, 40);
    put32(out, static_cast<unsigned>(w));
    put32(out, static_cast<unsigned>(h * 2));
    put16(out, 1);
    put16(out, 32);
    // These 24 zero bytes complete the 40-byte header after the 16 written above.
    for (int field = 0; field < 6; ++field)
        put32(out, 0);
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            out.insert(out.end(), {p[2], p[1], p[0], p[3]});
        }
    }
    // Rounds the mask bits up to whole 32-bit words: 16 pixels take 4 bytes a row, 48 pixels take
    // 8.
    const size_t maskRow = static_cast<size_t>((w + 31) / 32 * 4);
    out.insert(out.end(), maskRow * h, 0);
    return out;
}

} // namespace

bool writeIco(const std::vector<Raster>& images, const std::string& path)
{
    std::vector<std::vector<unsigned char>> bodies;
    for (const Raster& raster : images) {
        // A side has one byte in the directory, where 0 stands for 256. Refusing here, before the
        // file is opened, leaves an existing file untouched.
        if (raster.width() != raster.height() || raster.width() > 256)
            return false;
        bodies.push_back(iconImage(raster));
    }
    std::vector<unsigned char> file;
    put16(file, 0);
    put16(file, 1); // an icon, not a cursor
    put16(file, static_cast<unsigned>(images.size()));
    // Image data starts after the 6-byte header and a 16-byte entry per image, at 54 for three
    // images. The bodies must follow in the order of their entries, or these offsets point at the
    // wrong image.
    unsigned offset = static_cast<unsigned>(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const int side = images[i].width();
        file.push_back(static_cast<unsigned char>(side == 256 ? 0 : side));
        file.push_back(static_cast<unsigned char>(side == 256 ? 0 : side));
        file.push_back(0); // no palette
        file.push_back(0);
        put16(file, 1);
        put16(file, 32);
        put32(file, static_cast<unsigned>(bodies[i].size()));
        put32(file, offset);
        offset += static_cast<unsigned>(bodies[i].size());
    }
    for (const auto& body : bodies)
        file.insert(file.end(), body.begin(), body.end());
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // fclose comes first so that the file is closed even after a short write; its result also
    // reports buffered data that could not be written.
    return std::fclose(out) == 0 && written;
}
