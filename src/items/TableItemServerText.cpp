#include "items/TableItemServerText.h"

#include <algorithm>

#include "core/Format.h"
#include "core/StringUtils.h"
#include "items/DrawKey.h"
#include "items/TextMarkup.h"
#include "platform/Canvas.h"
#include "platform/DrawingDpi.h"
#include "resources/BitmapManager.h"
#include "resources/FontManager.h"

namespace {

// toDoubleOr's answer for a text that is not a number.
constexpr double kNotANumber = -12.3456;

int clampDecimals(int decimals)
{
    return std::clamp(decimals, -1, TableItemServerText::kMaxDecimals);
}

int fontField(const std::string& text, int fallback)
{
    return static_cast<int>(toLongOr(text, 10, fallback));
}

// "{IMG:path}" -> path, without a two-digit opacity suffix ("path:50"); a text too short
// to hold a path gives an empty one.
std::string imagePathOf(const std::string& text)
{
    if (text.size() < 6)
        return std::string();
    std::string path = text.substr(5, text.size() - 6);
    if (path.size() >= 3 && path[path.size() - 3] == ':')
        path.resize(path.size() - 3);
    return path;
}

} // namespace

Font TableItemServerText::parseFontDescription(const std::string& description)
{
    const Array<std::string> fields = splitByChars(description, ",");
    // Read in this order so that a short description fails on the face name, as the client expects.
    const std::string faceName = fields.at(2);
    const bool underline = fields.at(5) == "true";
    const int weight = fontField(fields.at(4), 90);
    const int style = fontField(fields.at(3), 90);
    const int family = fontField(fields.at(1), 70);
    const int pointSize = fontField(fields.at(0), 8);
    return FontManager::instance().getFont(pointSize, family, style, weight, underline, faceName);
}

TableItemServerText::TableItemServerText(int id, std::string name, std::string text, Colour fore, Colour back,
                                         std::string fontDescription, int x, int y, std::string prefix,
                                         std::string suffix, int decimals, int align, Array<ColourRange> ranges)
    : TableItemServer(id, std::move(name)), font_(parseFontDescription(fontDescription)),
      decimals_(clampDecimals(decimals)), align_(align), ranges_(ranges.clone()), text_(std::move(text)),
      prefix_(std::move(prefix)), suffix_(std::move(suffix)), fore_(fore), back_(back),
      shown_(std::make_shared<const ShownText>(deriveShownText(text_, prefix_, suffix_)))
{
    setPosition(x, y);
    calculate();
}

std::string TableItemServerText::getTypeName() const { return "TableItemText"; }

void TableItemServerText::addDrawKey(DrawKey& key) const
{
    key.add(font_);
    std::string imagePath;
    {
        ItemLock lock(itemLock());
        key.add(std::string_view(text_));
        key.add(std::string_view(prefix_));
        key.add(std::string_view(suffix_));
        key.add(fore_);
        key.add(back_);
        key.add(Size{textWidth_, textHeight_});
        imagePath = imagePath_;
    }
    // The image as the cache holds it now (asked outside the item lock): a
    // file loaded again, or found in another data directory, draws anew. The
    // item holds the image it was keyed with, so that a later image can never
    // take its place in memory and pass for it.
    if (imagePath.empty())
        return;
    const Bitmap image = BitmapManager::instance().getBitmap(imagePath);
    key.add(image);
    ItemLock lock(itemLock());
    keyedImage_ = image;
}

std::string TableItemServerText::getText() const
{
    ItemLock lock(itemLock());
    return text_;
}

std::string TableItemServerText::getImagePath() const
{
    ItemLock lock(itemLock());
    return imagePath_;
}

Size TableItemServerText::getTextExtent() const
{
    ItemLock lock(itemLock());
    return {textWidth_, textHeight_};
}

void TableItemServerText::setFore(Colour colour)
{
    ItemLock lock(itemLock());
    fore_ = colour;
}

void TableItemServerText::setBack(Colour colour)
{
    ItemLock lock(itemLock());
    back_ = colour;
}

