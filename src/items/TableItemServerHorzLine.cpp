/*
 * Draws a thin rule whose length is not its own: it starts as 1 by 1, and a group's flow or grid
 * layout later stretches it, so drawing reads the size last set.
 */
#include "items/TableItemServerHorzLine.h"

#include "items/DrawKey.h"
#include "platform/Canvas.h"

TableItemServerHorzLine::TableItemServerHorzLine(int id, Colour line, Colour background)
    : TableItemServer(id, "VertLine"), line_(line), background_(background)
{
    setSize(1, 1);
}

void TableItemServerHorzLine::draw(Canvas& canvas, int x, int y, int, int, int)
{
    const Size size = getSize();
    canvas.fillRect(Rect{x, y, size.width, size.height}, background_);
    // Added in 64 bits and clamped, since x plus a client-sized width can exceed int.
    canvas.drawLine(Point{x, y}, Point{clampToInt(int64_t(x) + size.width), y}, line_);
}

void TableItemServerHorzLine::calculate() {}

std::string TableItemServerHorzLine::getTypeName() const { return "TableItemHorzLine"; }

void TableItemServerHorzLine::addDrawKey(DrawKey& key) const
{
    key.add(getSize());
    key.add(line_);
}
