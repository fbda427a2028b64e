#pragma once

#include <string_view>

#include "core/Geometry.h"
#include "platform/Font.h"

// Measuring text without a canvas, as a memory device context with a font
// selected does. The Win32 layer measures with GDI; native builds with the
// test font. One backend is installed per process.
class TextBackend {
public:
    virtual ~TextBackend() = default;
    // dpi: the dots per inch the font is sized for (DrawingDpi::kSystem: the system's).
    virtual Size measure(const Font& font, int dpi, std::string_view text) = 0;
    virtual Size measureWideChar(const Font& font, int dpi, char16_t character) = 0;
    // The system's default GUI font (DEFAULT_GUI_FONT on Windows) with its point size.
    virtual Font defaultGuiFont() = 0;
};

// The installed platform bundle's text backend; throws when none is installed.
TextBackend& textBackend();
