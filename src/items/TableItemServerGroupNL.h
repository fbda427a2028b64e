#pragma once

#include "items/TableItemServer.h"

// An invisible marker inside a group that ends the current line or grid row.
class TableItemServerGroupNL : public TableItemServer {
public:
    explicit TableItemServerGroupNL(int id);

    void draw(Canvas& canvas, int x, int y, int cellWidth, int cellHeight, int flag) override;
    std::string getTypeName() const override;
};
