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

    ItemRef getContent() const;

private:
    ItemRef content_; // guarded by the item lock
};
