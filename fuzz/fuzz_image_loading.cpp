// Image requests and PNG bytes from one input: the first line is a request's
// options (appended to the path of a file holding the rest of the input), the
// rest is the file. Drives request parsing, decoding, opacity and sub-rectangles
// through the image cache, as a client's image text would.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "platform/native/NativePlatform.h"
#include "platform/native/StbImageDecoder.h"
#include "resources/BitmapManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string file = "/tmp/hud-fuzz-image-" + std::to_string(getpid()) + ".png";
    static const bool installed = (installNativePlatformForTesting(), true);
    (void)installed;

    size_t split = 0;
    while (split < size && split < 256 && data[split] != '\n')
        ++split;
    const std::string options(reinterpret_cast<const char*>(data), split);
    const uint8_t* png = data + (split < size ? split + 1 : size);
    const size_t pngSize = size - static_cast<size_t>(png - data);

    // The request text alone, relative and with a drive letter.
    parseImageRequest(options, "C:\\hud");

    if (std::optional<Image> image = decodePng(png, pngSize)) {
        if (static_cast<size_t>(image->width) * image->height != image->pixels.size())
            __builtin_trap();
        applyOpacity(*image, 0.5);
    }

    if (FILE* out = std::fopen(file.c_str(), "wb")) {
        std::fwrite(png, 1, pngSize, out);
        std::fclose(out);
        BitmapManager& bitmaps = BitmapManager::instance();
        const std::string request = file + options;
        const Bitmap bitmap = bitmaps.getBitmap(request);
        const Size size = bitmaps.getImageSize(request);
        if (bitmap.isValid() != (size.width > 0) || bitmap.width() != size.width || bitmap.height() != size.height)
            __builtin_trap();
        bitmaps.clear();
    }
    return 0;
}
