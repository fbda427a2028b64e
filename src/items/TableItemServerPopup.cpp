/*
 * Passes sizing, drawing, draw keys and tooltips on to a single content item, so the popup
 * measures and looks like what it holds. setPopup is the gate: it stores content only if the
 * nesting stays within the bound and no path leads back to this popup, which is what lets the
 * recursive methods end. They work on a reference copied out by getContent, whose lock is released
 * before the content is called.
 */
#include "items/TableItemServerPopup.h"

#include "core/Format.h"
#include "core/Log.h"
#include "items/DrawKey.h"
#include "items/ItemNesting.h"
#include "items/TableItemServerGroup.h"

namespace {

// The walk ends at the nesting bound; content that deep is refused before the walk.
constexpr int kMaxNesting = kMaxItemNesting;

bool reaches(const ItemRef& item, const TableItemServer* target, int depth)
{
    // Nothing is reached through a null item, so this check lets setPopup clear the content.
    if (!item)
        return false;
    // Past the bound the answer is true, so a walk that cannot finish leads to a refusal.
    if (item.raw() == target || depth > kMaxNesting)
        return true;
    if (const auto group = item.dynamicCast<TableItemServerGroup>()) {
        for (const ItemRef& child : group->getChildren())
            if (reaches(child, target, depth + 1))
                return true;
    } else if (const auto popup = item.dynamicCast<TableItemServerPopup>()) {
        return reaches(popup->getContent(), target, depth + 1);
    }
    return false;
}

} // namespace

TableItemServerPopup::TableItemServerPopup() : TableItemServer(-1, "Popup") {}

std::string TableItemServerPopup::getTypeName() const { return "TableItemPopup"; }

ItemRef TableItemServerPopup::getContent() const
{
    ItemLock lock(itemLock());
    return content_;
}

void TableItemServerPopup::setPopup(const ItemRef& content)
{
    // The 1 counts this popup itself above its content.
    if (1 + nestingDepth(content) > kMaxItemNesting) {
        writeLog("TableItemServerPopup (Error)",
                 formatText("Popup content refused: it is nested deeper than %d", kMaxItemNesting));
        return;
    }
    {
        // Checked and stored under one lock, so two commands cannot build a cycle between them.
        ItemLock lock(itemLock());
        if (!reaches(content, this, 0)) {
            content_ = content;
            return;
        }
    }
    writeLog("TableItemServerPopup (Error)", "Popup content refused: it contains the popup itself");
}

void TableItemServerPopup::calculate()
{
    NestingGuard nesting;
    const ItemRef content = getContent();
    if (!content) {
        setSize(0, 0);
        return;
    }
    // The content must be measured first, or the size copied below would be its old one.
    content->calculate();
    const Size size = content->getSize();
    setSize(size.width, size.height);
}

void TableItemServerPopup::addDrawKey(DrawKey& key) const
{
    NestingGuard nesting;
    key.add(getSize());
    if (const ItemRef content = getContent())
        content->addDrawKey(key);
}

void TableItemServerPopup::draw(Canvas& canvas, int x, int y, int cellWidth, int cellHeight, int flag)
{
    NestingGuard nesting;
    if (const ItemRef content = getContent())
        content->draw(canvas, x, y, cellWidth, cellHeight, flag);
}

std::string TableItemServerPopup::getToolTip(int x, int y, Rect* rectangle)
{
    // Coordinates go on unchanged because draw gives the content the popup's own x and y.
    if (const ItemRef content = getContent())
        return content->getToolTip(x, y, rectangle);
    return TableItemServer::getToolTip(x, y, rectangle);
}

Array<ItemRef> TableItemServerPopup::linkedItems() const
{
    Array<ItemRef> links = TableItemServer::linkedItems();
    if (const ItemRef content = getContent())
        links.add(content);
    return links;
}

void TableItemServerPopup::dropPopupLinks()
{
    TableItemServer::dropPopupLinks();
    // Declared outside the lock's block, so the old content's reference is let go only after the
    // lock is released.
    ItemRef dropped;
    {
        ItemLock lock(itemLock());
        dropped = content_;
        content_ = ItemRef();
    }
}