void TableItemServerText::setText(const std::string& newText)
{
    if (newText.starts_with("{IMG:")) {
        const std::string path = imagePathOf(newText);
        {
            ItemLock lock(itemLock());
            if (text_ == newText && imagePath_ == path && measuredDpi_ == kEveryDpi)
                return; // the image it already shows, at the size it already has
        }
        // Asked outside the item lock: the bitmap manager takes its own lock and may load a file.
        const Size image = path.empty() ? Size{} : BitmapManager::instance().getImageSize(path);
        ItemLock lock(itemLock());
        text_ = newText;
        imagePath_ = path;
        textWidth_ = image.width + 4;
        textHeight_ = image.height + 4;
        measuredDpi_ = kEveryDpi;
        ++textVersion_;
        // The item takes the image's size too, so hit tests, groups and the renderer's
        // opacity pass cover the whole image rather than the old text's rectangle.
        setSize(textWidth_, textHeight_);
        return;
    }

    std::string shown = newText;
    if (decimals_ != -1) {
        const size_t brace = shown.rfind('}');
        const size_t numberStart = brace == std::string::npos ? 0 : brace + 1;
        const std::string number = replaceAll(shown.substr(numberStart), ",", "");
        const double value = toDoubleOr(number, kNotANumber);
        if (value != kNotANumber) {
            shown = shown.substr(0, numberStart) + formatText("%.*f", decimals_, value);
            for (const ColourRange& range : ranges_) {
                if (range.low <= value && value <= range.high) {
                    const Colour colour{static_cast<uint32_t>(range.colour)};
                    shown = formatText("{CLR:%02x%02x%02x}", colour.red(), colour.green(), colour.blue()) + shown;
                    break;
                }
            }
        }
    }

    {
        ItemLock lock(itemLock());
        // The text it already shows keeps its measurement: a client re-sends
        // every statistic after a hand, most of them unchanged.
        if (text_ == shown && imagePath_.empty())
            return;
    }
    // Parsed outside the item lock; prefix and suffix are fixed after construction.
    auto parsed = std::make_shared<const ShownText>(deriveShownText(shown, prefix_, suffix_));
    {
        ItemLock lock(itemLock());
        text_ = std::move(shown);
        shown_ = std::move(parsed);
        imagePath_.clear();
        textWidth_ = 0;
        textHeight_ = 0;
        measuredDpi_ = kUnmeasured;
        ++textVersion_;
    }
    calculate();
}

void TableItemServerText::calculate()
{
    std::shared_ptr<const ShownText> shown;
    unsigned version = 0;
    // Outside a cover's drawing (the command thread's setText, the client's
    // "calculate") no DPI is set: the text is measured for the DPI its table
    // last showed it at, so the repaint that follows finds it measured and a
    // change is measured once, for the DPI it is seen at.
    int dpi = DrawingDpi::current();
    if (dpi == DrawingDpi::kSystem)
        dpi = shownDpi_.load();
    else
        shownDpi_ = dpi;
    const int measured = measuredDpi_.load();
    if (measured == dpi || measured == kEveryDpi)
        return;
    {
        ItemLock lock(itemLock());
        // An image keeps its size; a text is measured again when its table
        // is shown at another DPI than it was last measured for.
        if (measuredDpi_ == dpi || measuredDpi_ == kEveryDpi)
            return;
        shown = shown_;
        version = textVersion_;
    }

    // Measured without the item lock: the font manager takes its own.
    const DrawingDpi::Scope measuring(dpi);
    int width = 0;
    int height = 0;
    for (const std::string& segment : shown->segments) {
        const Size extent = measureSegment(font_, segment);
        width += extent.width;
        height = std::max(height, extent.height);
    }

    ItemLock lock(itemLock());
    if (version != textVersion_)
        return; // a newer text arrived meanwhile; its own calculate measures it
    textWidth_ = width + 2;
    textHeight_ = height + 2;
    measuredDpi_ = dpi;
    setSize(textWidth_, textHeight_);
}

void TableItemServerText::draw(Canvas& canvas, int x, int y, int, int, int)
{
    std::shared_ptr<const ShownText> parsed;
    std::string imagePath;
    Colour fore;
    Colour back;
    Size extent;
    {
        ItemLock lock(itemLock());
        parsed = shown_;
        imagePath = imagePath_;
        fore = fore_;
        back = back_;
        extent = {textWidth_, textHeight_};
    }

    canvas.setFont(font_);
    canvas.fillRect(Rect{x, y, extent.width, extent.height}, back);

    if (!imagePath.empty()) {
        const Bitmap image = BitmapManager::instance().getBitmap(imagePath);
        if (image.isValid())
            canvas.drawBitmap(image, Point{x - 1, y + 1});
        return;
    }

    canvas.setTextColour(fore);
    const ShownText& shown = *parsed;
    if (shown.hasColour)
        canvas.setTextColour(shown.colour);
    if (shown.singleRun) {
        canvas.drawText(shown.segments.front(), Point{x + 1, y + 1});
        return;
    }
    int penX = x + 1;
    for (const std::string& segment : shown.segments) {
        const Size size = measureSegmentOnDc(canvas, segment);
        drawSegment(canvas, segment, penX, y + 1);
        penX += size.width;
    }
}
