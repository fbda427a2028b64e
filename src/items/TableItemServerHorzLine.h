#pragma once

#include "core/Geometry.h"
#include "items/TableItemServer.h"

// A one-pixel separator; a group stretches it across its width.
class TableItemServerHorzLine : public TableItemServer {
public:
    TableItemServerHorzLine(int id, Colour line, Colour background);

    void draw(Canvas& canvas, int x, int y, int cellWidth, int cellHeight, int flag) override;
    // The size is the group's business: it stays as set.
    void calculate() override;
    std::string getTypeName() const override;
    void addDrawKey(DrawKey& key) const override;

private:
    const Colour line_;
    const Colour background_;
};
