#include "overlay/MenuWindowLayout.h"

#include <algorithm>

#include "platform/Canvas.h"
#include "resources/FontManager.h"

namespace {
// The default text colour of a fresh device context, which the labels keep.
const Colour kBlack{0};
} // namespace

MenuWindowLayout::MenuWindowLayout(std::vector<PopupMenuEntry> entries, const Font& font)
    : entries_(std::move(entries)), font_(font)
{
    FontManager& fonts = FontManager::instance();
    // Through getFont, so the font is cached and measured like every other.
    font_ = fonts.getFont(font.pointSize, font.family, font.style, font.weight, font.underline, font.faceName);
    int widest = 0;
    int total = 2;
    int y = kTop;
    for (const PopupMenuEntry& entry : entries_) {
        const Size size = fonts.measureText(font_, entry.label);
        sizes_.push_back(size);
        tops_.push_back(y);
        widest = std::max(widest, size.width);
        total += size.height + 2;
        y += size.height + 2;
    }
    window_ = {widest + 26, total + 6};
}

Rect MenuWindowLayout::entryRect(size_t index) const
{
    return {3, tops_.at(index) - 2, window_.width - 6, sizes_.at(index).height + 4};
}

int MenuWindowLayout::entryAt(Point client) const
{
    // Entry rectangles overlap by 2 pixels; the upper entry wins, as a top-down
    // walk finds it first.
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (!isSeparator(entries_[i]) && entryRect(i).contains(client))
            return static_cast<int>(i);
    }
    return -1;
}

void MenuWindowLayout::paint(Canvas& canvas, Point hover, const MenuColours& colours) const
{
    const int width = window_.width;
    const int height = window_.height;
    canvas.fillRect({0, 0, width, height}, colours.background);
    // The frame: a one-pixel outline in the menu text colour.
    canvas.fillRect({0, 0, width, 1}, colours.text);
    canvas.fillRect({0, height - 1, width, 1}, colours.text);
    canvas.fillRect({0, 0, 1, height}, colours.text);
    canvas.fillRect({width - 1, 0, 1, height}, colours.text);

    canvas.setFont(font_);
    canvas.setTextColour(kBlack);
    bool highlighted = false;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const int y = tops_[i];
        const int h = sizes_[i].height;
        if (isSeparator(entries_[i])) {
            canvas.drawLine({3, y + h / 2}, {width - 3, y + h / 2}, colours.text);
            continue;
        }
        const Rect area = entryRect(i);
        if (!highlighted && area.contains(hover)) {
            canvas.fillRect(area, colours.highlight);
            highlighted = true;
        }
        drawLabel(canvas, entries_[i].label, {13, y});
    }
}

void MenuWindowLayout::drawLabel(Canvas& canvas, const std::string& label, Point at) const
{
    // Each character is placed at the advance it was measured with, so the
    // label covers exactly the width the window was sized for. Some systems
    // place a whole string's glyphs closer than the widths they report for
    // them (Wine's Tahoma draws "i" 2 pixels apart but measures it 3 wide),
    // which left the window wider than its text by up to a tenth.
    FontManager& fonts = FontManager::instance();
    for (char character : label) {
        const std::string_view glyph(&character, 1);
        canvas.drawText(glyph, at);
        at.x += fonts.measureText(font_, glyph).width;
    }
}
