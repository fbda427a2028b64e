/*
 * Shows one of two icons for whether a player has notes and carries the notes themselves in the
 * item's tooltip. setNotes decodes the client's list, rebuilds the tooltip, then stores the flag
 * under the item lock and reports the change; draw and addDrawKey both read that flag back through
 * hasNotes. A click changes nothing here: it sends a request to the outbox, and the icon follows
 * the next setNotes.
 */
#include "items/TableItemServerNoteEditor.h"

#include "core/ClientMessages.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "core/StringUtils.h"
#include "items/DrawKey.h"
#include "platform/Canvas.h"
#include "resources/BitmapManager.h"

namespace {

Bitmap loadIcon(const char* file) { return BitmapManager::instance().getBitmap(Settings::dataDirectory() + file); }

std::string stripBlanks(const std::string& text)
{
    constexpr const char* blanks = " \t\n\r\v\f";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace

TableItemServerNoteEditor::TableItemServerNoteEditor(int id, const ItemPorts& ports)
    : TableItemServer(id, "NoteEditor", &ports.changes), outbox_(ports.outbox), notesIcon_(loadIcon(kNotesIcon)),
      noNotesIcon_(loadIcon(kNoNotesIcon))
{
    // The icon without notes sets the size for both states, so a change of the flag leaves the
    // size alone.
    setSize(noNotesIcon_.width() + 2, noNotesIcon_.height() + 2);
}

std::string TableItemServerNoteEditor::getTypeName() const { return "TableItemNoteEditor"; }

bool TableItemServerNoteEditor::hasNotes() const
{
    ItemLock lock(itemLock());
    return hasNotes_;
}

void TableItemServerNoteEditor::setNotes(const std::string& player, const std::string& encodedNotes)
{
    writeLog("TableItemServerNoteEditor", "Setting notes for player " + logExcerpt(player));

    int notes = 0;
    std::string lines;
    for (const std::string& piece : splitByChars(encodedNotes, ";")) {
        if (piece == ".-") {
            // The marker wins over pieces already decoded: with "QQ==;.-" the count goes to 1,
            // then back to 0, and the lines stay out of the tooltip.
            notes = 0;
            break;
        }
        lines += "* " + base64Decode(piece).toString(false) + "\n";
        ++notes;
    }

    const std::string tip = notes > 0 ? "Notes on " + player + ":\n" + lines : "Click to add Player Notes";
    // Cuts the newline that ends the last note line.
    setToolTip(stripBlanks(tip));
    {
        ItemLock lock(itemLock());
        hasNotes_ = notes > 0;
    }
    markChanged();
}

void TableItemServerNoteEditor::addDrawKey(DrawKey& key) const
{
    key.add(getSize());
    key.add(hasNotes());
}

void TableItemServerNoteEditor::draw(Canvas& canvas, int x, int y, int cellWidth, int cellHeight, int)
{
    const Bitmap& icon = hasNotes() ? notesIcon_ : noNotesIcon_;
    if (!icon.isValid())
        return;
    // Both offsets use the item's height, as the icon is square.
    const int height = getSize().height;
    // With a 16 pixel icon the item is 18 high, so a 40 x 30 cell puts the icon at x + 13, y + 8.
    canvas.drawBitmap(icon, Point{x + (cellWidth - height) / 2 + 2, y + (cellHeight - height) / 2 + 2});
}

bool TableItemServerNoteEditor::onClick(int, int, int)
{
    outbox_.sendMessage(getId(), std::string(clientMessage::notesWanted.target),
                        messagePayload(clientMessage::notesWanted));
    return true;
}
