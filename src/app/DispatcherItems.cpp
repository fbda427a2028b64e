/*
 * Turns command lines aimed at items into calls on them, and makes or drops the items themselves.
 * Each target has a static table of verbs with field counts and handlers; an execute method looks
 * up the entry by id and runVerb runs the first row that fits, so handlers index the arguments
 * without counting them. "new" goes through createItem to constructItem, which picks a row of
 * itemKinds, and the result is stored in tableItems_, where later lines find it by id.
 */
#include "app/CommandDispatcher.h"

#include "core/Format.h"
#include "core/Log.h"
#include "items/ItemLinks.h"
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

std::span<const CommandDispatcher::ItemKind> CommandDispatcher::itemKinds()
{
    using D = CommandDispatcher;
    // The count takes in the type name, so a kind with 3 fields reads a[1] and a[2]. constructItem
    // compares the count exactly before calling make, which keeps these indexes in range.
    static constexpr ItemKind kinds[] = {
        {"TableItemText", 12,
         [](const D&, int id, const Args& a) -> ItemRef {
             const Point position = parsePair(a[6]);
             return makeShared<TableItemServerText>(id, text(a[1]), text(a[2]), parseColour(a[3]), parseColour(a[4]),
                                                    text(a[5]), position.x, position.y, text(a[7]), text(a[8]),
                                                    parseInt(a[9]), parseInt(a[10]), parseColourRanges(a[11]));
         }},
        {"TableItemCards", 3,
         [](const D&, int id, const Args& a) -> ItemRef {
             const Point position = parsePair(a[1]);
             return makeShared<TableItemServerCards>(id, position.x, position.y, parseBool(a[2]));
         }},
        {"TableItemGroupNL", 1, [](const D&, int id, const Args&) -> ItemRef { return makeShared<TableItemServerGroupNL>(id); }},
        {"TableItemNoteEditor", 1,
         [](const D& d, int id, const Args&) -> ItemRef {
             return makeShared<TableItemServerNoteEditor>(id, d.ports_.items());
         }},
        {"TableItemHorzLine", 3,
         [](const D&, int id, const Args& a) -> ItemRef {
             return makeShared<TableItemServerHorzLine>(id, parseColour(a[1]), parseColour(a[2]));
         }},
        // The popup speaks to nobody (its own id is -1) but is stored at the line's id.
        {"TableItemPopup", 1, [](const D&, int, const Args&) -> ItemRef { return makeShared<TableItemServerPopup>(); }},
        {"TableItemGroup", 7,
         [](const D& d, int id, const Args& a) -> ItemRef {
             // Ids that are out of range or unset are left out, so the group gets just the items
             // that exist when its line runs; its children have to be made first.
             const Array<ItemRef> children = d.parseItemList(a[6]);
             // Checked before the group is made: the empty reference makes createItem return false
             // with the slot and the table size as they were.
             if (TableItemServerGroup::nestsTooDeep(children)) {
                 writeLog("TableItemServerGroup (Error)",
                          formatText("Group %d refused: its items are nested deeper than %d", id, kMaxItemNesting));
                 return ItemRef();
             }
             return makeShared<TableItemServerGroup>(id, text(a[1]), parseInt(a[2]), parseInt(a[3]), parseBool(a[4]),
                                                     parseColour(a[5]), children);
         }},
    };
    return kinds;
}

// The kind named by the first argument, built from the rest; empty when the
// type name is unknown or the argument count is not the kind's.
ItemRef CommandDispatcher::constructItem(const ObjectCommand& command) const
{
    // args[0] is there because "new" admits no fewer than one field. A known type with the wrong
    // count matches no row and ends like an unknown one, with an empty reference.
    for (const ItemKind& kind : itemKinds()) {
        if (kind.type == command.args[0] && kind.fields == command.args.size())
            return kind.make(*this, command.id, command.args);
    }
    return ItemRef();
}

std::span<const CommandDispatcher::Verb<TableItemServer>> CommandDispatcher::itemVerbs()
{
    using Item = ItemRef;
    using D = CommandDispatcher;
    static constexpr Verb<TableItemServer> verbs[] = {
        {"setToolTip", exactly(1), true,
         [](D&, const Item& item, const ObjectCommand& c) {
             item->setToolTip(text(c.args[0]));
             return true;
         }},
        {"setPosition", exactly(1), true,
         [](D&, const Item& item, const ObjectCommand& c) {
             // The client's own moves are not reported back to it.
             const Point position = parsePair(c.args[0]);
             item->setPosition(position.x, position.y);
             return true;
         }},
        {"setPopup", exactly(1), true,
         [](D& d, const Item& item, const ObjectCommand& c) {
             item->setPopup(d.itemArgument(c.args[0]));
             return true;
         }},
        {"setPopupGroup", exactly(1), true,
         [](D& d, const Item& item, const ObjectCommand& c) {
             item->setPopupGroup(d.parseItemList(c.args[0]));
             return true;
         }},
        {"setPopupIndex", exactly(1), true,
         [](D&, const Item& item, const ObjectCommand& c) {
             item->setPopupIndex(parseInt(c.args[0]));
             return true;
         }},
        {"setSize", exactly(1), true,
         [](D&, const Item& item, const ObjectCommand& c) {
             const Point size = parsePair(c.args[0]);
             item->setSize(size.x, size.y);
             return true;
         }},
        {"calculate", exactly(0), true,
         [](D&, const Item& item, const ObjectCommand&) {
             item->calculate();
             return true;
         }},
        {"new", atLeast(1), false, [](D& d, const Item&, const ObjectCommand& c) { return d.createItem(c); }},
        {"delete", anyFields(), false,
         [](D& d, const Item&, const ObjectCommand& c) {
             // This row runs without an entry, so the id needs its own check before begin() is
             // indexed. An id in range but unset still returns true.
             if (c.id < 0 || c.id >= d.tableItems_.count())
                 return false;
             releaseClientReference(d.tableItems_.begin()[c.id]);
             return true;
         }},
    };
    return verbs;
}

