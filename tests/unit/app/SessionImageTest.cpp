// The client library's image of a session: a rebuilt sequence replayed into a
// fresh dispatcher gives the same tables, items and settings as the original.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "SessionImage.h"
#include "app/DispatcherFixture.h"
#include "items/TableItemServerText.h"
#include "overlay/TableHud.h"

namespace {

using Lines = std::vector<std::string>;

// Replays command lines into the fixture's dispatcher and turns the result into text that two runs
// can be compared by. The line builder is public because the lambdas of the case table call it
// from outside the class.
class SessionImageTest : public DispatcherFixture {
public:
    // Builds the line that creates a table's HUD over the test window. Passing another client for
    // an id already in use gives the replacing line that one of the cases needs.
    std::string table(int id, const std::string& client = "Stars")
    {
        return "GSKH:WindowUpdater\t" + std::to_string(id) + "\tnew\t" + std::to_string(window_) + "\t" + client +
               "\tsixmax\t640,0,640,480\t0";
    }

protected:
    // The handle is kept when the test runs TearDown() and SetUp() again on the same object. Lines
    // built for the first replay, and those rebuilt from them, carry this handle as text, so it
    // must not change between the two.
    void SetUp() override
    {
        DispatcherFixture::SetUp();
        if (!window_)
            window_ = windows_.addTable({100, 100}, {640, 480});
    }

    // Each line its own batch, with the GUI tick after it that makes covers.
    void replay(const Lines& lines)
    {
        for (const std::string& line : lines) {
            run(line);
            frame_->onTimer();
        }
    }

    // Puts into one line what must survive a rebuild: type, name, place, size, visibility,
    // transparency, tooltip, text and links. A property left out here could be lost by the image
    // without any test noticing.
    static std::string describe(const ItemRef& item)
    {
        std::string text = item->getTypeName() + " " + item->getName() + " at " +
                           std::to_string(item->getPosition().x) + "," + std::to_string(item->getPosition().y) +
                           " size " + std::to_string(item->getSize().width) + "x" +
                           std::to_string(item->getSize().height) + (item->isVisible() ? " shown" : " hidden") +
                           " t" + std::to_string(item->getTransparency()) + " tip '" +
                           item->getToolTip(0, 0, nullptr) + "'";
        // Only text items have this text; for other types the cast gives null and the part is left
        // out.
        if (auto* textItem = dynamic_cast<TableItemServerText*>(item.get()))
            text += " text '" + textItem->getText() + "'";
        text += " shows [";
        // Links are printed by id, not by address, because the two replays create different
        // objects. Empty links are skipped.
        for (const ItemRef& linked : item->linkedItems())
            if (linked)
                text += std::to_string(linked->getId()) + " ";
        return text + "]";
    }

    // The state a player would see: settings, every item of the item table,
    // every table with the items its cover shows (in order).
    Lines state()
    {
        // The item base is part of the state because it affects later commands even when no item
        // shows it.
        Lines lines = {"best " + std::to_string(Settings::bestPerformance()),
                       "overlap " + std::to_string(Settings::coverOverlap()),
                       "adjust " + std::to_string(Settings::adjustWindowPos()),
                       "base " + std::to_string(dispatcher_->itemBase())};
        // Empty slots give no line, but each line carries its id, so an item that ends up under
        // another id still makes the states differ.
        for (int id = 0; id < dispatcher_->tableItemCount(); ++id)
            if (const ItemRef item = dispatcher_->tableItem(id))
                lines.push_back("item " + std::to_string(id) + ": " + describe(item));
        for (int id = 0; id < dispatcher_->tableObjectCount(); ++id) {
            const TableRef hud = dispatcher_->tableObject(id);
            if (!hud)
                continue;
            lines.push_back("table " + std::to_string(id) + " layout " + hud->getLayout());
            // The snapshot's order is kept unsorted, so the same items in another order on a table
            // count as a difference.
            for (const ItemRef& item : hud->hud().itemsSnapshot())
                lines.push_back("  on it " + std::to_string(item->getId()) + ": " + describe(item));
        }
        return lines;
    }

