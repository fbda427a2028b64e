/*
 * Checks the item that shows whether a player has notes. setNotes() takes the notes as one encoded
 * text, and from it follow both the icon drawn and the tooltip. A click changes nothing here but
 * sends a line asking the client for its editor. The fixture supplies both icons in different
 * colours, so a single pixel tells which one was drawn.
 */
#include "items/ItemsTestSupport.h"

#include "items/TableItemServerNoteEditor.h"
#include "platform/native/SoftwareCanvas.h"

namespace {
const Colour kYellow = Colour::fromRgb(250, 220, 0);
const Colour kGrey = Colour::fromRgb(120, 120, 120);
} // namespace

class ItemsNotesTest : public ItemsTest {
protected:
    void SetUp() override
    {
        // The base set-up installs the decoder that serves these images and empties the bitmap
        // cache.
        ItemsTest::SetUp();
        addImage(TableItemServerNoteEditor::kNotesIcon, solidImage(16, 16, kYellow));
        addImage(TableItemServerNoteEditor::kNoNotesIcon, solidImage(16, 16, kGrey));
    }
};

TEST_F(ItemsNotesTest, NotesDecideIconAndTooltip)
{
    struct Case {
        const char* notes;
        bool hasNotes;
        const char* tip;
    };
    // Notes are separated by ";" and each becomes a "* " line; empty parts are skipped. One part
    // that cannot be decoded makes the whole text count as no notes, whether it comes first or
    // last. Colour marks are dropped from the tooltip, but blanks before a note's text are kept.
    const Case cases[] = {
        {"", false, "Click to add Player Notes"},
        {"Zmlyc3Q=;c2Vjb25k", true, "Notes on Bob:\n* first\n* second"},
        {";;Zmlyc3Q=;", true, "Notes on Bob:\n* first"},
        {"Zmlyc3Q=;.-", false, "Click to add Player Notes"},
        {".-;Zmlyc3Q=", false, "Click to add Player Notes"},
        {"e0NMUjpmZjAwMDB9cmVkIG5vdGU=", true, "Notes on Bob:\n* red note"},
        {"ICBwYWRkZWQgIA==", true, "Notes on Bob:\n*   padded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notes);
        TableItemServerNoteEditor item(9, ports);
        EXPECT_FALSE(item.takeChanged());
        item.setNotes("Bob", c.notes);
        EXPECT_EQ(item.hasNotes(), c.hasNotes);
        EXPECT_EQ(item.getToolTip(0, 0, nullptr), c.tip);
        EXPECT_TRUE(item.takeChanged()); // the renderer must redraw with the other icon
    }
    EXPECT_NE(logText().find("[TableItemServerNoteEditor] Setting notes for player Bob"), std::string::npos);
}

TEST_F(ItemsNotesTest, IconSitsInTheCellAndReflectsNotes)
{
    TableItemServerNoteEditor item(9, ports);
    EXPECT_EQ(item.getSize(), (Size{18, 18}));
    EXPECT_EQ(item.getToolTip(0, 0, nullptr), "");
    struct Case {
        const char* notes;
        Size cell;
        Point icon;
        Colour colour;
    };
    // The item is the 16 pixel icon plus 2. The icon's offset is half of the cell's spare room
    // plus 2, rounded down: (30 - 18) / 2 + 2 = 8 and (21 - 18) / 2 + 2 = 3.
    const Case cases[] = {
        {"", {18, 18}, {2, 2}, kGrey},
        {"Zmlyc3Q=", {18, 18}, {2, 2}, kYellow},
        {"Zmlyc3Q=", {30, 21}, {8, 3}, kYellow}, // both offsets use the item's height
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notes);
        item.setNotes("Ann", c.notes);
        SoftwareCanvas canvas(40, 40);
        item.draw(canvas, 1, 1, c.cell.width, c.cell.height, 0);
        const uint32_t ink = 0xFF000000u | pixelFromColour(c.colour);
        EXPECT_EQ(canvas.pixel(1 + c.icon.x, 1 + c.icon.y), ink);
        EXPECT_EQ(canvas.pixel(1 + c.icon.x + 15, 1 + c.icon.y + 15), ink);
        // One pixel left of the icon and one right of it stay blank, which pins its place exactly.
        EXPECT_EQ(canvas.pixel(c.icon.x, 1 + c.icon.y), 0u);
        EXPECT_EQ(canvas.pixel(1 + c.icon.x + 16, 1 + c.icon.y), 0u);
    }
}

TEST_F(ItemsNotesTest, ClickAsksTheClientForTheEditor)
{
    TableItemServerNoteEditor item(9, ports);
    // The last point lies outside the item, which does not check where it was hit.
    for (Point p : {Point{0, 0}, Point{17, 17}, Point{-5, 40}})
        EXPECT_TRUE(item.onClick(p.x, p.y, 0));
    EXPECT_EQ(sentLines(), (std::vector<std::string>(3, "9\tTableItem\tnotes")));
    EXPECT_TRUE(item.getPopup(1, 1) == ItemRef());
}

TEST_F(ItemsNotesTest, MissingIconsLeaveATinyBlankItem)
{
    decoder.images.clear();
    // SetUp added both icons, so decoder and cache are emptied before the item is made.
    BitmapManager::instance().clear();
    TableItemServerNoteEditor item(9, ports);
    // Only the 2 extra pixels are left without an icon.
    EXPECT_EQ(item.getSize(), (Size{2, 2}));
    item.setNotes("Bob", "Zmlyc3Q=");
    SoftwareCanvas canvas(10, 10);
    item.draw(canvas, 0, 0, 2, 2, 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(canvas.pixel(x, y), 0u);
}
