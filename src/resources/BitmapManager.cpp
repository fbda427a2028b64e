/*
 * Turns a request text into a bitmap and caches it under that exact text. A lookup that misses
 * parses the text, decodes the file, applies the opacity, cuts out the part asked for, stores the
 * entry and then looks it up again. lock_ guards both the entries and the set of refused requests,
 * and is taken for short steps, not during decoding. Callers get copies of entries, so they hold
 * no reference into the vector.
 */
#include "resources/BitmapManager.h"

#include <cmath>
#include <memory>

#include "core/Format.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "core/StringUtils.h"
#include "platform/GuiLock.h"
#include "platform/ImageDecoder.h"

namespace {

// The client marks an absolute path by its drive letter ("C:...") or a leading
// quote. Native builds also take POSIX absolute paths as they are, since their
// data directories have no drive letters.
bool isCompletePath(const std::string& path)
{
    if (path.size() >= 2 && (path[1] == ':' || path[1] == '"'))
        return true;
#ifndef _WIN32
    if (!path.empty() && path[0] == '/')
        return true;
#endif
    return false;
}

} // namespace

// Options are cut from the end backwards. "a.png|10,20,32,32:50" first loses ":50", giving opacity
// 0.5, then "|10,20,32,32", giving the rectangle, and "a.png" is left to be completed with the
// data directory. Cutting the rectangle first would leave ":50" in its last number.
ImageRequest parseImageRequest(const std::string& request, const std::string& dataDirectory)
{
    ImageRequest parsed;
    std::string rest = request;
    // A ':' at position 1 belongs to a drive letter, never to an opacity.
    const size_t colon = rest.rfind(':');
    if (colon != std::string::npos && colon != 1) {
        parsed.opacity = toDoubleOr(rest.substr(colon + 1), 0) / 100;
        rest.erase(colon);
    }
    const size_t bar = rest.rfind('|');
    if (bar != std::string::npos) {
        const Array<std::string> pieces = splitByChars(rest.substr(bar + 1), ", ");
        // With any other number of pieces the rectangle keeps its default, but the text after the
        // bar is still removed from the path.
        if (pieces.count() == 4) {
            parsed.subRectangle = Rect{static_cast<int>(toLongOr(pieces.at(0), 10, 0)),
                                       static_cast<int>(toLongOr(pieces.at(1), 10, 0)),
                                       static_cast<int>(toLongOr(pieces.at(2), 10, 0)),
                                       static_cast<int>(toLongOr(pieces.at(3), 10, 0))};
        }
        rest.erase(bar);
    }
    parsed.path = isCompletePath(rest) ? rest : dataDirectory + "/Data/Images/" + rest;
    return parsed;
}

void applyOpacity(Image& image, double opacity)
{
    // Written as a negation so that NaN, which fails every comparison, also leaves the image
    // unchanged.
    if (!(opacity > 0 && opacity <= 255))
        return;
    for (uint32_t& pixel : image.pixels) {
        const uint32_t alpha = pixel >> 24;
        // Skipping these pixels also keeps the division by alpha below from dividing by zero.
        if (alpha == 0)
            continue;
        // Above 100 percent the product leaves the byte; it is held at opaque
        // rather than wrapping round to a near-transparent value.
        const double product = std::floor(alpha * opacity);
        const uint32_t newAlpha = product >= 255 ? 255 : static_cast<uint32_t>(product);
        uint32_t result = newAlpha << 24;
        // Adding alpha / 2 rounds to the nearest value. With alpha 200, channel 100 and opacity
        // 0.5, newAlpha is 100 and the channel becomes (100 * 100 + 100) / 200 = 50.
        for (int shift = 0; shift < 24; shift += 8) {
            // Premultiplied colours scale with their alpha and never exceed it.
            uint32_t channel = (((pixel >> shift) & 0xFF) * newAlpha + alpha / 2) / alpha;
            if (channel > newAlpha)
                channel = newAlpha;
            result |= channel << shift;
        }
        pixel = result;
    }
}

BitmapManager& BitmapManager::instance()
{
    static BitmapManager manager;
    return manager;
}

bool BitmapManager::findEntry(const std::string& request, ImageCacheEntry& found) const
{
    std::lock_guard<std::mutex> guard(lock_);
    for (const ImageCacheEntry& entry : entries_) {
        if (entry.key == request) {
            // Copied while the lock is held, because another thread's push_back may move the
            // entries once it is released.
            found = entry;
            return true;
        }
    }
    return false;
}

Bitmap BitmapManager::getBitmap(const std::string& request)
{
    ImageCacheEntry entry;
    // The second lookup fetches what loadImage has just stored; a failed load skips it and gives
    // an invalid bitmap.
    if (findEntry(request, entry) || (loadImage(request) && findEntry(request, entry)))
        return entry.bitmap;
    return Bitmap();
}

Size BitmapManager::getImageSize(const std::string& request)
{
    ImageCacheEntry entry;
    if (findEntry(request, entry) || (loadImage(request) && findEntry(request, entry)))
        return Size{entry.width, entry.height};
    return Size{};
}

// Does not look in the cache itself; getBitmap and getImageSize do that before calling it.
bool BitmapManager::loadImage(const std::string& request)
{
    const ImageRequest parsed = parseImageRequest(request, Settings::dataDirectory());
    ImageDecoder& decoder = imageDecoder();
    if (!decoder.fileExists(parsed.path))
        return false;

    // Held until the function returns, so lock_ is taken inside it, here and in refuse. Taking the
    // two in the opposite order elsewhere could deadlock.
    GuiLock guiLock("BitmapManager");
    std::optional<Image> image = decoder.loadPng(parsed.path);
    if (!image || image->width <= 0 || image->height <= 0)
        return refuse(request, "the file is not a PNG image that can be read");
    // Must come before the pixels are moved into the shared, constant image below.
    applyOpacity(*image, parsed.opacity);
    Bitmap bitmap(std::make_shared<const Image>(std::move(*image)));
    if (parsed.subRectangle.width >= 1) {
        // A rectangle that leaves the image gives no bitmap; that is a failed
        // load, not an empty picture to keep for good.
        const Size whole{bitmap.width(), bitmap.height()};
        bitmap = bitmap.subBitmap(parsed.subRectangle);
        if (!bitmap.isValid()) {
            const Rect& part = parsed.subRectangle;
            return refuse(request, formatText("its part at %d,%d of %dx%d does not lie within the %dx%d image", part.x,
                                              part.y, part.width, part.height, whole.width, whole.height));
        }
    }
    // The key is the whole request, so "a.png" and "a.png:50" are separate entries.
    ImageCacheEntry entry{request, bitmap, bitmap.width(), bitmap.height()};
    std::lock_guard<std::mutex> guard(lock_);
    entries_.push_back(std::move(entry));
    return true;
}

bool BitmapManager::refuse(const std::string& request, const std::string& reason)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        // insert reports false for a text already in the set, which keeps the log to one line per
        // request. The inner scope releases the lock before the log is written.
        if (!refused_.insert(request).second)
            return false;
    }
    writeLog("BitmapManager (Error)", "Image \"" + request + "\" refused: " + reason);
    return false;
}

void BitmapManager::clear()
{
    std::lock_guard<std::mutex> guard(lock_);
    entries_.clear();
    // Forgetting the refusals lets a request that fails again be logged once more.
    refused_.clear();
}

size_t BitmapManager::entryCount() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return entries_.size();
}
