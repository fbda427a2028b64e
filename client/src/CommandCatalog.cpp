/*
 * Holds the constant table of typed calls and turns one call into the text line for the HUD.
 * line() takes the target, verb and field names of a command from its entry, while SessionImage
 * walks entries() to derive the rules by which it records lines. A changed field count, role or
 * child index therefore alters both what is sent and what is remembered. Nothing here changes at
 * run time, so the functions share no mutable state and need no order of calls.
 */
#include "CommandCatalog.h"

namespace commandCatalog {

namespace {

constexpr const char* kTable = "GSKH:WindowUpdater";
constexpr const char* kItem = "GSKH:TableItem";

// In the order of Command.
constexpr Entry kEntries[] = {
    {"gshud_directory", Shape::Process, "GSKH:Directory", "", 1, {"path"}, Lasting::ProcessSetting},
    {"gshud_process", Shape::Process, "GSKH:Process", "", 1, {"process id"}, Lasting::ProcessSetting},
    {"gshud_best_performance", Shape::Process, "GSKH:BestPerformance", "", 0, {}, Lasting::ProcessSetting},
    {"gshud_performance_option", Shape::Process, "GSKH:PerformanceOption", "", 1, {"option"}, Lasting::ThreadSwitch},
    {"gshud_base", Shape::Process, "GSKH:Base", "", 1, {"base"}, Lasting::Base},
    {"gshud_log_closing", Shape::Process, "GSKH:Close", "", 0, {}, Lasting::Momentary},
    {"gshud_cover_overlap", Shape::Process, "GSKH:CoverOverlap", "", 1, {"pixels"}, Lasting::ProcessSetting},
    {"gshud_adjust_window_pos", Shape::Process, "GSKH:AdjustWindowPos", "", 1, {"keep place"}, Lasting::ProcessSetting},
    {"gshud_log_commands", Shape::Process, "GSKH:LogCommands", "", 1, {"every line"}, Lasting::ProcessSetting},

    {"gshud_table_new", Shape::Object, kTable, "new", 5,
     {"window", "poker client", "layout", "rectangle", "menu value"}, Lasting::Create},
    {"gshud_table_add_item", Shape::Object, kTable, "addTableItem", 2, {"item", "transparency"}, Lasting::AddMember},
    {"gshud_table_show_item", Shape::Object, kTable, "showTableItem", 1, {"item"}, Lasting::Visibility},
    {"gshud_table_hide_item", Shape::Object, kTable, "hideTableItem", 1, {"item"}, Lasting::Visibility},
    {"gshud_table_remove_item", Shape::Object, kTable, "removeTableItem", 1, {"item"}, Lasting::RemoveMember},
    {"gshud_table_remove_all_items", Shape::Object, kTable, "removeAllTableItems", 0, {}, Lasting::ClearMembers},
    {"gshud_table_refresh", Shape::Object, kTable, "refresh", 0, {}, Lasting::Momentary},
    {"gshud_table_set_menu_item_pos", Shape::Object, kTable, "setMenuItemPos", 1, {"position"}, Lasting::Setter},
    {"gshud_table_set_layout", Shape::Object, kTable, "setLayout", 1, {"layout"}, Lasting::Setter},
    {"gshud_table_hand", Shape::Object, kTable, "hand", 4, {"hand id", "board", "tag", "players"}, Lasting::Hand},
    {"gshud_table_stop", Shape::Object, kTable, "stop", 0, {}, Lasting::Stop},
    {"gshud_table_delete", Shape::Object, kTable, "delete", 0, {}, Lasting::Delete, true},

    {"gshud_item_new_text", Shape::NewItem, kItem, "TableItemText", 11,
     {"name", "text", "text colour", "background colour", "font", "position", "prefix", "suffix", "decimals",
      "alignment", "colour ranges"}, Lasting::Create},
    {"gshud_item_new_cards", Shape::NewItem, kItem, "TableItemCards", 2, {"position", "cards only"}, Lasting::Create},
    {"gshud_item_new_group", Shape::NewItem, kItem, "TableItemGroup", 6,
     {"name", "layout mode", "spacing", "flag", "background colour", "children"}, Lasting::Create, false, 6},
    {"gshud_item_new_line_break", Shape::NewItem, kItem, "TableItemGroupNL", 0, {}, Lasting::Create},
    {"gshud_item_new_line", Shape::NewItem, kItem, "TableItemHorzLine", 2, {"line colour", "background colour"},
     Lasting::Create},
    {"gshud_item_new_notes_icon", Shape::NewItem, kItem, "TableItemNoteEditor", 0, {}, Lasting::Create},
    {"gshud_item_new_popup", Shape::NewItem, kItem, "TableItemPopup", 0, {}, Lasting::Create},

    {"gshud_item_set_position", Shape::Object, kItem, "setPosition", 1, {"position"}, Lasting::Setter},
    {"gshud_item_set_size", Shape::Object, kItem, "setSize", 1, {"size"}, Lasting::Setter},
    {"gshud_item_set_tooltip", Shape::Object, kItem, "setToolTip", 1, {"tooltip"}, Lasting::Setter},
    {"gshud_item_set_popup", Shape::Object, kItem, "setPopup", 1, {"popup"}, Lasting::Setter},
    {"gshud_item_set_popup_group", Shape::Object, kItem, "setPopupGroup", 1, {"popups"}, Lasting::Setter},
    {"gshud_item_set_popup_index", Shape::Object, kItem, "setPopupIndex", 1, {"index"}, Lasting::Setter},
    // Measures again now: kept in its place among the setters, after a setSize it overrides.
    {"gshud_item_calculate", Shape::Object, kItem, "calculate", 0, {}, Lasting::Setter},
    {"gshud_item_delete", Shape::Object, kItem, "delete", 0, {}, Lasting::Delete, true},

    {"gshud_text_set_text", Shape::Object, "GSKH:TableItemText", "setText", 1, {"text"}, Lasting::Setter},
    {"gshud_text_set_fore", Shape::Object, "GSKH:TableItemText", "setFore", 1, {"colour"}, Lasting::Setter},
    {"gshud_text_set_back", Shape::Object, "GSKH:TableItemText", "setBack", 1, {"colour"}, Lasting::Setter},
    {"gshud_cards_set_cards", Shape::Object, "GSKH:TableItemCards", "setCards", 2, {"cards", "amount"},
     Lasting::Setter},
    {"gshud_notes_set_notes", Shape::Object, "GSKH:TableItemNoteEditor", "setNotes", 2, {"player", "notes"},
     Lasting::Setter},
};

// Checks the number of entries only: two swapped rows would still compile, and each call would
// then write the other's line. A new command needs its row and its enumerator at the same
// position. Rows with fewer than kMostFields names leave the rest of the array null.
static_assert(sizeof kEntries / sizeof kEntries[0] == size_t(Command::Count), "one entry per typed call");

} // namespace

std::span<const Entry> entries() { return kEntries; }

// The enumerator is used directly as the index without a bounds check, so Command::Count must not
// be passed.
const Entry& entry(Command command) { return kEntries[size_t(command)]; }

// Checks the field count, then the id, then each field in order, and stops at the first failure,
// so error describes one problem at a time. For example, TableAddItem with id 3 and the fields
// "12" and "0" gives GSKH:WindowUpdater, 3, addTableItem, 12 and 0, joined by TABs. On success
// error is left as it was, so callers go by refusal.
std::string line(Command command, int id, std::initializer_list<Field> fields, Refusal& refusal, std::string& error)
{
    const Entry& e = entry(command);
    // Set before the checks so that the early returns below report a bad argument without
    // repeating it; just the separator check replaces it.
    refusal = Refusal::BadArgument;
    // Must come before the loop, which indexes e.fields by position: with equal counts it can't
    // reach a null name or run past the array.
    if (fields.size() != e.fieldCount) {
        error = std::string(e.call) + ": " + std::to_string(fields.size()) + " fields given, " +
                std::to_string(e.fieldCount) + " expected";
        return {};
    }
    std::string text = e.target;
    if (e.shape != Shape::Process) {
        // The bound is exclusive, so 999999 is the highest id that passes. Process commands skip
        // this block and their id is never looked at.
        if (id < 0 || id >= kIdLimit) {
            error = std::string(e.call) + ": the id " + std::to_string(id) + " is outside 0 to " +
                    std::to_string(kIdLimit - 1);
            return {};
        }
        // A new item has "new" in the verb's place and its kind one field later: a line break with
        // id 7 becomes GSKH:TableItem, 7, new, TableItemGroupNL.
        text += '\t' + std::to_string(id) + '\t' + (e.shape == Shape::NewItem ? "new" : e.verb);
        if (e.shape == Shape::NewItem)
            text += std::string("\t") + e.verb;
    }
    size_t index = 0;
    for (const Field& field : fields) {
        const char* name = e.fields[index++];
        // A missing field is refused, but an empty string is accepted and leaves two TABs together
        // or a TAB at the end, so the later fields keep their positions.
        if (!field) {
            error = std::string(e.call) + ": the field \"" + name + "\" has no text (a null pointer)";
            return {};
        }
        // There is no escaping in the line format: a TAB inside a value would shift the fields
        // after it, and a line end would split the command in two.
        if (field->find_first_of("\t\r\n") != std::string::npos) {
            error = std::string(e.call) + ": the field \"" + name +
                    "\" holds a TAB, CR or LF (TABs separate the fields, CR LF ends the line)";
            refusal = Refusal::FieldRefused;
            return {};
        }
        text += '\t';
        text += *field;
    }
    // Reached only when every field passed; a process command without fields gets here with the
    // target alone as its text.
    refusal = Refusal::None;
    return text;
}

} // namespace commandCatalog
