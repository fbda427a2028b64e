#pragma once

#include <string>
#include <vector>

#include "core/Array.h"
#include "core/Geometry.h"
#include "items/TableItemServer.h"

// Holds other items and lays them out: layout mode 1 flows them in lines, mode 2
// puts them in a grid whose columns all rows share; any other mode leaves them
// where the client put them. Line breaks (TableItemServerGroupNL) end a line or
// a row; lines (TableItemServerHorzLine) are stretched across the group.
class TableItemServerGroup : public TableItemServer {
public:
    static constexpr int kFlowLayout = 1;
    static constexpr int kGridLayout = 2;

    // Lays the children out once; with a layout mode, an empty child reference
    // throws here, so no such group is made.
    TableItemServerGroup(int id, std::string name, int layoutMode, int spacing, bool flag, Colour background,
                         const Array<ItemRef>& children);

    bool takeChanged() override;
    void draw(Canvas& canvas, int x, int y, int cellWidth, int cellHeight, int flag) override;
    std::string getToolTip(int x, int y, Rect* rectangle) override;
    bool onClick(int x, int y, int flag) override;
    ItemRef getPopup(int x, int y) override;
    void calculate() override;
    std::string getTypeName() const override;
    void addDrawKey(DrawKey& key) const override;
    Array<ItemRef> linkedItems() const override;

    // True when one of the direct children is this very object.
    bool hasChild(const ItemRef& item) const;
    const Array<ItemRef>& getChildren() const { return children_; }
    int getLayoutMode() const { return layoutMode_; }
    int getSpacing() const { return spacing_; }
    // Given by the client at construction; nothing depends on it.
    bool getFlag() const { return flag_; }
    // One more than the deepest child's nesting when the group was made (see ItemNesting.h).
    int getNestingDepth() const { return nestingDepth_; }
    // Whether a group of these children would nest deeper than items may.
    static bool nestsTooDeep(const Array<ItemRef>& children);

private:
    // Whether every child is where the last layout left it. Under the item lock.
    bool layoutCurrentLocked() const;
    void layoutFlow();
    void layoutGrid();
    // The first child whose rectangle contains the point, or -1.
    int childAt(int x, int y) const;

    // All fixed at construction; the children themselves guard their own state.
    const int layoutMode_;
    const int spacing_;
    const bool flag_;
    const Colour background_;
    const Array<ItemRef> children_;
    const int nestingDepth_;
    // What the last layout left (guarded by the item lock): each child's rectangle and the group's size.
    std::vector<Rect> laidOut_;
    Size laidOutSize_;
    bool laidOutOnce_ = false;
};
