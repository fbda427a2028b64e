/*
 * Changes items on one thread while the test's own thread lays them out, draws them and queries
 * them, then checks the state left behind. The text, cards and note items hang in one group, so
 * the group's calls reach them; the menu stands apart and is only asked for its entries. An atomic
 * flag ends the drawing loop, and the thread is joined before any result is read.
 */
#include "items/ItemsTestSupport.h"

#include <atomic>
#include <thread>

#include "core/StringUtils.h"
#include "items/TableItemServerCards.h"
#include "items/TableItemServerGroup.h"
#include "items/TableItemServerGroupNL.h"
#include "items/TableItemServerMenu.h"
#include "items/TableItemServerNoteEditor.h"
#include "items/TableItemServerText.h"
#include "platform/native/SoftwareCanvas.h"

class ItemsConcurrencyTest : public ItemsTest {};

// The command thread changes items while the renderer lays them out, draws and
// hit-tests them. Run under a thread sanitizer this shows the item lock at work;
// here it checks that the last change wins and nothing is torn.
TEST_F(ItemsConcurrencyTest, CommandsAndRenderingOverlap)
{
    addImage(TableItemServerCards::kCardSheet, solidImage(13 * 8, 4 * 12, Colour{0x336699}));
    addImage(TableItemServerCards::kResultsImage, solidImage(20, 10, Colour{0x999999}));
    auto text = makeShared<TableItemServerText>(1, "stat", "0", Colour{0xFFFFFF}, Colour{0}, kFont8, 0, 0, "", "%", 1,
                                                512, Array<ColourRange>());
    auto cards = makeShared<TableItemServerCards>(2, 0, 0, false);
    auto notes = makeShared<TableItemServerNoteEditor>(3, ports);
    auto menu = makeShared<TableItemServerMenu>(4, 0x38, false, menuPorts);
    Array<ItemRef> children;
    children.add(text);
    children.add(makeShared<TableItemServerGroupNL>(0));
    children.add(cards);
    children.add(notes);
    auto group = makeShared<TableItemServerGroup>(5, "seat", 2, 1, false, Colour{0x202020}, children);

    std::atomic<bool> done{false};
    std::thread commands([&] {
        // Neighbouring steps differ in text, card count and result, so stale state would show at
        // the end. Step 399 leaves "11.25", shown with one decimal as "11.3", two cards and the
        // result 399 - 200 = 199.
        for (int i = 0; i < 400; ++i) {
            text->setText(std::to_string(i % 97) + ".25");
            cards->setCards(splitByChars(i % 2 ? "Ah,Kd" : "2c,3c,4c", ","), i - 200);
            notes->setNotes("Bob", i % 3 ? "Zmlyc3Q=" : "");
            text->setFore(Colour{static_cast<uint32_t>(i)});
            menu->hand(std::to_string(i), "", "", "Bob:1");
            group->setPosition(i, i);
        }
        done = true;
    });
    SoftwareCanvas canvas(200, 120);
    int frames = 0;
    // At least ten frames are drawn even when the commands finish first.
    while (!done || frames < 10) {
        group->calculate();
        group->draw(canvas, 1, 1, 0, 0, 0);
        (void)group->getToolTip(3, 3, nullptr);
        (void)group->takeChanged();
        (void)menu->popupMenuEntries();
        ++frames;
    }
    // The lambda holds references to this function's locals, so the thread has to end before they
    // do.
    commands.join();

    text->calculate();
    EXPECT_EQ(text->getText(), "11.3"); // the last value written: 399 % 97 = 11
    EXPECT_DOUBLE_EQ(cards->getResult(), 199);
    EXPECT_EQ(cards->cardCount(), 2);
    EXPECT_EQ(menu->getReviewHands().count(), TableItemServerMenu::kMaxReviewHands);
    EXPECT_EQ(text->getSize(), (Size{5 * kGlyphWidth8 + 2, kGlyphHeight8 + 2})); // "11.3%"
}
