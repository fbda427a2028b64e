/*
 * Measures text by selecting the requested font into one memory device context, which is made on
 * first use and then kept. Both measuring methods hold lock_ from before they fetch the context
 * until they return, and a GDI failure yields an empty Size.
 */
#include "platform/win32/Win32TextBackend.h"

#include "core/Format.h"
#include "core/Log.h"
#include "platform/win32/GdiFonts.h"

// Call with lock_ held, since it may assign dc_. A failed creation is logged and tried again at
// the next measurement.
HDC Win32TextBackend::memoryDc()
{
    if (!dc_) {
        dc_ = MemoryDc(nullptr);
        if (!dc_)
            writeLog("Win32TextBackend (Error)", formatText("CreateCompatibleDC failed (error %lu)", GetLastError()));
    }
    return dc_.get();
}

Size Win32TextBackend::measure(const Font& font, int dpi, std::string_view text)
{
    if (text.empty())
        return Size{};
    std::lock_guard<std::mutex> guard(lock_);
    HDC dc = memoryDc();
    if (!dc)
        return Size{};
    // Declared after guard, so it is destroyed while the lock is still held.
    SelectedObject selected(dc, gdiFont(font, dpi));
    SIZE size{};
    if (!GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size))
        return Size{};
    return Size{size.cx, size.cy};
}

Size Win32TextBackend::measureWideChar(const Font& font, int dpi, char16_t character)
{
    std::lock_guard<std::mutex> guard(lock_);
    HDC dc = memoryDc();
    if (!dc)
        return Size{};
    SelectedObject selected(dc, gdiFont(font, dpi));
    const wchar_t wide = static_cast<wchar_t>(character);
    SIZE size{};
    if (!GetTextExtentPoint32W(dc, &wide, 1, &size))
        return Size{};
    return Size{size.cx, size.cy};
}

Font Win32TextBackend::defaultGuiFont()
{
    LOGFONTA logFont{};
    if (!GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof(logFont), &logFont))
        return Font{};
    return fontFromLogFont(logFont);
}
