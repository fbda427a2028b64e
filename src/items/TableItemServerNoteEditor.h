#pragma once

#include <string>

#include "items/ItemPorts.h"
#include "items/TableItemServer.h"
#include "platform/Image.h"

// A small icon beside a player's statistics: it shows whether the client holds
// notes on the player, lists them in its tooltip, and a click asks the client to
// open its notes editor.
class TableItemServerNoteEditor : public TableItemServer {
public:
    static constexpr const char* kNotesIcon = "/Data/Images/Hud/notes-y.png";
    static constexpr const char* kNoNotesIcon = "/Data/Images/Hud/notes-n.png";

    // ports: the click asks the client for its editor; new notes wake the covers.
    TableItemServerNoteEditor(int id, const ItemPorts& ports);

    // The notes arrive as Base64 pieces separated by ";"; a piece ".-" means none at all.
    void setNotes(const std::string& player, const std::string& encodedNotes);
    bool hasNotes() const;

    void draw(Canvas& canvas, int x, int y, int cellWidth, int cellHeight, int flag) override;
    // Sends "notes" for this item, wherever the icon is clicked.
    bool onClick(int x, int y, int flag) override;
    std::string getTypeName() const override;
    void addDrawKey(DrawKey& key) const override;

private:
    ClientOutbox& outbox_;
    const Bitmap notesIcon_;
    const Bitmap noNotesIcon_;
    bool hasNotes_ = false; // guarded by the item lock
};
