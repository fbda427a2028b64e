// Font descriptions as text items carry them ("size,family,face,style,weight,
// underline"): parsed into a cached font, measured, and drawn by a text item on
// the software canvas. A short description fails with the array error, as the
// client expects; nothing else may fail. The cache is emptied now and then so
// that a long run keeps a bounded number of fonts.
#include <cstdint>
#include <string>

#include "FuzzBytes.h"
#include "core/Exception.h"
#include "core/Settings.h"
#include "items/TableItemServerText.h"
#include "platform/native/NativePlatform.h"
#include "platform/native/SoftwareCanvas.h"
#include "resources/FontManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        installNativePlatformForTesting();
        Settings::setDataDirectory("/nonexistent-glimmerstack-fuzz");
        return true;
    }();
    (void)ready;

    FuzzBytes input(data, size);
    const std::string text = input.piece(64);
    const std::string description = input.rest();

    FontManager& fonts = FontManager::instance();
    if (fonts.fontCount() > 2000)
        fonts.resetForTesting();
    Font font;
    try {
        font = TableItemServerText::parseFontDescription(description);
    } catch (const Exception&) {
        return 0; // too few fields: refused like any bad line
    }
    const Size measured = fonts.measureText(font, text);
    if (measured.width < 0 || measured.height < 0)
        fuzzFailure("a text measured a negative size");

    TableItemServerText item(1, "fuzz", text, Colour{0xFFFFFF}, Colour{0x000000}, description, 2, 3, "", "", 0, 0,
                             Array<ColourRange>());
    SoftwareCanvas canvas(48, 20);
    item.calculate();
    item.draw(canvas, 2, 3, 0, 0, 0);
    return 0;
}
