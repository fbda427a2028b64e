#pragma once

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/Geometry.h"
#include "platform/Image.h"

// What an image request asks for: path [ "|" x "," y "," width "," height ] [ ":" percent ].
struct ImageRequest {
    std::string path;    // completed below the data directory when it was relative
    double opacity = 0;  // a factor (percent / 100); 0 when the request has none
    Rect subRectangle;   // used only when its width is at least 1
};

// Splits a request into its path and options; dataDirectory completes a relative path.
ImageRequest parseImageRequest(const std::string& request, const std::string& dataDirectory);

// Every non-zero alpha multiplied by opacity (truncated, at most 255), colours
// following, in premultiplied pixels. Opacities outside (0, 255] change nothing.
void applyOpacity(Image& image, double opacity);

// The process-wide image cache. Each distinct request text is loaded once,
// with its sub-rectangle and opacity applied, and kept until clear(). A request
// that fails is not remembered, so a file that appears later is found. A file
// that exists but is refused (not a readable PNG, or a part that leaves the
// image) is said in the log once per request text, so a client can see why an
// image is missing without a line at every repaint; a missing file stays silent.
class BitmapManager {
public:
    static BitmapManager& instance();

    // The cached bitmap (sharing its pixels), loading it when absent; invalid when it cannot be loaded.
    Bitmap getBitmap(const std::string& request);
    // The cached bitmap's size, loading it when absent; (0, 0) when it cannot be loaded.
    Size getImageSize(const std::string& request);
    // Loads, adjusts and caches one request; true when a bitmap was cached.
    bool loadImage(const std::string& request);
    void clear();

    size_t entryCount() const;

private:
    BitmapManager() = default;

    struct ImageCacheEntry {
        std::string key;
        Bitmap bitmap;
        int width = 0;
        int height = 0;
    };

    bool findEntry(const std::string& request, ImageCacheEntry& found) const;
    // Logs the refusal unless this request text was refused before; false, for the caller to return.
    bool refuse(const std::string& request, const std::string& reason);

    // Never held while a file is read: the read may take the GUI lock, and a
    // worker holding this lock while it waits there could stall the GUI thread.
    mutable std::mutex lock_;
    std::vector<ImageCacheEntry> entries_;
    std::set<std::string> refused_; // request texts whose refusal was logged
};
