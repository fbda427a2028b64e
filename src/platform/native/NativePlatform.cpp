/*
 * Completes a test's platform bundle with default text and image services and installs it; both
 * defaults are function statics, so the installed pointers stay valid until the program ends.
 */
#include "platform/native/NativePlatform.h"

#include "platform/TextBackend.h"
#include "platform/native/StbImageDecoder.h"
#include "platform/native/TestFont.h"

namespace {

class TestFontBackend : public TextBackend {
public:
    Size measure(const Font& font, int dpi, std::string_view text) override
    {
        return TestFont::textSize(font, dpi, text);
    }
    Size measureWideChar(const Font& font, int dpi, char16_t character) override
    {
        // The infinity sign has its own box, twice as wide: where a glyph is 6x13, it is 12x13.
        return character == u'\u221E' ? TestFont::infinitySize(font, dpi) : TestFont::glyphSize(font, dpi);
    }
    Font defaultGuiFont() override { return TestFont::defaultGuiFont(); }
};

} // namespace

TextBackend& testFontText()
{
    static TestFontBackend backend;
    return backend;
}

void installNativePlatformForTesting(const Platform& overrides)
{
    static StbImageDecoder decoderInstance;
    // Works on a copy, so the caller's overrides stay unchanged.
    Platform platform = overrides;
    if (!platform.text)
        platform.text = &testFontText();
    if (!platform.images)
        platform.images = &decoderInstance;
    installPlatform(platform);
}
