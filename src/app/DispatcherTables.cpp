/*
 * Runs the verbs a line can send to a table and creates the tables themselves. executeTableCommand
 * looks up the entry in tableObjects_ and runVerb picks the row by verb and field count; item ids
 * among the arguments are resolved before the table is called. "new" ends in createTable, which
 * stores the table under the line's id for the lines that follow.
 */
#include "app/CommandDispatcher.h"

#include "overlay/WindowUpdaterServer.h"

TableRef CommandDispatcher::existingTable(int id) const
{
    // An id outside the table is answered with an empty reference, not an error, because "new"
    // passes through here with ids the table has yet to grow to.
    if (id < 0 || id >= tableObjects_.count())
        return TableRef();
    return tableObjects_.begin()[id];
}

std::span<const CommandDispatcher::Verb<WindowUpdaterServer>> CommandDispatcher::tableVerbs()
{
    using Table = SharedPtr<WindowUpdaterServer>;
    using D = CommandDispatcher;
    static constexpr Verb<WindowUpdaterServer> verbs[] = {
        {"hideTableItem", exactly(1), true,
         [](D& d, const Table& table, const ObjectCommand& c) {
             // An item id out of range throws before the table is called, so the table stays as it
             // was.
             table->hideTableItem(d.itemArgument(c.args[0]));
             return true;
         }},
        {"showTableItem", exactly(1), true,
         [](D& d, const Table& table, const ObjectCommand& c) {
             table->showTableItem(d.itemArgument(c.args[0]));
             return true;
         }},
        {"setLayout", exactly(1), true,
         [](D&, const Table& table, const ObjectCommand& c) {
             table->setLayout(std::string(c.args[0]));
             return true;
         }},
        {"stop", exactly(0), true,
         [](D&, const Table& table, const ObjectCommand&) {
             table->stop();
             return true;
         }},
        {"refresh", exactly(0), true,
         [](D&, const Table& table, const ObjectCommand&) {
             table->refresh();
             return true;
         }},
        {"setMenuItemPos", exactly(1), true,
         [](D&, const Table& table, const ObjectCommand& c) {
             const Point position = parsePair(c.args[0]);
             table->setMenuItemPos(position.x, position.y);
             return true;
         }},
        {"addTableItem", exactly(2), true,
         [](D& d, const Table& table, const ObjectCommand& c) {
             table->addTableItem(d.itemArgument(c.args[0]), parseInt(c.args[1]));
             return true;
         }},
        {"removeTableItem", exactly(1), true,
         [](D& d, const Table& table, const ObjectCommand& c) {
             table->removeTableItem(d.itemArgument(c.args[0]));
             return true;
         }},
        {"removeAllTableItems", exactly(0), true,
         [](D&, const Table& table, const ObjectCommand&) {
             table->removeAllTableItems();
             return true;
         }},
        {"hand", exactly(4), true,
         [](D&, const Table& table, const ObjectCommand& c) {
             table->hand(std::string(c.args[0]), std::string(c.args[1]), std::string(c.args[2]),
                         std::string(c.args[3]));
             return true;
         }},
        // Tried whatever the entry holds: "new" on a set entry replaces the table.
        {"new", exactly(5), false, [](D& d, const Table&, const ObjectCommand& c) { return d.createTable(c); }},
        {"delete", anyFields(), false,
         [](D& d, const Table&, const ObjectCommand& c) { return dropEntry(d.tableObjects_, c.id); }},
    };
    return verbs;
}

bool CommandDispatcher::executeTableCommand(const ObjectCommand& command)
{
    // This reference holds the old table until the handler returns, so "new" or "delete" on a set
    // entry cannot destroy it while the handler is still running.
    return runVerb(tableVerbs(), existingTable(command.id), command);
}

bool CommandDispatcher::createTable(const ObjectCommand& command)
{
    if (!acceptsNewId(tableObjects_, command.id))
        return false;
    const std::vector<std::string_view>& args = command.args;
    // The client's handles are 32-bit values written as signed decimals.
    const WindowHandle window = static_cast<uint32_t>(parseInt(args[0]));
    // An integer above 2147483647 reads as 0, so a handle with the top bit set must come in
    // negative: "-2" becomes 4294967294. parseRect throws on fewer than four parts, before
    // tableObjects_ has been touched.
    TableRef table = makeShared<WindowUpdaterServer>(ports_, command.id, window, std::string(args[1]),
                                                     std::string(args[2]), parseRect(args[3]), parseInt(args[4]));
    // Must come before the indexing, which has no bounds check: with 4 entries, id 4 doubles the
    // size to 8.
    growToFit(tableObjects_, command.id);
    tableObjects_.begin()[command.id] = table;
    // Lets the GUI thread create the cover before the client's next lines address it.
    pause(10);
    return true;
}
