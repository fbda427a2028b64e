#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/Geometry.h"
#include "platform/Font.h"
#include "platform/PixelView.h"
#include "platform/TextBackend.h"
#include "platform/native/SoftwareCanvas.h"

// Real glyphs for the native build's measurements: one TrueType face (a free
// font file), rasterised with anti-aliasing by stb_truetype and kept per size
// and character, so that a native figure pays for text as a program painting
// real glyphs does. Every Font is drawn in this one face, at its point size for
// the DPI. The Windows program draws with GDI; the unit tests keep the test
// font, whose layout can be worked out by hand.
class TrueTypeFace {
public:
    // Null when the file cannot be read or holds no usable face.
    static std::unique_ptr<TrueTypeFace> load(const std::string& path);
    ~TrueTypeFace();

    Size measure(const Font& font, int dpi, std::u16string_view text);
    // Blends the text colour over the pixels by each glyph's coverage,
    // leaving alpha 0 where it draws, as GDI's text does; nothing outside clip.
    void draw(const PixelView& pixels, const Rect& clip, const Font& font, int dpi, std::u16string_view text,
              Point topLeft, Colour colour);

    // Glyphs rasterised so far (each once per size).
    int rasterised() const;

private:
    struct Glyph {
        int advance = 0;
        int left = 0; // of the coverage box, from the pen
        int top = 0;  // of the coverage box, from the text's top
        int width = 0;
        int height = 0;
        std::vector<uint8_t> coverage;
    };
    struct Size_ {
        float scale = 0;
        int ascent = 0;
        int height = 0;
        std::map<char16_t, Glyph> glyphs;
    };
    struct Impl;

    explicit TrueTypeFace(std::unique_ptr<Impl> impl);
    Size_& sizeFor(const Font& font, int dpi);
    const Glyph& glyph(Size_& size, char16_t character);

    std::unique_ptr<Impl> impl_;
    std::mutex mutex_;
    std::map<int, Size_> sizes_; // by pixel size
    int rasterised_ = 0;
};

// The text backend over a face: measuring as the canvas draws.
class TrueTypeTextBackend : public TextBackend {
public:
    explicit TrueTypeTextBackend(TrueTypeFace& face) : face_(face) {}
    Size measure(const Font& font, int dpi, std::string_view text) override;
    Size measureWideChar(const Font& font, int dpi, char16_t character) override;
    Font defaultGuiFont() override;

private:
    TrueTypeFace& face_;
};

// The software canvas with the face's glyphs for its text.
class TrueTypeCanvas : public SoftwareCanvas {
public:
    TrueTypeCanvas(PixelView pixels, TrueTypeFace& face) : SoftwareCanvas(pixels), face_(face) {}
    Size textExtent(std::string_view text) override;
    Size wideCharExtent(char16_t character) override;
    void drawText(std::string_view text, Point topLeft) override;
    void drawWideChar(char16_t character, Point topLeft) override;

private:
    TrueTypeFace& face_;
};

// The free face the setup installs (DejaVu Sans); empty when it is not there.
std::string defaultTrueTypeFacePath();
