/*
 * Paints nothing; groups recognise it by its type name and start a new row.
 */
#include "items/TableItemServerGroupNL.h"

TableItemServerGroupNL::TableItemServerGroupNL(int id) : TableItemServer(id, "NewLine") {}

void TableItemServerGroupNL::draw(Canvas&, int, int, int, int, int) {}

std::string TableItemServerGroupNL::getTypeName() const { return "TableItemGroupNL"; }
