#include "app/CommandDispatcher.h"

#include "core/Format.h"
#include "core/Log.h"
#include "items/ItemNesting.h"
#include "items/TableItemServerCards.h"
#include "items/TableItemServerGroup.h"
#include "items/TableItemServerGroupNL.h"
#include "items/TableItemServerHorzLine.h"
#include "items/TableItemServerNoteEditor.h"
#include "items/TableItemServerPopup.h"
#include "items/TableItemServerText.h"

namespace {

std::string text(std::string_view field) { return std::string(field); }

} // namespace

// The kind named by the first argument, built from the rest; empty when the
// type name is unknown or the argument count is not the kind's.
ItemRef CommandDispatcher::constructItem(const ObjectCommand& command) const
{
    const std::vector<std::string_view>& args = command.args;
    const std::string_view type = args[0];
    const size_t count = args.size();
    const int id = command.id;
    if (type == "TableItemText" && count == 12) {
        const Point position = parsePair(args[6]);
        return makeShared<TableItemServerText>(id, text(args[1]), text(args[2]), parseColour(args[3]),
                                               parseColour(args[4]), text(args[5]), position.x, position.y,
                                               text(args[7]), text(args[8]), parseInt(args[9]), parseInt(args[10]),
                                               parseColourRanges(args[11]));
    }
    if (type == "TableItemCards" && count == 3) {
        const Point position = parsePair(args[1]);
        return makeShared<TableItemServerCards>(id, position.x, position.y, parseBool(args[2]));
    }
    if (type == "TableItemGroupNL" && count == 1)
        return makeShared<TableItemServerGroupNL>(id);
    if (type == "TableItemNoteEditor" && count == 1)
        return makeShared<TableItemServerNoteEditor>(id);
    if (type == "TableItemHorzLine" && count == 3)
        return makeShared<TableItemServerHorzLine>(id, parseColour(args[1]), parseColour(args[2]));
    if (type == "TableItemPopup" && count == 1)
        return makeShared<TableItemServerPopup>();
    if (type == "TableItemGroup" && count == 7) {
        const Array<ItemRef> children = parseItemList(args[6]);
        if (TableItemServerGroup::nestsTooDeep(children)) {
            writeLog("TableItemServerGroup (Error)",
                     formatText("Group %d refused: its items are nested deeper than %d", id, kMaxItemNesting));
            return ItemRef();
        }
        return makeShared<TableItemServerGroup>(id, text(args[1]), parseInt(args[2]), parseInt(args[3]),
                                                parseBool(args[4]), parseColour(args[5]), children);
    }
    return ItemRef();
}

bool CommandDispatcher::executeTextItemCommand(const ObjectCommand& command)
{
    // Addressed by id alone, so the entry must really hold a text item.
    const SharedPtr<TableItemServerText> item = existingItem(command.id).dynamicCast<TableItemServerText>();
    if (!item || command.args.size() != 1)
        return false;
    if (command.method == "setText") {
        item->setText(text(command.args[0]));
        // Gives the GUI thread room between the client's bursts of text changes.
        pause(1);
        return true;
    }
    if (command.method == "setFore") {
        item->setFore(parseColour(command.args[0]));
        return true;
    }
    if (command.method == "setBack") {
        item->setBack(parseColour(command.args[0]));
        return true;
    }
    return false;
}

bool CommandDispatcher::executeCardsItemCommand(const ObjectCommand& command)
{
    const SharedPtr<TableItemServerCards> item = existingItem(command.id).dynamicCast<TableItemServerCards>();
    if (!item || command.method != "setCards" || command.args.size() != 2)
        return false;
    item->setCards(parseTextList(command.args[0]), parseReal(command.args[1]));
    return true;
}

bool CommandDispatcher::executeNoteEditorCommand(const ObjectCommand& command)
{
    const SharedPtr<TableItemServerNoteEditor> item =
        existingItem(command.id).dynamicCast<TableItemServerNoteEditor>();
    if (!item || command.method != "setNotes" || command.args.size() != 2)
        return false;
    item->setNotes(text(command.args[0]), text(command.args[1]));
    return true;
}
