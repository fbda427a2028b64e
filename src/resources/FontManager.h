#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/Geometry.h"
#include "platform/Font.h"

// The process-wide font cache. A font is measured once, character by
// character over a fixed sample, when it is first asked for; texts in it are
// then measured by adding up those extents, without a device context. Fonts
// are sized for the thread's drawing DPI (platform/DrawingDpi.h), so an entry
// belongs to a font and a DPI: a font shown on monitors of two scales is
// measured once for each.
class FontManager {
public:
    // The sample, with Z before Y as it has always been stored.
    static constexpr std::string_view sampleCharacters =
        "0123456789 ABCDEFGHIJKLMNOPQRSTUVWXZYabcdefghijklmnopqrstuvwxyz-+_/\\|?.,!@#$%^&*'\"[]{}~:;()";

    static FontManager& instance();

    // The font, measured for the thread's drawing DPI if it was not yet.
    Font getFont(int pointSize, int family, int style, int weight, bool underline, const std::string& faceName);

    // Width: the sum of the characters' widths (no kerning); height: the tallest
    // character's. Characters outside the sample, and fonts that never came
    // from getFont, are measured by the platform and leave a log line.
    Size measureText(const Font& font, std::string_view text);
    void measureText(const Font& font, std::string_view text, int* width, int* height);
    // One character outside the byte range (the infinity sign), at the
    // thread's drawing DPI; never cached, as it is rare.
    Size measureWideChar(const Font& font, char16_t character);
    // The system's GUI font.
    Font defaultGuiFont();

    // How many (font, DPI) entries are cached; for tests.
    size_t fontCount() const;
    // Forgets every font, as at process start; for tests.
    void resetForTesting();

private:
    FontManager() = default;

    struct FontEntry {
        Font font;
        int dpi = 0;
        // Extents by byte value; known marks the sample's characters.
        std::array<Size, 256> extents{};
        std::array<bool, 256> known{};
    };

    // Under the lock.
    const FontEntry* findEntry(const Font& font, int dpi) const;
    bool findEntry(const Font& font) const; // at any DPI
    const FontEntry& addEntry(const Font& font, int dpi);

    mutable std::mutex lock_;
    std::vector<std::unique_ptr<const FontEntry>> entries_;
};