bool CommandDispatcher::executeItemCommand(const ObjectCommand& command)
{
    // The reference existingItem returns lasts until runVerb is done, so an item that "new" or
    // "delete" takes out of the table stays alive while the handler runs.
    return runVerb(itemVerbs(), existingItem(command.id), command);
}

bool CommandDispatcher::createItem(const ObjectCommand& command)
{
    // Comes before anything is built: ids of 1000000 and above return false, and a negative id
    // throws.
    if (!acceptsNewId(tableItems_, command.id))
        return false;
    // Built before the table is touched, so a refused line leaves any item already at this id in
    // place.
    const ItemRef item = constructItem(command);
    if (!item)
        return false;
    // Growth replaces the array, so the slot may be taken only afterwards. With 4 entries and id 9
    // the size doubles to 8, then 16.
    growToFit(tableItems_, command.id);
    ItemRef& slot = tableItems_.begin()[command.id];
    // The former entry gets the same release as in "delete", and it has to happen before the
    // assignment overwrites the reference.
    releaseClientReference(slot);
    slot = item;
    return true;
}

// The three targets below address an item by id alone, so the entry must really hold an item of their kind.

std::span<const CommandDispatcher::Verb<TableItemServerText>> CommandDispatcher::textItemVerbs()
{
    using Item = SharedPtr<TableItemServerText>;
    using D = CommandDispatcher;
    static constexpr Verb<TableItemServerText> verbs[] = {
        {"setText", exactly(1), true,
         [](D& d, const Item& item, const ObjectCommand& c) {
             item->setText(text(c.args[0]));
             // Gives the GUI thread room between the client's bursts of text changes.
             d.pause(1);
             return true;
         }},
        {"setFore", exactly(1), true,
         [](D&, const Item& item, const ObjectCommand& c) {
             item->setFore(parseColour(c.args[0]));
             return true;
         }},
        {"setBack", exactly(1), true,
         [](D&, const Item& item, const ObjectCommand& c) {
             item->setBack(parseColour(c.args[0]));
             return true;
         }},
    };
    return verbs;
}

std::span<const CommandDispatcher::Verb<TableItemServerCards>> CommandDispatcher::cardsItemVerbs()
{
    static constexpr Verb<TableItemServerCards> verbs[] = {
        {"setCards", exactly(2), true,
         [](CommandDispatcher&, const SharedPtr<TableItemServerCards>& item, const ObjectCommand& c) {
             // Empty pieces are dropped, so "a,,b" gives two texts. The real is nudged up by
             // 1e-10: "0.5" arrives as 0.5000000001.
             item->setCards(parseTextList(c.args[0]), parseReal(c.args[1]));
             return true;
         }},
    };
    return verbs;
}

std::span<const CommandDispatcher::Verb<TableItemServerNoteEditor>> CommandDispatcher::noteEditorVerbs()
{
    static constexpr Verb<TableItemServerNoteEditor> verbs[] = {
        {"setNotes", exactly(2), true,
         [](CommandDispatcher&, const SharedPtr<TableItemServerNoteEditor>& item, const ObjectCommand& c) {
             item->setNotes(text(c.args[0]), text(c.args[1]));
             return true;
         }},
    };
    return verbs;
}

bool CommandDispatcher::executeTextItemCommand(const ObjectCommand& command)
{
    // An item of another kind casts to an empty reference. As each verb in this table needs an
    // entry, runVerb then finds no row and returns false without touching the item.
    return runVerb(textItemVerbs(), existingItem(command.id).dynamicCast<TableItemServerText>(), command);
}

bool CommandDispatcher::executeCardsItemCommand(const ObjectCommand& command)
{
    return runVerb(cardsItemVerbs(), existingItem(command.id).dynamicCast<TableItemServerCards>(), command);
}

bool CommandDispatcher::executeNoteEditorCommand(const ObjectCommand& command)
{
    // The target of the line picks the verb table, not the item: "setText" sent here matches no
    // row even if the id holds a note editor.
    return runVerb(noteEditorVerbs(), existingItem(command.id).dynamicCast<TableItemServerNoteEditor>(), command);
}
