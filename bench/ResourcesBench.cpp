#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/Settings.h"
#include "platform/native/NativePlatform.h"
#include "resources/BitmapManager.h"
#include "resources/FontManager.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

// A statistic as the HUD shows it, measured from the font cache.
void measureCachedStatistic(benchmark::State& state)
{
    installNativePlatformForTesting();
    FontManager& fonts = FontManager::instance();
    // A few other fonts first, so the lookup walks past entries as in a real HUD.
    for (int size = 6; size < 12; ++size)
        fonts.getFont(size, 74, 90, 90, false, "Tahoma");
    const Font font = fonts.getFont(8, 74, 90, 92, false, "Tahoma");
    const std::string text = "VPIP 23.5%";
    for (auto _ : state)
        benchmark::DoNotOptimize(fonts.measureText(font, text));
    if (fonts.measureText(font, text).width <= fonts.measureText(font, "V").width)
        state.SkipWithError("the text was not measured");
}
BENCHMARK(measureCachedStatistic);

// A cached image handed out again (the card sheet on every setCards).
void cachedBitmapLookup(benchmark::State& state)
{
    installNativePlatformForTesting();
    const auto directory = std::filesystem::temp_directory_path() / "hud-bench-images";
    std::filesystem::create_directories(directory);
    const std::string path = (directory / "one.png").string();
    const std::vector<unsigned char> pixels(16 * 16 * 4, 0x80);
    stbi_write_png(path.c_str(), 16, 16, 4, pixels.data(), 16 * 4);
    BitmapManager& bitmaps = BitmapManager::instance();
    bitmaps.clear();
    for (int i = 0; i < 4; ++i)
        bitmaps.getBitmap(path + ":" + std::to_string(20 + i));
    if (!bitmaps.getBitmap(path).isValid())
        state.SkipWithError("the test image did not load");
    for (auto _ : state)
        benchmark::DoNotOptimize(bitmaps.getBitmap(path));
    bitmaps.clear();
    std::filesystem::remove_all(directory);
}
BENCHMARK(cachedBitmapLookup);

} // namespace
