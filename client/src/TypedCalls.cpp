// The typed calls: each makes its command's line from the catalog (which the
// native tests hold against the HUD's own command tables) and sends it as
// gshud_send does.
#include <cstdio>
#include <string>

#include "CallError.h"
#include "CommandCatalog.h"
#include "gshud_client.h"

using commandCatalog::Command;
using commandCatalog::Field;

namespace {

// Every typed call ends here. The catalog turns the command, the id and the fields into one line,
// and gshud_send takes it from there, so a typed call queues, fails and reports exactly as a
// hand-written line would. The order of the fields in the braces is the order handed to the
// catalog, so it must match the command's entry there.
gshud_status sendCommand(gshud_client* client, Command command, int id, std::initializer_list<Field> fields)
{
    // Returns before any text is stored, as gshud_send does for a null client, so gshud_error_text
    // keeps what it had.
    if (!client)
        return GSHUD_BAD_ARGUMENT;
    commandCatalog::Refusal refusal;
    std::string error;
    std::string line;
    try {
        // The catalog reports a refusal through refusal and error, not by throwing. Running out of
        // memory is caught here because these functions are called through a C interface, which an
        // exception must not cross.
        line = commandCatalog::line(command, id, fields, refusal, error);
    } catch (const std::bad_alloc&) {
        return failedCall(GSHUD_BAD_ARGUMENT, "out of memory");
    }
    // A refused field gets the same kind of status as a refused line. This test has to come before
    // the next one, which would otherwise turn it into GSHUD_BAD_ARGUMENT.
    if (refusal == commandCatalog::Refusal::FieldRefused)
        return failedCall(GSHUD_LINE_REFUSED, error);
    // Whatever else the catalog refuses counts as a mistake in the call's arguments; nothing has
    // been sent at this point.
    if (refusal != commandCatalog::Refusal::None)
        return failedCall(GSHUD_BAD_ARGUMENT, error);
    // The pointer belongs to the local string, which lives until gshud_send has returned.
    return gshud_send(client, line.c_str());
}

// A null pointer becomes a default-made Field, so the catalog decides what a missing text means
// and no string is ever built from null.
Field text(const char* value) { return value ? Field(value) : Field(); }
Field number(long long value) { return std::to_string(value); }
// Unsigned decimal, so a value with its top bit set does not turn negative: 0xFF0000 is sent as
// 16711680, 0xFFFFFFFF as 4294967295.
Field colour(unsigned long value) { return std::to_string(value); }
// Follows the C convention that any nonzero int is true, so -1 and 2 both give "true".
Field flag(int value) { return std::string(value ? "true" : "false"); }
// Two numbers in one field, with no space around the comma: -5 and 12 give "-5,12".
Field pair(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
Field real(double value)
{
    char buffer[64];
    // Up to ten significant digits without trailing zeros: 2.50 becomes "2.5", and 0.1 + 0.2
    // becomes "0.3". From 1e10 upwards the exponent form appears, as "1e+10". The longest finite
    // result, such as "-1.234567891e+308", has 17 characters, well within the buffer.
    std::snprintf(buffer, sizeof buffer, "%.10g", value);
    return std::string(buffer);
}

} // namespace

extern "C" {

// This and the calls down to gshud_log_commands address the process, not a table or an item, so
// they pass 0 where the others pass an id.
gshud_status gshud_directory(gshud_client* c, const char* path) { return sendCommand(c, Command::Directory, 0, {text(path)}); }
gshud_status gshud_process(gshud_client* c, unsigned long id)
{
    // On Windows an unsigned long has 32 bits, so each process id fits a long long without
    // changing sign.
    return sendCommand(c, Command::Process, 0, {number(static_cast<long long>(id))});
}
gshud_status gshud_best_performance(gshud_client* c) { return sendCommand(c, Command::BestPerformance, 0, {}); }
gshud_status gshud_performance_option(gshud_client* c, int option)
{
    return sendCommand(c, Command::PerformanceOption, 0, {number(option)});
}
gshud_status gshud_base(gshud_client* c, int base) { return sendCommand(c, Command::Base, 0, {number(base)}); }
// Only sends the command. It neither closes the conversation nor frees the client; that remains
// the work of gshud_close.
gshud_status gshud_log_closing(gshud_client* c) { return sendCommand(c, Command::Close, 0, {}); }
gshud_status gshud_cover_overlap(gshud_client* c, int pixels)
{
    return sendCommand(c, Command::CoverOverlap, 0, {number(pixels)});
}
gshud_status gshud_adjust_window_pos(gshud_client* c, int keep)
{
    return sendCommand(c, Command::AdjustWindowPos, 0, {flag(keep)});
}
gshud_status gshud_log_commands(gshud_client* c, int every)
{
    return sendCommand(c, Command::LogCommands, 0, {flag(every)});
}

// The three sizes travel as a single field of four numbers: a centre width of 800 with a reference
// of 1024 by 768 gives "800,0,1024,768". The command therefore has five fields for its seven
// values after the table id.
gshud_status gshud_table_new(gshud_client* c, int table, long window, const char* pokerClient, const char* layout,
                             int centreWidth, int referenceWidth, int referenceHeight, int menuValue)
{
    // The rectangle's second number is not used by the HUD.
    const Field rectangle = std::to_string(centreWidth) + ",0," + std::to_string(referenceWidth) + "," +
                            std::to_string(referenceHeight);
    return sendCommand(c, Command::TableNew, table,
                       {number(window), text(pokerClient), text(layout), rectangle, number(menuValue)});
}
// In the table calls the table is the target of the line and the item only a field of it. Swapping
// the two ids would still compile, since both are ints.
gshud_status gshud_table_add_item(gshud_client* c, int table, int item, int transparency)
{
    return sendCommand(c, Command::TableAddItem, table, {number(item), number(transparency)});
}
gshud_status gshud_table_show_item(gshud_client* c, int table, int item)
{
    return sendCommand(c, Command::TableShowItem, table, {number(item)});
}
gshud_status gshud_table_hide_item(gshud_client* c, int table, int item)
{
    return sendCommand(c, Command::TableHideItem, table, {number(item)});
}
gshud_status gshud_table_remove_item(gshud_client* c, int table, int item)
{
    return sendCommand(c, Command::TableRemoveItem, table, {number(item)});
}
gshud_status gshud_table_remove_all_items(gshud_client* c, int table)
{
    return sendCommand(c, Command::TableRemoveAllItems, table, {});
}
gshud_status gshud_table_refresh(gshud_client* c, int table) { return sendCommand(c, Command::TableRefresh, table, {}); }
gshud_status gshud_table_set_menu_item_pos(gshud_client* c, int table, int x, int y)
{
    return sendCommand(c, Command::TableSetMenuItemPos, table, {pair(x, y)});
}
gshud_status gshud_table_set_layout(gshud_client* c, int table, const char* layout)
{
    return sendCommand(c, Command::TableSetLayout, table, {text(layout)});
}
gshud_status gshud_table_hand(gshud_client* c, int table, const char* handId, const char* board, const char* tag,
                              const char* players)
{
    return sendCommand(c, Command::TableHand, table, {text(handId), text(board), text(tag), text(players)});
}
gshud_status gshud_table_stop(gshud_client* c, int table) { return sendCommand(c, Command::TableStop, table, {}); }
gshud_status gshud_table_delete(gshud_client* c, int table) { return sendCommand(c, Command::TableDelete, table, {}); }

// Twelve values fill eleven fields, because x and y share one. Several neighbours have the same
// type, so a changed order here or at a caller is not caught by the compiler.
gshud_status gshud_item_new_text(gshud_client* c, int item, const char* name, const char* value,
                                 unsigned long textColour, unsigned long backgroundColour, const char* font, int x,
                                 int y, const char* prefix, const char* suffix, int decimals, int alignment,
                                 const char* colourRanges)
{
    return sendCommand(c, Command::NewText, item,
                       {text(name), text(value), colour(textColour), colour(backgroundColour), text(font), pair(x, y),
                        text(prefix), text(suffix), number(decimals), number(alignment), text(colourRanges)});
}
gshud_status gshud_item_new_cards(gshud_client* c, int item, int x, int y, int cardsOnly)
{
    return sendCommand(c, Command::NewCards, item, {pair(x, y), flag(cardsOnly)});
}
// The children arrive as one text already in the protocol's list form; nothing here splits or
// checks it beyond what the catalog does.
gshud_status gshud_item_new_group(gshud_client* c, int item, const char* name, int layoutMode, int spacing, int flagValue,
                                  unsigned long backgroundColour, const char* children)
{
    return sendCommand(c, Command::NewGroup, item,
                       {text(name), number(layoutMode), number(spacing), flag(flagValue), colour(backgroundColour),
                        text(children)});
}
gshud_status gshud_item_new_line_break(gshud_client* c, int item) { return sendCommand(c, Command::NewGroupNL, item, {}); }
gshud_status gshud_item_new_line(gshud_client* c, int item, unsigned long lineColour, unsigned long backgroundColour)
{
    return sendCommand(c, Command::NewHorzLine, item, {colour(lineColour), colour(backgroundColour)});
}
gshud_status gshud_item_new_notes_icon(gshud_client* c, int item)
{
    return sendCommand(c, Command::NewNoteEditor, item, {});
}
gshud_status gshud_item_new_popup(gshud_client* c, int item) { return sendCommand(c, Command::NewPopup, item, {}); }

gshud_status gshud_item_set_position(gshud_client* c, int item, int x, int y)
{
    return sendCommand(c, Command::ItemSetPosition, item, {pair(x, y)});
}
gshud_status gshud_item_set_size(gshud_client* c, int item, int width, int height)
{
    return sendCommand(c, Command::ItemSetSize, item, {pair(width, height)});
}
gshud_status gshud_item_set_tooltip(gshud_client* c, int item, const char* tooltip)
{
    return sendCommand(c, Command::ItemSetToolTip, item, {text(tooltip)});
}
gshud_status gshud_item_set_popup(gshud_client* c, int item, int popup)
{
    return sendCommand(c, Command::ItemSetPopup, item, {number(popup)});
}
// Takes its popups as a ready-made list in one text, where gshud_item_set_popup takes a single id
// as a number.
gshud_status gshud_item_set_popup_group(gshud_client* c, int item, const char* popups)
{
    return sendCommand(c, Command::ItemSetPopupGroup, item, {text(popups)});
}
// The index is passed on as given, negative values included; no range is checked in this function.
gshud_status gshud_item_set_popup_index(gshud_client* c, int item, int index)
{
    return sendCommand(c, Command::ItemSetPopupIndex, item, {number(index)});
}
gshud_status gshud_item_calculate(gshud_client* c, int item) { return sendCommand(c, Command::ItemCalculate, item, {}); }
gshud_status gshud_item_delete(gshud_client* c, int item) { return sendCommand(c, Command::ItemDelete, item, {}); }

gshud_status gshud_text_set_text(gshud_client* c, int item, const char* value)
{
    return sendCommand(c, Command::TextSetText, item, {text(value)});
}
gshud_status gshud_text_set_fore(gshud_client* c, int item, unsigned long value)
{
    return sendCommand(c, Command::TextSetFore, item, {colour(value)});
}
gshud_status gshud_text_set_back(gshud_client* c, int item, unsigned long value)
{
    return sendCommand(c, Command::TextSetBack, item, {colour(value)});
}
// The amount goes through real, so its digits beyond the tenth significant one are rounded away.
gshud_status gshud_cards_set_cards(gshud_client* c, int item, const char* cards, double amount)
{
    return sendCommand(c, Command::CardsSetCards, item, {text(cards), real(amount)});
}
gshud_status gshud_notes_set_notes(gshud_client* c, int item, const char* player, const char* notes)
{
    return sendCommand(c, Command::NotesSetNotes, item, {text(player), text(notes)});
}

} // extern "C"
