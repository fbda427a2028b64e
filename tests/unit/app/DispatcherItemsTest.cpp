/*
 * Sends tab-separated command lines to the dispatcher and checks what becomes of its table of
 * items: which lines create, replace, change or delete an entry, and which are refused. A test
 * passes lines through run() or outcomeOf() and reads the effect back through
 * dispatcher_->tableItem(), so that table is the state the lines share. Order matters: an item has
 * to exist before a line can change it, and children before the group that lists them. An outcome
 * is "ok", "not" for a refused line, or "error: ..." for one that fails while it is carried out.
 */
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "app/DispatcherFixture.h"
#include "items/TableItemServerCards.h"
#include "items/TableItemServerGroup.h"
#include "items/TableItemServerNoteEditor.h"
#include "items/TableItemServerText.h"
#include "platform/native/NativePlatform.h"

using Lines = std::vector<std::string>;

namespace {

const std::string kFont = "8,74,Arial,90,90,false";

// Builds a line with the eleven arguments that creating a text takes. The empty field between
// "10,20" and "%" counts as one of them, so its tab must stay. The font needs more than two parts,
// and the last field is a list split at "|" with three numbers to an entry.
std::string textItemLine(int id, const std::string& text)
{
    return "GSKH:TableItem\t" + std::to_string(id) + "\tnew\tTableItemText\tvpip\t" + text + "\t255\t0\t" + kFont +
           "\t10,20\t\t%\t1\t0\t0,10,255|10,100.5,65280";
}


} // namespace

class DispatcherItems : public DispatcherFixture {
protected:
    void SetUp() override
    {
        DispatcherFixture::SetUp();
    }

    std::string typeAt(int id)
    {
        const ItemRef item = dispatcher_->tableItem(id);
        return item ? item->getTypeName() : "none";
    }
};

TEST_F(DispatcherItems, NewMakesEachKindWithItsExactArgumentCount)
{
    // Empty arguments count: a group takes six, so the line that ends in a tab has an empty sixth
    // and is accepted, while the same line without that tab has five and is refused. The type name
    // may be quoted but must match in case. The two error rows have the right count and fail
    // later, each at index 2 of a field with two parts: the font "8,74" in one, the last field
    // "1,2" in the other.
    struct Case {
        std::string line, outcome, type;
    } cases[] = {
        {textItemLine(5, "12"), "ok", "TableItemText"},
        {"GSKH:TableItem\t5\tnew\tTableItemCards\t5,5\ttrue", "ok", "TableItemCards"},
        {"GSKH:TableItem\t5\tnew\tTableItemGroupNL", "ok", "TableItemGroupNL"},
        {"GSKH:TableItem\t5\tnew\tTableItemNoteEditor", "ok", "TableItemNoteEditor"},
        {"GSKH:TableItem\t5\tnew\tTableItemHorzLine\t255\t0", "ok", "TableItemHorzLine"},
        {"GSKH:TableItem\t5\tnew\tTableItemPopup", "ok", "TableItemPopup"},
        {"GSKH:TableItem\t5\tnew\tTableItemGroup\tg\t0\t2\ttrue\t0\t", "ok", "TableItemGroup"},
        {"GSKH:TableItem\t5\tnew\t'TableItemGroupNL'", "ok", "TableItemGroupNL"},
        {"GSKH:TableItem\t5\tnew\tTableItemCards\t5,5", "not", "none"},
        {"GSKH:TableItem\t5\tnew\tTableItemCards\t5,5\ttrue\tx", "not", "none"},
        {"GSKH:TableItem\t5\tnew\tTableItemGroupNL\tx", "not", "none"},
        {"GSKH:TableItem\t5\tnew\tTableItemHorzLine\t255", "not", "none"},
        {"GSKH:TableItem\t5\tnew\tTableItemGroup\tg\t0\t2\ttrue\t0", "not", "none"},
        {"GSKH:TableItem\t5\tnew\tTableItemText\tvpip", "not", "none"},
        {"GSKH:TableItem\t5\tnew\tTableItemServerText", "not", "none"},
        {"GSKH:TableItem\t5\tnew\ttableitemgroupnl", "not", "none"},
        {"GSKH:TableItem\t5\tnew\tTableItemMenu", "not", "none"},
        // A constructor that cannot build its item is an error like any other.
        {"GSKH:TableItem\t5\tnew\tTableItemText\tn\t1\t0\t0\t8,74\t1,1\t\t\t0\t0\t", "error: Trying to access an index outsize of array (2 when array is only 2)", "none"},
        {"GSKH:TableItem\t5\tnew\tTableItemText\tn\t1\t0\t0\t" + kFont + "\t1,1\t\t\t0\t0\t1,2", "error: Trying to access an index outsize of array (2 when array is only 2)", "none"},
    };
    for (const Case& c : cases) {
        SetUp();
        EXPECT_EQ(outcomeOf(c.line), c.outcome) << c.line;
        EXPECT_EQ(typeAt(5), c.type) << c.line;
        EXPECT_EQ(dispatcher_->tableItemCount(), 5000);
    }
}

