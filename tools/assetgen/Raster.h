#pragma once

#include <functional>
#include <string>
#include <vector>

// A small RGBA picture with anti-aliased shape filling, enough to draw the
// card sheet and the icons by hand.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 0; // straight colour, 0..1
};

Rgba rgb(int r, int g, int b, float a = 1.0f);
Rgba mix(const Rgba& from, const Rgba& to, float t);

class Raster {
public:
    Raster(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }

    // Paints colour over every pixel where inside(x, y) holds, in picture
    // coordinates (pixel centres at +0.5), weighted by 4 x 4 samples per pixel.
    // The colour may depend on the position (gradients).
    void fill(const std::function<bool(float, float)>& inside, const std::function<Rgba(float, float)>& colour);
    void fill(const std::function<bool(float, float)>& inside, const Rgba& colour);
    void pixel(int x, int y, const Rgba& colour);
    // Copies another raster in at (x, y), source over.
    void draw(const Raster& other, int x, int y);

    // The pixels top-down, 4 bytes each: red, green, blue and alpha, not premultiplied.
    std::vector<unsigned char> straightRgba() const;
    bool writePng(const std::string& path) const;

private:
    void blend(int x, int y, const Rgba& colour, float coverage);

    int width_;
    int height_;
    std::vector<Rgba> pixels_; // premultiplied while drawing
};

// Writes the rasters (square, at most 256 pixels) as the images of one Windows
// icon file, each a 32-bit bitmap with its own alpha and an all-clear mask.
bool writeIco(const std::vector<Raster>& images, const std::string& path);

// Shape tests for fill().
bool insideRoundedRect(float x, float y, float left, float top, float right, float bottom, float radius);
bool insideCircle(float x, float y, float cx, float cy, float radius);
bool insideTriangle(float x, float y, float x1, float y1, float x2, float y2, float x3, float y3);
