// Image requests as texts name them ("path|x,y,width,height:percent") against
// two real images below a data directory of the fuzzer's own: a 5 x 4 picture
// and a 1 x 1 dot, plus whatever absolute path the input names. Checks: a
// bitmap comes exactly when a size does; a sub-rectangle's bitmap has its size
// and lies inside its image, its pixels those of the image at that place.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzBytes.h"
#include "core/Settings.h"
#include "platform/native/NativePlatform.h"
#include "resources/BitmapManager.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

constexpr int pictureWidth = 5;
constexpr int pictureHeight = 4;

std::string makeDataDirectory()
{
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("hud-fuzz-bitmaps-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "Data" / "Images" / "Hud");
    uint8_t picture[pictureWidth * pictureHeight * 4];
    for (int i = 0; i < pictureWidth * pictureHeight; ++i) {
        picture[i * 4 + 0] = static_cast<uint8_t>(i * 12);
        picture[i * 4 + 1] = static_cast<uint8_t>(255 - i * 12);
        picture[i * 4 + 2] = static_cast<uint8_t>(i * 7);
        picture[i * 4 + 3] = static_cast<uint8_t>(i % 3 == 0 ? 255 : i * 13);
    }
    const uint8_t dot[4] = {10, 200, 30, 128};
    stbi_write_png((root / "Data/Images/a.png").c_str(), pictureWidth, pictureHeight, 4, picture, pictureWidth * 4);
    stbi_write_png((root / "Data/Images/Hud/b.png").c_str(), 1, 1, 4, dot, 4);
    return root.string();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string directory = [] {
        installNativePlatformForTesting();
        const std::string made = makeDataDirectory();
        Settings::setDataDirectory(made);
        return made;
    }();

    const std::string request(reinterpret_cast<const char*>(data), size < 512 ? size : 512);
    BitmapManager& bitmaps = BitmapManager::instance();
    if (bitmaps.entryCount() > 500)
        bitmaps.clear();

    const Bitmap bitmap = bitmaps.getBitmap(request);
    const Size shown = bitmaps.getImageSize(request);
    if (bitmap.isValid() != (shown.width > 0 && shown.height > 0) ||
        (bitmap.isValid() && (bitmap.width() != shown.width || bitmap.height() != shown.height)))
        fuzzFailure("bitmap and size disagree");
    if (!bitmap.isValid())
        return 0;

    const ImageRequest parsed = parseImageRequest(request, directory);
    if (parsed.subRectangle.width < 1)
        return 0;
    const Rect& part = parsed.subRectangle;
    if (bitmap.width() != part.width || bitmap.height() != part.height)
        fuzzFailure("a sub-rectangle's bitmap is not of its size");
    if (part.x < 0 || part.y < 0)
        fuzzFailure("a sub-rectangle before the image gave a bitmap");

    // The whole image with the same opacity, to compare the part against: the request
    // without its rectangle, used only when it names the same file and opacity.
    std::string whole = request;
    std::string opacity;
    const size_t colon = whole.rfind(':');
    if (colon != std::string::npos && colon != 1) {
        opacity = whole.substr(colon);
        whole.erase(colon);
    }
    whole = whole.substr(0, whole.rfind('|')) + opacity;
    const ImageRequest wholeParsed = parseImageRequest(whole, directory);
    if (wholeParsed.path != parsed.path || wholeParsed.opacity != parsed.opacity ||
        wholeParsed.subRectangle.width >= 1)
        return 0;
    const Bitmap full = bitmaps.getBitmap(whole);
    if (!full.isValid())
        return 0;
    if (static_cast<int64_t>(part.x) + part.width > full.width() ||
        static_cast<int64_t>(part.y) + part.height > full.height())
        fuzzFailure("a sub-rectangle beyond the image gave a bitmap");
    for (int y = 0; y < part.height; ++y)
        for (int x = 0; x < part.width; ++x)
            if (bitmap.image()->at(x, y) != full.image()->at(part.x + x, part.y + y))
                fuzzFailure("a sub-rectangle's pixels are not the image's");
    return 0;
}