    // Zero means that no window has been added yet; SetUp() tests for it.
    WindowHandle window_ = 0;
};

std::string item(int id, const std::string& rest) { return "GSKH:TableItem\t" + std::to_string(id) + "\t" + rest; }
std::string text(int id, const std::string& rest) { return "GSKH:TableItemText\t" + std::to_string(id) + "\t" + rest; }
std::string onTable(int id, const std::string& rest)
{
    return "GSKH:WindowUpdater\t" + std::to_string(id) + "\t" + rest;
}
// Builds a complete "new" line for a text item. Only id, value and x vary, and the name is "s"
// plus the id, so statistic(10, "1", 20) creates s10 showing 1 at 20,20.
std::string statistic(int id, const std::string& value, int x)
{
    return item(id, "new\tTableItemText\ts" + std::to_string(id) + "\t" + value +
                        "\t16777215\t255\t8,74,Tahoma,90,90,false\t" + std::to_string(x) + ",20\t\t\t0\t0\t");
}

// The image keeps its own copy of the command and item kind rules, and this test ties the copy to
// the dispatcher's. A command added or changed on one side only fails here. Sets are used, so the
// order of the two lists is free, and FieldCount puts the image's least and most fields into the
// dispatcher's text form.
TEST_F(SessionImageTest, TheRulesAreTheDispatchersCommands)
{
    std::set<std::string> dispatcher;
    for (const CommandSignature& s : CommandDispatcher::commandSignatures())
        dispatcher.insert(std::string(s.target) + " " + std::string(s.verb) + " " + s.fields.text());
    std::set<std::string> image;
    for (const SessionImage::CommandRule& r : SessionImage::commandRules())
        image.insert(std::string(r.target) + " " + std::string(r.verb) + " " +
                     FieldCount{r.leastFields, r.mostFields}.text());
    EXPECT_EQ(image, dispatcher);

    std::set<std::string> kinds, imageKinds;
    for (const ItemKindSignature& k : CommandDispatcher::itemKindSignatures())
        kinds.insert(std::string(k.type) + " " + std::to_string(k.fields));
    for (const SessionImage::ItemKindRule& k : SessionImage::itemKindRules())
        imageKinds.insert(std::string(k.type) + " " + std::to_string(k.fields));
    EXPECT_EQ(imageKinds, kinds);
}

TEST_F(SessionImageTest, RebuiltSequencesGiveTheSameStateAsTheOriginals)
{
    struct Case {
        const char* name;
        std::function<Lines(SessionImageTest&)> lines;
        // Upper limit for the rebuilt sequence. It catches an image that gives the right state but
        // merely stores all it was told.
        size_t mostRebuiltLines;
    };
    const std::vector<Case> cases = {
        {"creation and setters, the latest value counting",
         [](SessionImageTest& t) {
             Lines lines = {t.table(1), statistic(10, "1", 20), statistic(11, "2", 80),
                            onTable(1, "addTableItem\t10\t0"), onTable(1, "addTableItem\t11\t40"),
                            onTable(1, "showTableItem\t10"), onTable(1, "showTableItem\t11"),
                            onTable(1, "setLayout\tfullring"), onTable(1, "setMenuItemPos\t30,4")};
             // Two hundred rounds overwrite the same few values. The case records 9 + 800 + 4 =
             // 813 lines and may rebuild to no more than 20, so superseded values have to be
             // dropped.
             for (int hand = 0; hand < 200; ++hand)
                 lines.insert(lines.end(), {text(10, "setText\t" + std::to_string(hand)), text(11, "setFore\t255"),
                                            item(11, "setPosition\t" + std::to_string(hand) + ",9"),
                                            onTable(1, "refresh")});
             lines.insert(lines.end(), {item(10, "setToolTip\tHands 200"), onTable(1, "hideTableItem\t11"),
                                        item(11, "setSize\t40,12"), item(11, "calculate")});
             return lines;
         },
         20},
        {"deletes leave nothing behind, but an item a table still shows stays",
         [](SessionImageTest& t) {
             // Covers different ends for an item: 10 is taken off its table before its delete, 11
             // is deleted while table 1 still has it, and 12 stays on table 1 after table 2, which
             // also had it, is deleted.
             return Lines{t.table(1), t.table(2), statistic(10, "1", 20), statistic(11, "2", 80),
                          statistic(12, "3", 140), onTable(1, "addTableItem\t10\t0"),
                          onTable(1, "addTableItem\t11\t0"), onTable(1, "addTableItem\t12\t0"),
                          onTable(1, "removeTableItem\t10"), item(10, "delete"), item(11, "delete"),
                          onTable(2, "addTableItem\t12\t0"), onTable(2, "delete"), t.table(3),
                          onTable(3, "removeAllTableItems")};
         },
         12},
        {"groups and popups that name other items, under a base",
         [](SessionImageTest& t) {
             // The base goes from 100 to 0 and ends at 7, so ids are written under more than one
             // base. The final 7 is followed by no other command and shows only in the base line
             // of state().
             return Lines{t.table(1), "GSKH:Base\t100", statistic(10, "1", 0), statistic(11, "2", 0),
                          item(12, "new\tTableItemGroup\tgrid\t2\t2\tfalse\t0\t110,111"),
                          item(13, "new\tTableItemPopup"), item(14, "new\tTableItemPopup"),
                          item(13, "setPopup\t10"), item(14, "setPopup\t11"), "GSKH:Base\t0",
                          item(12, "setPopupGroup\t13,14"), item(12, "setPopupIndex\t1"),
                          onTable(1, "addTableItem\t12\t0"), onTable(1, "showTableItem\t12"), item(11, "delete"),
                          "GSKH:Base\t7"};
         },
         30},
        {"process settings",
         [](SessionImageTest& t) {
             // CoverOverlap and AdjustWindowPos are each given twice with different values, so the
             // rebuilt settings must carry the later one.
             return Lines{"GSKH:BestPerformance\t1", "GSKH:CoverOverlap\t30", "GSKH:AdjustWindowPos\ttrue",
                          "GSKH:AdjustWindowPos\tfalse", "GSKH:CoverOverlap\t20", "GSKH:Close\t", t.table(1)};
         },
         8},
        {"process targets alone, as the typed calls write them",
         [](SessionImageTest& t) { return Lines{"GSKH:BestPerformance", "GSKH:Close", t.table(1)}; }, 4},
        {"a replaced HUD keeps only what came after it",
         [](SessionImageTest& t) {
             // Table 1 is created a second time with another client. Item 10 and the layout were
             // put on the first HUD, so the rebuilt sequence must not put them on the second.
             Lines lines = {t.table(1), statistic(10, "1", 20), onTable(1, "addTableItem\t10\t0"),
                            onTable(1, "setLayout\tsixmax"), t.table(1, "Other"), statistic(11, "2", 20),
                            onTable(1, "addTableItem\t11\t0")};
             for (int hand = 0; hand < 8; ++hand)
                 lines.push_back(onTable(1, "hand\th" + std::to_string(hand) + "\tAh Kd 2c\tFT\tAnn:1"));
             return lines;
         },
         16},
        {"lines the HUD refuses change nothing",
         [](SessionImageTest& t) {
             // Lines with missing fields, unknown ids or an unknown type stand among good ones.
             // The bare setText comes after "setText 5": an image that let it replace the earlier
             // value would lose the 5.
             return Lines{t.table(1), statistic(10, "1", 20), text(10, "setText\t5"), text(10, "setText"),
                          item(10, "setPosition"), "GSKH:TableItemCards\t10\tsetCards\tAh,Kd\t5",
                          item(99, "setPosition\t4,4"), onTable(7, "addTableItem\t10\t0"),
                          onTable(1, "addTableItem\t55\t0"), item(2000000, "new\tTableItemPopup"),
                          item(20, "new\tTableItemUnknown"), onTable(1, "addTableItem\t10\t0")};
         },
         8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already called SetUp() once, so each case first takes that state down.
        // Leaving the last SetUp() open pairs it with the framework's own TearDown().
        TearDown();
        SetUp();
        const Lines original = c.lines(*this);
        SessionImage image;
        // The image sees only the raw lines and gets no word of what the dispatcher accepted, so
        // it has to tell refused lines by its own rules.
        for (const std::string& line : original)
            image.record(line);
        replay(original);
        // The expected state must be taken before the next TearDown(), which ends the dispatcher
        // it is read from.
        const Lines expected = state();

        TearDown();
        SetUp();
        Lines rebuilt;
        // The batches are flattened because replay() runs each line by itself; how lines are
        // grouped is checked in the next test.
        for (const auto& batch : image.rebuild())
            rebuilt.insert(rebuilt.end(), batch.begin(), batch.end());
        replay(rebuilt);
        EXPECT_EQ(state(), expected);
        EXPECT_LE(rebuilt.size(), c.mostRebuiltLines) << "bounded by the live state";
    }
}

TEST_F(SessionImageTest, TheThreadSwitchGoesInABatchOfItsOwn)
{
    SessionImage image;
    image.record("GSKH:PerformanceOption\t1");
    image.record(table(1));
    const auto batches = image.rebuild();
    // An assertion, not an expectation, because the lines below index both batches.
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0], Lines{"GSKH:PerformanceOption\t1"});
    EXPECT_EQ(batches[1].front(), table(1));
}

} // namespace
