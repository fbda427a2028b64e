#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "core/Array.h"
#include "core/Geometry.h"
#include "core/SharedPtr.h"

class ClientOutbox;
class ItemChangeListener;

class Canvas;
class DrawKey;
class TableItemServer;
using ItemRef = SharedPtr<TableItemServer>;

// One element drawn over a table. Kinds derive from this class and are told
// apart by getTypeName ("TableItemText", "TableItemGroup", ...).
//
// Items are changed by the command thread while the GUI thread draws and
// hit-tests them, so their state is guarded by one process-wide item lock
// (itemLock), the last in the lock order (LOCKS.md): item code copies what it
// needs and lets go before it measures text, asks the image cache, logs or
// queues a message, since those take locks of their own.
class TableItemServer {
public:
    // changes: told when the item marks itself changed; none for items whose
    // changes only ever come from the client (they show at the client's refresh).
    TableItemServer(int id, std::string name, ItemChangeListener* changes = nullptr);
    virtual ~TableItemServer();
    TableItemServer(const TableItemServer&) = delete;
    TableItemServer& operator=(const TableItemServer&) = delete;

    // Returns the changed flag and clears it.
    virtual bool takeChanged();
    // Paints the item with its top-left corner at (x, y) in a cell of the given size.
    virtual void draw(Canvas& canvas, int x, int y, int cellWidth, int cellHeight, int flag);
    // (x, y) are relative to the item's top-left corner here and below.
    virtual std::string getToolTip(int x, int y, Rect* rectangle);
    virtual bool canMove(int x, int y);
    virtual bool onClick(int x, int y, int flag);
    virtual ItemRef getPopup(int x, int y);
    virtual void setPopup(const ItemRef& popup);
    virtual void setPopupGroup(const Array<ItemRef>& popups);
    virtual void setPopupIndex(int index);
    virtual void calculate();
    virtual std::string getTypeName() const;
    // Adds what decides the pixels draw() paints in the item's own rectangle
    // (after calculate()); where the item sits and how transparent it is are
    // its owner's part. Equal keys draw equal pixels.
    virtual void addDrawKey(DrawKey& key) const;

    // The items this one holds references to: its popup list, and for the
    // kinds that hold more, their children or content.
    virtual Array<ItemRef> linkedItems() const;
    // Lets go of the links the client can set ("setPopup", "setPopupGroup"),
    // so that a reference cycle through them is broken.
    virtual void dropPopupLinks();

    int getId() const { return id_; }
    std::string getName() const;
    Size getSize() const;
    void setSize(int width, int height);
    Point getPosition() const;
    void setPosition(int x, int y);
    // Stores the position and reports "setPosition\tx,y" to the client (the player moved the item).
    void moveAndReport(int x, int y, ClientOutbox& outbox);
    // Stores the text without markup: colour tags removed, the infinity symbol spelled out.
    void setToolTip(const std::string& text);
    bool isVisible() const;
    void setVisible(bool visible);
    int getTransparency() const;
    void setTransparency(int percent);

    // The tooltip text with markup removed (exposed for the notes icon and tests).
    static std::string stripMarkup(const std::string& text);

    // The process-wide lock over item state; recursive, and taken last.
    static std::recursive_mutex& itemLock();

    // How many times any item marked itself changed, counted after its flag
    // was set: a scan that read this before finding every flag clear has
    // nothing to find until the count moves on.
    static uint32_t changeCount();
    // Items alive in the process (those of the client and each cover's menu icon).
    static int liveCount();

    // The client changed the item (any line addressed to it): its flag is set
    // and counted, without asking the covers for a frame. The change shows at
    // the cover's next step, which the client's "refresh" asks for.
    void markChangedByClient();

protected:
    void markChanged();

private:
    const int id_;
    const std::string name_;
    ItemChangeListener* const changes_;
    int width_ = 0;
    int height_ = 0;
    int x_ = 0;
    int y_ = 0;
    int transparency_ = 0;
    std::string toolTip_;
    bool visible_ = false;
    Array<ItemRef> popups_;
    int popupIndex_ = -1;
    bool changed_ = false;
};

using ItemLock = std::lock_guard<std::recursive_mutex>;
