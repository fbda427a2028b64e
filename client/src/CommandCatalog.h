#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>

// Every command the library has a typed call for: the line it makes (target,
// verb or item kind) and the names of its fields, which the call's refusals
// name; and what the command leaves in the HUD, from which the session image
// (SessionImage) takes its rules. Plain data with no Windows in it, so that the
// native tests hold it against the dispatcher's own tables: a command the HUD
// learns and the library lacks, or a field count that differs, fails there.
namespace commandCatalog {

enum class Shape {
    Process,       // "target<TAB>argument"; without fields, the target alone
    Object,        // "target<TAB>id<TAB>verb[<TAB>field]..."
    NewItem,       // "GSKH:TableItem<TAB>id<TAB>new<TAB>kind[<TAB>field]..."
};

constexpr size_t kMostFields = 11;

// What a command leaves in the HUD, as the session image keeps it.
enum class Lasting {
    Create,         // "new": replaces whatever the id held
    Setter,         // a value of the object: the latest one counts
    Delete,         // the object goes
    AddMember,      // a table's "addTableItem"
    RemoveMember,   // "removeTableItem"
    ClearMembers,   // "removeAllTableItems"
    Visibility,     // "showTableItem", "hideTableItem"
    Hand,           // the table menu's hands: the last five count
    Stop,           // the table's cover goes, the table stays
    Momentary,      // no lasting state ("refresh", "GSKH:Close")
    ProcessSetting, // the latest argument counts
    Base,           // the base of item lists: in force per line
    ThreadSwitch,   // "GSKH:PerformanceOption": ends its batch
};

struct Entry {
    const char* call;   // the C function
    Shape shape;
    const char* target;
    const char* verb;   // the item kind for NewItem; empty for Process
    size_t fieldCount;
    const char* fields[kMostFields];
    Lasting lasting;
    // The HUD takes the line with more fields too, and ignores them.
    bool takesMore = false;
    // NewItem: the field (counted from the item kind, 0) holding an item list of children; -1: none.
    int childList = -1;
};

// The typed calls' indices into entries().
enum class Command {
    Directory, Process, BestPerformance, PerformanceOption, Base, Close, CoverOverlap, AdjustWindowPos, LogCommands,
    TableNew, TableAddItem, TableShowItem, TableHideItem, TableRemoveItem, TableRemoveAllItems, TableRefresh,
    TableSetMenuItemPos, TableSetLayout, TableHand, TableStop, TableDelete,
    NewText, NewCards, NewGroup, NewGroupNL, NewHorzLine, NewNoteEditor, NewPopup,
    ItemSetPosition, ItemSetSize, ItemSetToolTip, ItemSetPopup, ItemSetPopupGroup, ItemSetPopupIndex, ItemCalculate,
    ItemDelete,
    TextSetText, TextSetFore, TextSetBack, CardsSetCards, NotesSetNotes,
    Count
};

std::span<const Entry> entries();
const Entry& entry(Command command);

// One field's text; empty when the caller passed no text (a null pointer).
using Field = std::optional<std::string>;

// Why a typed call made no line.
enum class Refusal { None, BadArgument, FieldRefused };

// The command line of a typed call: id is the table's or item's (ignored for a
// process command), fields in the entry's order. Empty, with refusal and error
// set, when a field holds a TAB, CR or LF (FieldRefused) or is missing, or the id
// is outside the HUD's range (BadArgument); the error names the call and the field.
std::string line(Command command, int id, std::initializer_list<Field> fields, Refusal& refusal, std::string& error);

// Ids the HUD accepts: 0 up to this bound, exclusive.
constexpr int kIdLimit = 1000000;

} // namespace commandCatalog
