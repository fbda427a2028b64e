#pragma once

#include <string>
#include <vector>

#include "core/Geometry.h"
#include "platform/Font.h"
#include "platform/PopupMenu.h"

class Canvas;

// The colours the menu window paints with: the system's menu background, menu
// text (the frame and separators) and highlight.
struct MenuColours {
    Colour background;
    Colour text;
    Colour highlight;
};

// The flat menu window's entries and where they sit: one label per line, a
// label "-" is a separator that cannot be chosen. Labels are measured once, in
// the system's default GUI font, when the window opens.
class MenuWindowLayout {
public:
    // The first entry's text starts this far down; each line is its text's
    // height plus 2 pixels apart.
    static constexpr int kTop = 5;

    MenuWindowLayout() = default;
    MenuWindowLayout(std::vector<PopupMenuEntry> entries, const Font& font);

    // Widest label + 26 by 2 + (every label's height + 2) + 6.
    Size windowSize() const { return window_; }
    const std::vector<PopupMenuEntry>& entries() const { return entries_; }
    // Where entry i reacts to the pointer and shows its highlight.
    Rect entryRect(size_t index) const;
    // The entry that may be chosen at a point in the window's client
    // coordinates, or -1 (outside every entry, or on a separator).
    int entryAt(Point client) const;
    // The frame, the separators, the highlight under hover and the labels.
    void paint(Canvas& canvas, Point hover, const MenuColours& colours) const;

private:
    static bool isSeparator(const PopupMenuEntry& entry) { return entry.label == "-"; }
    void drawLabel(Canvas& canvas, const std::string& label, Point at) const;

    std::vector<PopupMenuEntry> entries_;
    std::vector<Size> sizes_;
    std::vector<int> tops_; // the y at which each label is drawn
    Font font_;
    Size window_;
};
