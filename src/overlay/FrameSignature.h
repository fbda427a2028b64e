#pragma once

#include <cstdint>
#include <vector>

#include "core/Geometry.h"
#include "platform/PixelView.h"

// A fingerprint of a cover's picture, one hash per square tile, so that a
// repaint can tell which part of the picture changed since the last one it
// presented without keeping that picture (a few kilobytes per cover instead
// of a bitmap). The cover's pixels are the top-left `size` of the view.
class FrameSignature {
public:
    static constexpr int tileSize = 32;

    void compute(const PixelView& pixels, Size size);
    // Nothing is known about what the window shows: the next comparison
    // reports the whole picture.
    void clear();
    bool isEmpty() const { return tiles_.empty(); }
    Size size() const { return size_; }

    // The bounding rectangle of the tiles in which this picture differs from
    // `shown` (clipped to the picture); the whole picture when `shown` is empty
    // or of another size; an empty rectangle (width 0) when nothing changed.
    Rect changedSince(const FrameSignature& shown) const;

private:
    Size size_;
    int columns_ = 0;
    int rows_ = 0;
    std::vector<uint64_t> tiles_;
};