TEST_F(DispatcherItems, NewGrowsTheTableAndReplacesEntries)
{
    // The size doubles until the id fits: 5000, 10000, 20000, 40000, 80000, 160000. At 80000 the
    // id 99999 would still lie outside.
    run("GSKH:TableItem\t99999\tnew\tTableItemGroupNL");
    EXPECT_EQ(dispatcher_->tableItemCount(), 160000);
    EXPECT_EQ(typeAt(99999), "TableItemGroupNL");

    run("GSKH:TableItem\t3\tnew\tTableItemPopup");
    const ItemRef popup = dispatcher_->tableItem(3);
    ASSERT_TRUE(popup);
    // A popup reports -1 although it sits at entry 3, so getId() does not tell where an item is in
    // the table.
    EXPECT_EQ(popup->getId(), -1);

    run("GSKH:TableItem\t3\tnew\tTableItemGroupNL");
    EXPECT_EQ(typeAt(3), "TableItemGroupNL");
    EXPECT_EQ(dispatcher_->tableItem(3)->getId(), 3);

    run("GSKH:TableItem\t3\tdelete\r\nGSKH:TableItem\t3\tdelete");
    EXPECT_EQ(typeAt(3), "none");

    // Three more doublings lead from 160000 to 1280000. The id after this one, 1000000, would fit
    // in that table and is refused all the same: the limit is on the id, not on the room.
    EXPECT_EQ(outcomeOf("GSKH:TableItem\t999999\tnew\tTableItemGroupNL"), "ok");
    EXPECT_EQ(dispatcher_->tableItemCount(), 1280000);
    EXPECT_EQ(outcomeOf("GSKH:TableItem\t1000000\tnew\tTableItemGroupNL"), "not");
    EXPECT_EQ(dispatcher_->tableItemCount(), 1280000);
}

TEST_F(DispatcherItems, ItemRowsReachTheItem)
{
    run("GSKH:Base\t100\r\n"
        "GSKH:TableItem\t12\tnew\tTableItemGroupNL\r\n"
        "GSKH:TableItem\t5\tnew\tTableItemGroupNL\r\n"
        "GSKH:TableItem\t7\tnew\tTableItemPopup");
    const ItemRef item = dispatcher_->tableItem(12);
    ASSERT_TRUE(item);

    run("GSKH:TableItem\t12\tsetPosition\t'30,40'");
    EXPECT_EQ(item->getPosition(), (Point{30, 40}));
    run("GSKH:TableItem\t12\tsetPosition\t30");
    EXPECT_EQ(item->getPosition(), (Point{30, 30}));
    run("GSKH:TableItem\t12\tsetSize\t40,12");
    EXPECT_EQ(item->getSize(), (Size{40, 12}));
    run("GSKH:TableItem\t12\tsetToolTip\tVPIP {CLR:255}23{/CLR}");
    EXPECT_EQ(item->getToolTip(0, 0, nullptr), TableItemServer::stripMarkup("VPIP {CLR:255}23{/CLR}"));

    // Ids in a list are relative to the base; 4 reads as -96 and is left out.
    run("GSKH:TableItem\t12\tsetPopupGroup\t105,107,4,106,100000");
    // With base 100 the list reads as 5, 7, -96, 6 and 99900. Entry 6 is empty and 99900 lies past
    // the 5000 entries; both are skipped without an error, so index 2 finds no popup.
    for (auto [index, expected] : {std::pair{0, 5}, {1, 7}, {2, -1}}) {
        run("GSKH:TableItem\t12\tsetPopupIndex\t" + std::to_string(index));
        const ItemRef popup = item->getPopup(0, 0);
        EXPECT_EQ(popup ? popup.raw() : nullptr, expected < 0 ? nullptr : dispatcher_->tableItem(expected).raw())
            << index;
    }

    // A single popup is named by its plain id.
    run("GSKH:TableItem\t12\tsetPopup\t5");
    EXPECT_EQ(item->getPopup(0, 0).raw(), dispatcher_->tableItem(5).raw());
    EXPECT_EQ(outcomeOf("GSKH:TableItem\t12\tsetPopup\t6000"),
              "error: Trying to access an index outsize of array (6000 when array is only 5000)");
    EXPECT_EQ(outcomeOf("GSKH:TableItem\t12\tcalculate"), "ok");
    EXPECT_EQ(outcomeOf("GSKH:TableItem\t12\tsetPosition\t1,2\t3"), "not");
    EXPECT_EQ(outcomeOf("GSKH:TableItem\t12\tcalculate\tnow"), "not");
}

