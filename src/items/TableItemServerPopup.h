#pragma once

#include "items/TableItemServer.h"

// Wraps the item (usually a group of statistics) that a popup window shows when
// an item naming this popup is clicked.
class TableItemServerPopup : public TableItemServer {
public:
    TableItemServerPopup();

    // Sets the content (this item's own popup list is untouched). Content that
    // contains this popup, directly or through groups and popups, is refused: it
    // would make drawing and sizing recurse without end.
    void setPopup(const ItemRef& content) override;
    void draw(Canvas& canvas, int x, int y, int cellWidth, int cellHeight, int flag) override;
    void calculate() override;
    std::string getTypeName() const override;
    void addDrawKey(DrawKey& key) const override;
    // The popup window asks the popup item; the statistics inside answer.
    std::string getToolTip(int x, int y, Rect* rectangle) override;
    Array<ItemRef> linkedItems() const override;
    void dropPopupLinks() override;

    ItemRef getContent() const;

private:
    ItemRef content_; // guarded by the item lock
};
