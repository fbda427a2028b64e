#include "overlay/FrameSignature.h"

#include <algorithm>

namespace {

constexpr uint64_t prime = 0x100000001b3ULL;

int tilesFor(int pixels) { return (pixels + FrameSignature::tileSize - 1) / FrameSignature::tileSize; }

// Folds one row's stretch of a tile into the tile's hash. Four independent
// lanes let the multiplications overlap: this runs over every pixel of every
// repaint, and must stay small next to the drawing itself.
uint64_t mixRow(uint64_t hash, const uint32_t* row, int begin, int end)
{
    uint64_t a = 0, b = 0, c = 0, d = 0;
    int x = begin;
    for (; x + 4 <= end; x += 4) {
        a = (a ^ row[x]) * prime;
        b = (b ^ row[x + 1]) * prime;
        c = (c ^ row[x + 2]) * prime;
        d = (d ^ row[x + 3]) * prime;
    }
    for (; x < end; ++x)
        a = (a ^ row[x]) * prime;
    // Chaining row after row keeps rows in order: two swapped rows hash apart.
    return ((((hash * prime ^ a) * prime ^ b) * prime ^ c) * prime ^ d) * 0x9e3779b97f4a7c15ULL;
}

} // namespace

void FrameSignature::compute(const PixelView& pixels, Size size)
{
    size_ = size;
    columns_ = tilesFor(size.width);
    rows_ = tilesFor(size.height);
    tiles_.assign(static_cast<size_t>(columns_) * static_cast<size_t>(rows_), 0xcbf29ce484222325ULL);
    for (int y = 0; y < size.height; ++y) {
        const uint32_t* row = pixels.row(y);
        uint64_t* tileRow = tiles_.data() + static_cast<size_t>(y / tileSize) * static_cast<size_t>(columns_);
        for (int column = 0; column < columns_; ++column)
            tileRow[column] = mixRow(tileRow[column], row, column * tileSize, std::min(size.width, (column + 1) * tileSize));
    }
}

void FrameSignature::clear()
{
    size_ = {};
    columns_ = rows_ = 0;
    tiles_.clear();
}

Rect FrameSignature::changedSince(const FrameSignature& shown) const
{
    const Rect whole{0, 0, size_.width, size_.height};
    if (shown.isEmpty() || shown.size_ != size_)
        return whole;
    int left = columns_, top = rows_, right = -1, bottom = -1;
    for (int row = 0; row < rows_; ++row) {
        for (int column = 0; column < columns_; ++column) {
            const size_t index = static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column);
            if (tiles_[index] == shown.tiles_[index])
                continue;
            left = std::min(left, column);
            right = std::max(right, column);
            top = std::min(top, row);
            bottom = std::max(bottom, row);
        }
    }
    if (right < 0)
        return {};
    const int x = left * tileSize;
    const int y = top * tileSize;
    return {x, y, std::min(size_.width, (right + 1) * tileSize) - x, std::min(size_.height, (bottom + 1) * tileSize) - y};
}