TEST_F(DispatcherItems, KindCommandsNeedAnItemOfThatKind)
{
    run(textItemLine(1, "12") + "\r\n"
        "GSKH:TableItem\t2\tnew\tTableItemCards\t0,0\tfalse\r\n"
        "GSKH:TableItem\t3\tnew\tTableItemNoteEditor\r\n"
        "GSKH:TableItem\t4\tnew\tTableItemGroupNL");
    // The last three rows name an empty entry, a negative id and an id past the table. For these
    // commands that is a plain refusal, whereas setPopup with an id past the table is an error
    // that ends the batch.
    struct Case {
        std::string line, outcome;
    } cases[] = {
        {"GSKH:TableItemText\t1\tsetText\t33", "ok"},
        {"GSKH:TableItemText\t1\tsetFore\t65280", "ok"},
        {"GSKH:TableItemText\t1\tsetBack\t0", "ok"},
        {"GSKH:TableItemText\t1\tsetText", "not"},
        {"GSKH:TableItemText\t1\tsetText\ta\tb", "not"},
        {"GSKH:TableItemText\t1\tsetCards\tAh\t1", "not"},
        {"GSKH:TableItemCards\t2\tsetCards\tAh,Kd\t12.5", "ok"},
        {"GSKH:TableItemCards\t2\tsetCards\tAh,Kd", "not"},
        {"GSKH:TableItemNoteEditor\t3\tsetNotes\tplayer\taGVsbG8=", "ok"},
        {"GSKH:TableItemNoteEditor\t3\tsetNotes\tplayer", "not"},
        // Another kind at the id is refused, not reinterpreted.
        {"GSKH:TableItemText\t2\tsetText\t33", "not"},
        {"GSKH:TableItemText\t4\tsetFore\t1", "not"},
        {"GSKH:TableItemCards\t1\tsetCards\tAh\t1", "not"},
        {"GSKH:TableItemNoteEditor\t4\tsetNotes\ta\tb", "not"},
        {"GSKH:TableItemText\t9\tsetText\t33", "not"},
        {"GSKH:TableItemText\t-1\tsetText\t33", "not"},
        {"GSKH:TableItemText\t99999\tsetText\t33", "not"},
    };
    for (const Case& c : cases) {
        // Each row starts from a new dispatcher with the same four items, so one row's change
        // can't decide the next one's outcome. The items of the last round serve the checks after
        // the loop.
        freshDispatcher();
        run(textItemLine(1, "12") + "\r\n"
            "GSKH:TableItem\t2\tnew\tTableItemCards\t0,0\tfalse\r\n"
            "GSKH:TableItem\t3\tnew\tTableItemNoteEditor\r\n"
            "GSKH:TableItem\t4\tnew\tTableItemGroupNL");
        EXPECT_EQ(outcomeOf(c.line), c.outcome) << c.line;
    }

    run("GSKH:TableItemText\t1\tsetText\t33");
    const auto text = dispatcher_->tableItem(1).dynamicCast<TableItemServerText>();
    ASSERT_TRUE(text);
    EXPECT_NE(text->getText().find("33"), std::string::npos) << text->getText();
    run("GSKH:TableItemCards\t2\tsetCards\tAh,Kd,,Qs\t-3.5");
    const auto cards = dispatcher_->tableItem(2).dynamicCast<TableItemServerCards>();
    ASSERT_TRUE(cards);
    // The stored result carries an added 1e-10, far more than the rounding EXPECT_DOUBLE_EQ
    // forgives, so a plain -3.5 would not pass. The empty part in "Ah,Kd,,Qs" does not get the
    // line refused.
    EXPECT_DOUBLE_EQ(cards->getResult(), -3.5 + 1e-10);
}

