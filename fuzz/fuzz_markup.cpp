// Feeds arbitrary item texts through the markup: construction, setText (numbers,
// ranges, the image form), calculate and draw on the software canvas, and the
// tooltip form. The input's first byte picks the decimals; the rest is split at
// line feeds into text, prefix and suffix.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Exception.h"
#include "core/Settings.h"
#include "items/TableItemServerText.h"
#include "items/TextMarkup.h"
#include "platform/native/NativePlatform.h"
#include "platform/native/SoftwareCanvas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        installNativePlatformForTesting();
        Settings::setDataDirectory("/nonexistent-glimmerstack-fuzz");
        return true;
    }();
    (void)ready;
    if (size == 0)
        return 0;

    const int decimals = static_cast<int8_t>(data[0]);
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t first = input.find('\n');
    const size_t second = first == std::string::npos ? std::string::npos : input.find('\n', first + 1);
    const std::string text = input.substr(0, first);
    const std::string prefix = first == std::string::npos ? "" : input.substr(first + 1, second - first - 1);
    const std::string suffix = second == std::string::npos ? "" : input.substr(second + 1);

    Array<ColourRange> ranges;
    ranges.add({-1e9, 10, 0x0000FF});
    ranges.add({10, 1e9, 0x00FF00});
    TableItemServerText item(1, "fuzz", text, Colour{0xFFFFFF}, Colour{0x000000}, "8,74,Fuzz,90,90,false", 3, 4,
                             prefix, suffix, decimals, 512, ranges);
    SoftwareCanvas canvas(64, 24);
    item.draw(canvas, 3, 4, 0, 0, 0);
    item.setText(text);
    item.calculate();
    item.draw(canvas, -5, 2, 0, 0, 0);
    item.setToolTip(text);
    (void)item.getToolTip(0, 0, nullptr);
    (void)deriveShownText(text, prefix, suffix);
    return 0;
}
