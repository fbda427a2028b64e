/*
 * Holds the state and default behaviour that the item kinds share: geometry, tooltip, popups,
 * visibility and a changed flag. Mutable fields are read and written under the one process-wide
 * item lock, while the id and name are const and need none. A change sets the flag first and then
 * moves a global counter, so a scan that reads the counter before it clears flags with takeChanged
 * cannot lose a change. The default draw and calculate do nothing, and derived kinds override what
 * they need.
 */
#include "items/TableItemServer.h"

#include <atomic>

#include "core/ClientMessages.h"
#include "core/Format.h"
#include "items/DrawKey.h"
#include "items/ItemPorts.h"

namespace {
std::atomic<int> liveItems{0};
}

TableItemServer::TableItemServer(int id, std::string name, ItemChangeListener* changes)
    : id_(id), name_(std::move(name)), changes_(changes)
{
    ++liveItems;
}

TableItemServer::~TableItemServer() { --liveItems; }

int TableItemServer::liveCount() { return liveItems.load(); }

std::recursive_mutex& TableItemServer::itemLock()
{
    // Built on first use, which the language makes safe between threads, so an item made during
    // static initialisation finds the lock ready.
    static std::recursive_mutex lock;
    return lock;
}

bool TableItemServer::takeChanged()
{
    ItemLock lock(itemLock());
    // Read and cleared under one lock: a mark set by another thread lands either before both steps
    // and is reported, or after both and stays for the next call.
    const bool wasChanged = changed_;
    changed_ = false;
    return wasChanged;
}

namespace {
std::atomic<uint32_t> changes{0};
}

uint32_t TableItemServer::changeCount() { return changes.load(); }

void TableItemServer::markChanged()
{
    {
        ItemLock lock(itemLock());
        changed_ = true;
    }
    // Counted before the listener asks for the step that is to find the flag.
    ++changes;
    // This function's own lock is already released here, but a caller that still holds the
    // recursive item lock carries it into the listener.
    if (changes_)
        changes_->itemChanged();
}

void TableItemServer::markChangedByClient()
{
    {
        ItemLock lock(itemLock());
        changed_ = true;
    }
    ++changes;
}

void TableItemServer::draw(Canvas&, int, int, int, int, int) {}

std::string TableItemServer::getToolTip(int, int, Rect*)
{
    ItemLock lock(itemLock());
    return toolTip_;
}

bool TableItemServer::canMove(int, int) { return true; }

bool TableItemServer::onClick(int, int, int) { return false; }

ItemRef TableItemServer::getPopup(int, int)
{
    ItemLock lock(itemLock());
    // With -1 no entry has been chosen: a sole popup is the answer, while a list of two or more
    // gives an empty reference until setPopupIndex picks one.
    if (popupIndex_ == -1)
        return popups_.count() == 1 ? popups_.at(0) : ItemRef();
    if (popupIndex_ >= 0 && popupIndex_ < popups_.count())
        return popups_.at(popupIndex_);
    return ItemRef();
}

void TableItemServer::setPopup(const ItemRef& popup)
{
    Array<ItemRef> list;
    list.add(popup);
    ItemLock lock(itemLock());
    popups_ = list;
    popupIndex_ = 0;
}

void TableItemServer::setPopupGroup(const Array<ItemRef>& popups)
{
    Array<ItemRef> copy = popups.clone();
    ItemLock lock(itemLock());
    popups_ = copy;
    popupIndex_ = -1;
}

void TableItemServer::setPopupIndex(int index)
{
    ItemLock lock(itemLock());
    // Stored unchecked, because the list may be replaced later; getPopup checks the range at each
    // call and answers an empty reference outside it.
    popupIndex_ = index;
}

void TableItemServer::calculate() {}

std::string TableItemServer::getTypeName() const { return "TableItem"; }

void TableItemServer::addDrawKey(DrawKey& key) const { key.add(getSize()); }

Array<ItemRef> TableItemServer::linkedItems() const
{
    ItemLock lock(itemLock());
    return popups_.clone();
}

void TableItemServer::dropPopupLinks()
{
    Array<ItemRef> dropped;
    {
        ItemLock lock(itemLock());
        // popupIndex_ can stay as it is, since getPopup gives an empty reference for any index
        // once the list is empty.
        dropped = popups_;
        popups_ = Array<ItemRef>();
    }
    // dropped goes here, after the lock: releasing the last reference runs destructors.
}

std::string TableItemServer::getName() const { return name_; }

Size TableItemServer::getSize() const
{
    ItemLock lock(itemLock());
    return {width_, height_};
}

void TableItemServer::setSize(int width, int height)
{
    ItemLock lock(itemLock());
    width_ = width;
    height_ = height;
}

Point TableItemServer::getPosition() const
{
    ItemLock lock(itemLock());
    return {x_, y_};
}

void TableItemServer::setPosition(int x, int y)
{
    ItemLock lock(itemLock());
    x_ = x;
    y_ = y;
}

void TableItemServer::moveAndReport(int x, int y, ClientOutbox& outbox)
{
    setPosition(x, y);
    // Sent after setPosition has let go of the item lock, because the outbox may take locks of its
    // own. For x 12 and y 40 the payload carries "12,40".
    outbox.sendMessage(id_, std::string(clientMessage::itemMoved.target),
                       messagePayload(clientMessage::itemMoved, {formatText("%d,%d", x, y)}));
}

std::string TableItemServer::stripMarkup(const std::string& input)
{
    std::string text = input;
    // "{CLR:5}Win" becomes "Win". Each pass searches from the beginning again, so a tag that forms
    // when the text around a removed one joins up goes too; every pass shortens the text, so the
    // loop ends.
    for (;;) {
        const size_t open = text.find("{CLR:");
        if (open == std::string::npos)
            break;
        const size_t close = text.find('}', open);
        // A tag without its closing brace takes the rest of the text with it.
        text = text.substr(0, open) + (close == std::string::npos ? std::string() : text.substr(close + 1));
    }
    const std::string symbol = "{SYM:infinite}";
    // "infinite" has 8 characters, so at + 8 resumes the search just behind the replacement.
    for (size_t at = text.find(symbol); at != std::string::npos; at = text.find(symbol, at + 8))
        text.replace(at, symbol.size(), "infinite");
    return text;
}

void TableItemServer::setToolTip(const std::string& text)
{
    std::string plain = stripMarkup(text);
    ItemLock lock(itemLock());
    toolTip_ = std::move(plain);
}

bool TableItemServer::isVisible() const
{
    ItemLock lock(itemLock());
    return visible_;
}

void TableItemServer::setVisible(bool visible)
{
    ItemLock lock(itemLock());
    visible_ = visible;
}

int TableItemServer::getTransparency() const
{
    ItemLock lock(itemLock());
    return transparency_;
}

void TableItemServer::setTransparency(int percent)
{
    ItemLock lock(itemLock());
    transparency_ = percent;
}
