#include "app/CommandDispatcher.h"

#include "overlay/WindowUpdaterServer.h"

TableRef CommandDispatcher::existingTable(int id) const
{
    if (id < 0 || id >= tableObjects_.count())
        return TableRef();
    return tableObjects_.begin()[id];
}

bool CommandDispatcher::executeTableCommand(const ObjectCommand& command)
{
    const std::string_view method = command.method;
    const std::vector<std::string_view>& args = command.args;
    const size_t count = args.size();
    if (TableRef table = existingTable(command.id)) {
        if (method == "hideTableItem" && count == 1) {
            table->hideTableItem(itemArgument(args[0]));
            return true;
        }
        if (method == "showTableItem" && count == 1) {
            table->showTableItem(itemArgument(args[0]));
            return true;
        }
        if (method == "setLayout" && count == 1) {
            table->setLayout(std::string(args[0]));
            return true;
        }
        if (method == "stop" && count == 0) {
            table->stop();
            return true;
        }
        if (method == "refresh" && count == 0) {
            table->refresh();
            return true;
        }
        if (method == "setMenuItemPos" && count == 1) {
            const Point position = parsePair(args[0]);
            table->setMenuItemPos(position.x, position.y);
            return true;
        }
        if (method == "addTableItem" && count == 2) {
            table->addTableItem(itemArgument(args[0]), parseInt(args[1]));
            return true;
        }
        if (method == "removeTableItem" && count == 1) {
            table->removeTableItem(itemArgument(args[0]));
            return true;
        }
        if (method == "removeAllTableItems" && count == 0) {
            table->removeAllTableItems();
            return true;
        }
        if (method == "hand" && count == 4) {
            table->hand(std::string(args[0]), std::string(args[1]), std::string(args[2]), std::string(args[3]));
            return true;
        }
    }
    if (method == "new" && count == 5)
        return createTable(command);
    if (method == "delete")
        return dropEntry(tableObjects_, command.id);
    return false;
}

bool CommandDispatcher::createTable(const ObjectCommand& command)
{
    if (!acceptsNewId(tableObjects_, command.id))
        return false;
    const std::vector<std::string_view>& args = command.args;
    // The client's handles are 32-bit values written as signed decimals.
    const WindowHandle window = static_cast<uint32_t>(parseInt(args[0]));
    TableRef table = makeShared<WindowUpdaterServer>(command.id, window, std::string(args[1]), std::string(args[2]),
                                                     parseRect(args[3]), parseInt(args[4]));
    growToFit(tableObjects_, command.id);
    tableObjects_.begin()[command.id] = table;
    // Lets the GUI thread create the cover before the client's next lines address it.
    pause(10);
    return true;
}