// The pauses give the GUI thread room; on the GUI thread itself (performance
// options 1 and 3) they would only freeze every cover.
TEST_F(DispatcherItems, TextChangesPauseTheBatchOnlyOffTheGuiThread)
{
    run(textItemLine(1, "12"));
    const std::string batch =
        "GSKH:TableItemText\t1\tsetText\t1\r\nGSKH:TableItemText\t1\tsetText\t2\r\nGSKH:TableItemText\t1\tsetFore\t2";
    // A default-constructed id belongs to no thread, so the thread running the test does not count
    // as the GUI thread. The two setText lines then pause for 1 ms each, and setFore adds nothing.
    windows_.setGuiThread(std::thread::id());
    sleptMilliseconds() = 0;
    run(batch);
    EXPECT_EQ(sleptMilliseconds(), 2) << "on the command thread";
    windows_.setGuiThread(std::this_thread::get_id());
    sleptMilliseconds() = 0;
    run(batch);
    EXPECT_EQ(sleptMilliseconds(), 0) << "on the GUI thread";
    EXPECT_NE(dispatcher_->tableItem(1).dynamicCast<TableItemServerText>()->getText().find("2.0"), std::string::npos);
}

// A pause per line of a burst: the platform's plain nap, not the thread
// library's sleep (a wait on an event, under Wine a trip to its server).
TEST_F(DispatcherItems, TheTextPausesAreThePlatformsPlainNap)
{
    // Static, so the lambda can reach it without a capture. It outlives one run of the test, hence
    // the reset that follows.
    static std::atomic<int> napped{0};
    napped = 0;
    Platform napping = installedPlatform();
    napping.nap = [](int ms) { napped += ms; };
    installPlatform(napping);
    windows_.setGuiThread(std::thread::id());
    CommandDispatcher own(HudPorts{*frame_, *frame_, itemChanges_, covers_, windows_, pointer_, popupMenu_,
                                   testFontText(), windows_, nullptr});
    bool executed = false;
    bool stop = false;
    own.executeText(textItemLine(1, "12") +
                        "\r\nGSKH:TableItemText\t1\tsetText\t1\r\nGSKH:TableItemText\t1\tsetText\t2\r\n",
                    executed, stop);
    EXPECT_TRUE(executed);
    EXPECT_EQ(napped.load(), 2);
}

TEST_F(DispatcherItems, GroupsTakeTheirChildrenFromTheList)
{
    // With base 10 the list reads as 1, 2, 89 and 3. Entry 89 is empty and 3 is the group being
    // made; neither becomes a child, so two remain.
    run("GSKH:Base\t10\r\n" + textItemLine(1, "12") + "\r\n" + textItemLine(2, "7") +
        "\r\nGSKH:TableItem\t3\tnew\tTableItemGroup\tstats\t1\t2\ttrue\t0\t11,12,99,13");
    const auto group = dispatcher_->tableItem(3).dynamicCast<TableItemServerGroup>();
    ASSERT_TRUE(group);
    ASSERT_EQ(group->getChildren().count(), 2);
    EXPECT_EQ(group->getChildren().at(0).raw(), dispatcher_->tableItem(1).raw());
    EXPECT_EQ(group->getChildren().at(1).raw(), dispatcher_->tableItem(2).raw());
    EXPECT_TRUE(group->getFlag());
    EXPECT_EQ(group->getLayoutMode(), 1);
    EXPECT_EQ(group->getSpacing(), 2);

    // The table's entry goes, the group keeps its child.
    run("GSKH:TableItem\t1\tdelete");
    EXPECT_FALSE(dispatcher_->tableItem(1));
    EXPECT_EQ(group->getChildren().at(0)->getTypeName(), "TableItemText");
}

// A group whose children nest 64 levels is the deepest made; the next is
// refused with a line of its own, and the batch goes on.
TEST_F(DispatcherItems, GroupsNestedTooDeepAreRefused)
{
    std::string batch = textItemLine(1, "12");
    // Group 2 holds the text and each later group holds the one before it, so group n nests n - 1
    // levels: 65 reaches 64 and is kept, 66 would reach 65.
    for (int id = 2; id <= 66; ++id)
        batch += "\r\nGSKH:TableItem\t" + std::to_string(id) + "\tnew\tTableItemGroup\tg\t1\t0\ttrue\t0\t" +
                 std::to_string(id - 1);
    // Placed after the refused group: a base of 7 afterwards shows that the refusal did not end
    // the batch, as an error would.
    batch += "\r\nGSKH:Base\t7";
    const Lines lines = run(batch);
    EXPECT_TRUE(dispatcher_->tableItem(65));
    EXPECT_FALSE(dispatcher_->tableItem(66));
    EXPECT_EQ(dispatcher_->itemBase(), 7);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "[TableItemServerGroup (Error)] Group 66 refused: its items are nested deeper than 64"),
              lines.end());
}
