#pragma once

#include <mutex>

#include "platform/TextBackend.h"
#include "platform/win32/GdiObjects.h"

// Measures text with GDI in a memory device context of its own. Any thread may
// measure; one device context is shared, so measurements take turns.
class Win32TextBackend : public TextBackend {
public:
    Size measure(const Font& font, int dpi, std::string_view text) override;
    Size measureWideChar(const Font& font, int dpi, char16_t character) override;
    Font defaultGuiFont() override;

private:
    HDC memoryDc();

    std::mutex lock_;
    MemoryDc dc_;
};
