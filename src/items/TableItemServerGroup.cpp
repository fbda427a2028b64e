#include "items/TableItemServerGroup.h"

#include <algorithm>
#include <vector>

#include "items/DrawKey.h"
#include "items/ItemNesting.h"
#include "items/TableItemServerGroupNL.h"
#include "items/TableItemServerHorzLine.h"
#include "items/TableItemServerText.h"
#include "platform/Canvas.h"

namespace {

// By class, not by type name: a layout asks this of every child.
bool isLineBreak(const ItemRef& item) { return dynamic_cast<const TableItemServerGroupNL*>(item.raw()) != nullptr; }
bool isLine(const ItemRef& item) { return dynamic_cast<const TableItemServerHorzLine*>(item.raw()) != nullptr; }

// An empty list gives 0, which makes a childless group's own depth 1.
int deepestChild(const Array<ItemRef>& children)
{
    int deepest = 0;
    for (const ItemRef& child : children)
        deepest = std::max(deepest, nestingDepth(child));
    return deepest;
}

Rect rectOf(const ItemRef& item)
{
    const Point position = item->getPosition();
    const Size size = item->getSize();
    return Rect{position.x, position.y, size.width, size.height};
}

// The height of each row, as tall as its tallest child: a child is drawn in a cell that high.
std::vector<int> rowHeightsOf(const Array<ItemRef>& children)
{
    std::vector<int> rowHeights{0};
    for (const ItemRef& child : children) {
        rowHeights.back() = std::max(rowHeights.back(), child->getSize().height);
        if (isLineBreak(child))
            rowHeights.push_back(0);
    }
    return rowHeights;
}

} // namespace

// nestingDepth_ is computed from children_, so children_ must stay declared before it in the
// class. The calculate call runs this class's version even when a derived object is being built.
TableItemServerGroup::TableItemServerGroup(int id, std::string name, int layoutMode, int spacing, bool flag,
                                           Colour background, const Array<ItemRef>& children)
    : TableItemServer(id, std::move(name)), layoutMode_(layoutMode), spacing_(spacing), flag_(flag),
      background_(background), children_(children.clone()), nestingDepth_(1 + deepestChild(children_))
{
    calculate();
}

std::string TableItemServerGroup::getTypeName() const { return "TableItemGroup"; }

// The base returns a clone of the popup list, so adding the children here leaves the stored popups
// alone.
Array<ItemRef> TableItemServerGroup::linkedItems() const
{
    Array<ItemRef> links = TableItemServer::linkedItems();
    for (const ItemRef& child : children_)
        links.add(child);
    return links;
}

// Uses the same sum as the constructor's nestingDepth_, so it can be asked before the group is
// made.
bool TableItemServerGroup::nestsTooDeep(const Array<ItemRef>& children)
{
    return 1 + deepestChild(children) > kMaxItemNesting;
}

bool TableItemServerGroup::hasChild(const ItemRef& item) const
{
    for (const ItemRef& child : children_)
        if (child.raw() != nullptr && child.raw() == item.raw())
            return true;
    return false;
}

bool TableItemServerGroup::takeChanged()
{
    NestingGuard nesting;
    // Every child is asked, so that all their flags are cleared together.
    bool changed = TableItemServer::takeChanged();
    // The child's call stands first because || would skip it once changed is true, leaving its
    // flag set for a later scan.
    for (const ItemRef& child : children_)
        changed = child->takeChanged() || changed;
    return changed;
}

void TableItemServerGroup::calculate()
{
    // The children are sized first, for the DPI this thread draws at: a text
    // measured at another scale (its table moved to another monitor, or its
    // text changed on the command thread) takes its size for this one. Outside
    // the item lock, which is taken last: a text measures with locks of its own.
    {
        NestingGuard nesting;
        for (const ItemRef& child : children_)
            if (child) // an empty reference fails where it is reached: in the layout
                child->calculate();
    }
    if (layoutMode_ != kFlowLayout && layoutMode_ != kGridLayout)
        return;
    // One layout at a time: the command thread and the renderer may both lay a group
    // out, and a half-done layout of one must not mix with the other's.
    ItemLock lock(itemLock());
    // Laid out again only when a child is not where and as large as the last
    // layout left it (a new text's size, a client's move) or the group's own
    // size moved: every repaint calculates every group.
    if (layoutCurrentLocked())
        return;
    if (layoutMode_ == kFlowLayout)
        layoutFlow();
    else
        layoutGrid();
    laidOut_.clear();
    laidOut_.reserve(static_cast<size_t>(children_.count()));
    for (const ItemRef& child : children_)
        laidOut_.push_back(rectOf(child));
    laidOutSize_ = getSize();
    laidOutOnce_ = true;
}

bool TableItemServerGroup::layoutCurrentLocked() const
{
    if (!laidOutOnce_ || laidOut_.size() != static_cast<size_t>(children_.count()) || getSize() != laidOutSize_)
        return false;
    for (int i = 0; i < children_.count(); ++i)
        if (rectOf(children_.at(i)) != laidOut_[static_cast<size_t>(i)])
            return false;
    return true;
}

// Sums run in 64 bits and are held at int's limits where they are stored: the
// client's sizes and spacing can each be as large as an int.
void TableItemServerGroup::layoutFlow()
{
    const int64_t s = spacing_;
    int64_t cx = s;
    int64_t cy = s;
    int64_t lineWidth = s;
    int64_t lineHeight = 0;
    int64_t widest = 0;
    for (const ItemRef& child : children_) {
        child->setPosition(clampToInt(cx), clampToInt(cy));
        if (isLineBreak(child)) {
            cy += lineHeight + s;
            cx = s;
            widest = std::max(widest, lineWidth);
            lineWidth = s;
            lineHeight = 0;
            continue;
        }
        if (isLine(child))
            child->setSize(1, 1);
        const Size size = child->getSize();
        lineWidth += size.width + s;
        cx += size.width + s;
        lineHeight = std::max<int64_t>(lineHeight, size.height);
    }
    widest = std::max(widest, lineWidth);
    setSize(clampToInt(widest), clampToInt(cy + lineHeight));
    for (const ItemRef& child : children_)
        if (isLine(child))
            child->setSize(clampToInt(widest), 1);
}

