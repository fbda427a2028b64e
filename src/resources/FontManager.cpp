/*
 * Measures text by adding up stored character extents and asks the text backend only for what the
 * cache lacks. getFont() fills an entry for the font at the thread's current DPI; measureText()
 * reads it, adds one when the font is known only at another DPI, and otherwise passes the whole
 * text to the backend. The private helpers do not take the lock, which is not recursive, so their
 * callers must hold it.
 */
#include "resources/FontManager.h"

#include <algorithm>

#include "core/Log.h"
#include "platform/DrawingDpi.h"
#include "platform/TextBackend.h"

FontManager& FontManager::instance()
{
    static FontManager manager;
    return manager;
}

Font FontManager::getFont(int pointSize, int family, int style, int weight, bool underline,
                          const std::string& faceName)
{
    const Font font{pointSize, family, style, weight, underline, faceName};
    // Held over both lookup and insertion, so two threads asking for the same font cannot both add
    // it.
    std::lock_guard<std::mutex> guard(lock_);
    const int dpi = DrawingDpi::current();
    if (!findEntry(font, dpi))
        addEntry(font, dpi);
    return font;
}

const FontManager::FontEntry& FontManager::addEntry(const Font& font, int dpi)
{
    // The entry is complete before it is appended, so a measurement never
    // sees a half-measured font.
    auto entry = std::make_unique<FontEntry>();
    entry->font = font;
    entry->dpi = dpi;
    TextBackend& backend = textBackend();
    for (char character : sampleCharacters) {
        // A plain char may be signed: byte 0xE9 would be -23, and the cast makes it 233, inside
        // the 256 slots.
        const auto index = static_cast<unsigned char>(character);
        entry->extents[index] = backend.measure(font, dpi, std::string_view(&character, 1));
        entry->known[index] = true;
    }
    entries_.push_back(std::move(entry));
    // The entry sits behind a unique_ptr, so this reference survives growth of the vector, until
    // resetForTesting() clears it.
    return *entries_.back();
}

Size FontManager::measureWideChar(const Font& font, char16_t character)
{
    return textBackend().measureWideChar(font, DrawingDpi::current(), character);
}

Font FontManager::defaultGuiFont() { return textBackend().defaultGuiFont(); }

Size FontManager::measureText(const Font& font, std::string_view text)
{
    std::lock_guard<std::mutex> guard(lock_);
    const int dpi = DrawingDpi::current();
    const FontEntry* entry = findEntry(font, dpi);
    if (!entry) {
        // A font of the cache shown at another scale (its table sits on a
        // monitor of its own) is measured once more, for that scale.
        if (!findEntry(font)) {
            writeLog("FontManager", "Needed to create MemoryDC [1] for text: " + logExcerpt(text));
            // Nothing is stored, so each call logs and measures again until getFont() adds the
            // font.
            return textBackend().measure(font, dpi, text);
        }
        entry = &addEntry(font, dpi);
    }
    Size total;
    bool loggedUnknown = false;
    for (char character : text) {
        const auto index = static_cast<unsigned char>(character);
        Size extent;
        if (entry->known[index]) {
            extent = entry->extents[index];
        } else {
            if (!loggedUnknown) {
                writeLog("FontManager", "Needed to create MemoryDC [2] for text: " + logExcerpt(text));
                loggedUnknown = true;
            }
            extent = textBackend().measure(font, dpi, std::string_view(&character, 1));
        }
        // Extents of 6x13 and 7x15 give 13x15.
        total.width += extent.width;
        total.height = std::max(total.height, extent.height);
    }
    return total;
}

void FontManager::measureText(const Font& font, std::string_view text, int* width, int* height)
{
    const Size size = measureText(font, text);
    // Either pointer may be null when the caller wants one dimension.
    if (width)
        *width = size.width;
    if (height)
        *height = size.height;
}

size_t FontManager::fontCount() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return entries_.size();
}

void FontManager::resetForTesting()
{
    std::lock_guard<std::mutex> guard(lock_);
    entries_.clear();
}

const FontManager::FontEntry* FontManager::findEntry(const Font& font, int dpi) const
{
    for (const auto& entry : entries_)
        if (entry->dpi == dpi && entry->font == font)
            return entry.get();
    return nullptr;
}

bool FontManager::findEntry(const Font& font) const
{
    // A match at whatever DPI tells measureText() that the font once came through getFont().
    for (const auto& entry : entries_)
        if (entry->font == font)
            return true;
    return false;
}
