/*
 * Turns font descriptions into GDI fonts and back, and keeps the fonts it makes. A request first
 * settles its DPI, then searches a mutex-guarded cache by description and DPI. On a miss it maps
 * the description to a LOGFONT, creates the font, logs its measured size and stores it. The cache
 * owns the handles it gives out, so callers must not delete them.
 */
#include "platform/win32/GdiFonts.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "core/Format.h"
#include "core/Log.h"
#include "platform/win32/GdiObjects.h"
#include "platform/win32/Win32Displays.h"

namespace {

int dotsPerInch(int dpi) { return dpi > 0 ? dpi : systemDpi(); }

struct CachedFont {
    Font font;
    int dpi;
    GdiObject<HFONT> handle;
};

// Once per font and DPI: the size the system made of it, which is what the
// player sees (the character height is the cell less its internal leading).
void logCreated(const Font& font, int dpi, HFONT handle)
{
    MemoryDc dc(nullptr);
    TEXTMETRICA metrics{};
    if (!dc)
        return;
    // Declared after the context, so the font is selected out before the context is deleted.
    SelectedObject selected(dc.get(), handle);
    if (!GetTextMetricsA(dc.get(), &metrics))
        return;
    writeLog("GdiFonts", formatText("\"%s\" %d pt at %d DPI: character height %ld px, cell height %ld px",
                                     font.faceName.c_str(), font.pointSize, dpi,
                                     metrics.tmHeight - metrics.tmInternalLeading, metrics.tmHeight));
}

std::mutex cacheLock;
std::vector<std::unique_ptr<CachedFont>> cache;

} // namespace

LOGFONTA logFontFor(const Font& font, int dpi)
{
    LOGFONTA logFont{};
    // Negative asks GDI for a character height, without internal leading: 10 pt at 96 DPI gives
    // -13.
    logFont.lfHeight = -MulDiv(font.pointSize, dotsPerInch(dpi), 72);
    logFont.lfItalic = (font.style == 93 || font.style == 94) ? TRUE : FALSE;
    logFont.lfWeight = font.weight == 92 ? FW_BOLD : font.weight == 91 ? FW_LIGHT : FW_NORMAL;
    logFont.lfUnderline = font.underline ? TRUE : FALSE;
    logFont.lfCharSet = DEFAULT_CHARSET;
    logFont.lfOutPrecision = OUT_DEFAULT_PRECIS;
    logFont.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    logFont.lfQuality = DEFAULT_QUALITY;
    switch (font.family) {
    case 71: logFont.lfPitchAndFamily = FF_DECORATIVE | DEFAULT_PITCH; break;
    case 72: logFont.lfPitchAndFamily = FF_ROMAN | VARIABLE_PITCH; break;
    case 73: logFont.lfPitchAndFamily = FF_SCRIPT | DEFAULT_PITCH; break;
    case 74: logFont.lfPitchAndFamily = FF_SWISS | VARIABLE_PITCH; break;
    case 75:
    case 76: logFont.lfPitchAndFamily = FF_MODERN | FIXED_PITCH; break;
    default: logFont.lfPitchAndFamily = FF_DONTCARE | DEFAULT_PITCH; break;
    }
    // At most 31 characters are copied into the zeroed structure, so a longer name is cut but
    // still terminated.
    std::strncpy(logFont.lfFaceName, font.faceName.c_str(), LF_FACESIZE - 1);
    return logFont;
}

Font fontFromLogFont(const LOGFONTA& logFont)
{
    Font font;
    const int height = logFont.lfHeight < 0 ? -logFont.lfHeight : logFont.lfHeight;
    font.pointSize = MulDiv(height, 72, systemDpi());
    // The high four bits hold the family, the low ones the pitch. Both 75 and 76 map to FF_MODERN,
    // so 76 comes back as 75.
    switch (logFont.lfPitchAndFamily & 0xF0) {
    case FF_DECORATIVE: font.family = 71; break;
    case FF_ROMAN: font.family = 72; break;
    case FF_SCRIPT: font.family = 73; break;
    case FF_SWISS: font.family = 74; break;
    case FF_MODERN: font.family = 75; break;
    default: font.family = 70; break;
    }
    font.style = logFont.lfItalic ? 93 : 90;
    // Weight 0 is FW_DONTCARE, so it counts as 90 and not as light.
    font.weight = logFont.lfWeight >= FW_SEMIBOLD ? 92 : (logFont.lfWeight != 0 && logFont.lfWeight <= FW_LIGHT) ? 91 : 90;
    font.underline = logFont.lfUnderline != 0;
    font.faceName = logFont.lfFaceName;
    return font;
}

HFONT gdiFont(const Font& font, int dpi)
{
    // Resolved before the search, so that 0 and the system's DPI given outright share one entry.
    dpi = dotsPerInch(dpi);
    // Held through creation too, so two threads asking for the same new font cannot both make it.
    std::lock_guard<std::mutex> guard(cacheLock);
    for (const auto& cached : cache)
        if (cached->dpi == dpi && cached->font == font)
            return cached->handle.get();
    const LOGFONTA logFont = logFontFor(font, dpi);
    GdiObject<HFONT> handle = createFont(logFont);
    if (!handle) {
        // Not kept: the next paint asks again, and gets the font once the system has room for it.
        // The owner logged the failure, once per episode.
        return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    }
    // Must come before the handle is moved into the cache entry, which leaves this owner empty.
    logCreated(font, dpi, handle.get());
    cache.push_back(std::make_unique<CachedFont>(CachedFont{font, dpi, std::move(handle)}));
    return cache.back()->handle.get();
}