void TableItemServerGroup::layoutGrid()
{
    const int s = spacing_;
    std::vector<int> columnWidths;
    std::vector<int> rowHeights;
    std::vector<int> cellsPerRow;
    int column = -1;
    size_t row = 0;
    for (const ItemRef& child : children_) {
        if (isLineBreak(child)) {
            cellsPerRow.push_back(column + 1);
            ++row;
            column = -1;
            rowHeights.push_back(0);
            continue;
        }
        if (isLine(child))
            child->setSize(1, 1);
        ++column;
        if (columnWidths.size() < static_cast<size_t>(column) + 1)
            columnWidths.push_back(0);
        if (rowHeights.size() < row + 1)
            rowHeights.push_back(0);
        const Size size = child->getSize();
        columnWidths[column] = std::max(columnWidths[column], size.width);
        rowHeights[row] = std::max(rowHeights[row], size.height);
    }
    cellsPerRow.push_back(column + 1);

    int64_t wideWidth = s;
    for (int width : columnWidths)
        wideWidth += width + int64_t(s);
    int64_t wideHeight = s;
    for (int height : rowHeights)
        wideHeight += height + int64_t(s);
    const int totalWidth = clampToInt(wideWidth);
    const int totalHeight = clampToInt(wideHeight);

    int64_t y = s;
    int m = 0;
    for (size_t r = 0; r < rowHeights.size(); ++r) {
        int64_t x = s;
        for (int c = 0; c < cellsPerRow[r]; ++c) {
            const ItemRef& child = children_.at(m);
            int64_t offset = 0;
            if (const auto text = child.dynamicCast<TableItemServerText>()) {
                const int64_t cell = columnWidths[c];
                const int64_t width = child->getSize().width;
                if (text->getAlign() == TableItemServerText::kAlignRight)
                    offset = cell - width;
                else if (text->getAlign() == TableItemServerText::kAlignCentre)
                    offset = cell / 2 - width / 2;
            } else if (isLine(child)) {
                child->setSize(totalWidth, 1);
            }
            child->setPosition(clampToInt(x + offset), clampToInt(y));
            x += columnWidths[c] + int64_t(s);
            ++m;
        }
        y += rowHeights[r] + int64_t(s);
        ++m; // the line break that ended the row
    }

    if (getSize() != Size{totalWidth, totalHeight})
        setSize(totalWidth, totalHeight);
}

void TableItemServerGroup::draw(Canvas& canvas, int x, int y, int, int, int flag)
{
    NestingGuard nesting;
    const Size size = getSize();
    canvas.fillRect(Rect{x, y, size.width, size.height}, background_);

    const std::vector<int> rowHeights = rowHeightsOf(children_);

    size_t row = 0;
    for (const ItemRef& child : children_) {
        const Rect cell = rectOf(child);
        child->draw(canvas, clampToInt(int64_t(x) + cell.x), clampToInt(int64_t(y) + cell.y), cell.width,
                    std::max(rowHeights[row], cell.height), flag);
        if (isLineBreak(child))
            ++row;
    }
}

void TableItemServerGroup::addDrawKey(DrawKey& key) const
{
    NestingGuard nesting;
    key.add(getSize());
    key.add(background_);
    // Each child where it is drawn and in the cell it is given, as draw() gives it.
    const std::vector<int> rowHeights = rowHeightsOf(children_);
    size_t row = 0;
    for (const ItemRef& child : children_) {
        const Rect cell = rectOf(child);
        key.add(cell);
        key.add(rowHeights[row]);
        child->addDrawKey(key);
        if (isLineBreak(child))
            ++row;
    }
}

// Where children overlap, the earliest in the list wins, though draw paints later ones over it.
int TableItemServerGroup::childAt(int x, int y) const
{
    for (int i = 0; i < children_.count(); ++i)
        if (rectOf(children_.at(i)).contains(Point{x, y}))
            return i;
    return -1;
}

std::string TableItemServerGroup::getToolTip(int x, int y, Rect* rectangle)
{
    NestingGuard nesting;
    const int index = childAt(x, y);
    if (index < 0)
        return TableItemServer::getToolTip(x, y, rectangle);
    const ItemRef& child = children_.at(index);
    const Rect cell = rectOf(child);
    // Filled in before the child is asked, because the base getToolTip leaves the rectangle
    // untouched.
    if (rectangle)
        *rectangle = cell;
    return child->getToolTip(x - cell.x, y - cell.y, rectangle);
}

bool TableItemServerGroup::onClick(int x, int y, int flag)
{
    NestingGuard nesting;
    const int index = childAt(x, y);
    if (index < 0)
        return false;
    const ItemRef& child = children_.at(index);
    const Rect cell = rectOf(child);
    return child->onClick(x - cell.x, y - cell.y, flag);
}

// Unlike childAt, this goes on past a child that has no popup, so an overlapping later child can
// still answer; the group's own popup comes last.
ItemRef TableItemServerGroup::getPopup(int x, int y)
{
    NestingGuard nesting;
    for (const ItemRef& child : children_) {
        const Rect cell = rectOf(child);
        if (!cell.contains(Point{x, y}))
            continue;
        ItemRef popup = child->getPopup(x - cell.x, y - cell.y);
        if (popup)
            return popup;
    }
    return TableItemServer::getPopup(x, y);
}
