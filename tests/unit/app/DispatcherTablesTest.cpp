#include <string>
#include <thread>
#include <vector>

#include "app/DispatcherFixture.h"
#include "overlay/CoverClock.h"
#include "overlay/CoverSchedule.h"
#include "overlay/TableHud.h"

using Lines = std::vector<std::string>;

class DispatcherTables : public DispatcherFixture {
protected:
    // The window is added after the fixture's own set-up, and each further SetUp() in a loop adds
    // another one and moves window_ on to it.
    void SetUp() override
    {
        DispatcherFixture::SetUp();
        window_ = windows_.addTable({100, 100}, {640, 480});
    }

    // The rectangle needs four parts; the tests pass a shorter one to provoke an index error.
    // window_ must be set before this is called, as its value goes into the line.
    std::string newTableLine(int id, const std::string& rectangle = "640,0,640,480")
    {
        return "GSKH:WindowUpdater\t" + std::to_string(id) + "\tnew\t" + std::to_string(window_) +
               "\tStars\tsixmax\t" + rectangle + "\t0";
    }

    // Works on a snapshot of the HUD's items and keeps its order, so the expected lists depend on
    // order too.
    std::vector<int> itemIds(int table)
    {
        std::vector<int> ids;
        for (const ItemRef& item : dispatcher_->tableObject(table)->hud().itemsSnapshot())
            ids.push_back(item->getId());
        return ids;
    }

    WindowHandle window_ = 0;
};

TEST_F(DispatcherTables, NewCreatesStoresAndPauses)
{
    windows_.setGuiThread(std::thread::id()); // the command thread's pause
    EXPECT_EQ(outcomeOf(newTableLine(3)), "ok");
    const TableRef table = dispatcher_->tableObject(3);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->getId(), 3);
    EXPECT_EQ(table->getTableWindow(), window_);
    EXPECT_EQ(table->getLayout(), "sixmax");
    // The whole pause comes from "new": the warm-up lines sent by outcomeOf() add nothing to it.
    EXPECT_EQ(sleptMilliseconds(), 10);
    // Tables start with 50 entries and double as needed, so id 120 below takes the count through
    // 100 to 200.
    EXPECT_EQ(dispatcher_->tableObjectCount(), 50);

    // "new" on a set entry replaces the table; on the GUI thread it does not pause.
    windows_.setGuiThread(std::this_thread::get_id());
    sleptMilliseconds() = 0;
    run(newTableLine(3));
    // The reference in "table" keeps the first object alive, so the second cannot be given the
    // same address and the pointers are sure to differ.
    EXPECT_NE(dispatcher_->tableObject(3).raw(), table.raw());
    EXPECT_EQ(sleptMilliseconds(), 0);

    run(newTableLine(120));
    EXPECT_EQ(dispatcher_->tableObjectCount(), 200);
    EXPECT_TRUE(dispatcher_->tableObject(120));

    // "new" takes exactly five arguments, so four or six are refused. A rectangle of three parts
    // passes that count and fails later, when the fourth part is read. Whichever way the line
    // fails, no table may be left at entry 5.
    struct Case {
        std::string line, outcome;
    } cases[] = {
        {newTableLine(-1), "error: Trying to access a negative index"},
        {newTableLine(5, "1,2,3"), "error: Trying to access an index outsize of array (3 when array is only 3)"},
        {newTableLine(kIdLimit), "not"},
        {"GSKH:WindowUpdater\t5\tnew\t1\tStars\tsixmax\t0,0,1,1", "not"},
        {"GSKH:WindowUpdater\t5\tnew\t1\tStars\tsixmax\t0,0,1,1\t0\textra", "not"},
    };
    for (const Case& c : cases) {
        SetUp();
        EXPECT_EQ(outcomeOf(c.line), c.outcome) << c.line;
        EXPECT_FALSE(dispatcher_->tableObject(5));
    }
}

TEST_F(DispatcherTables, RowsReachTheTableWithTheirExactArgumentCounts)
{
    run(newTableLine(3) + "\r\nGSKH:TableItem\t12\tnew\tTableItemGroupNL\r\nGSKH:TableItem\t13\tnew\tTableItemGroupNL");
    frame_->onTimer();
    // The cases share one table and build on each other: item 13 is added before it is removed,
    // and the final checks read what the whole list leaves behind. Each is a batch of its own, so
    // an error in one does not drop the next.
    struct Case {
        std::string rest, outcome;
    } cases[] = {
        {"addTableItem\t12\t80", "ok"},
        {"addTableItem\t13\t0", "ok"},
        {"addTableItem\t12", "not"},
        {"showTableItem\t12", "ok"},
        {"hideTableItem\t12", "ok"},
        {"hideTableItem\t7\t8", "not"},
        {"setLayout\t'fullring'", "ok"},
        {"setLayout", "not"},
        {"refresh", "ok"},
        {"refresh\tnow", "not"},
        {"setMenuItemPos\t5,6", "ok"},
        {"hand\ta\tb\tc\td", "ok"},
        {"hand\ta\tb\tc", "not"},
        {"removeTableItem\t13", "ok"},
        {"unknownMethod", "not"},
        {"hideTableItem\t6000", "error: Trying to access an index outsize of array (6000 when array is only 5000)"},
        {"showTableItem\t-1", "error: Trying to access a negative index"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outcomeOf("GSKH:WindowUpdater\t3\t" + c.rest), c.outcome) << c.rest;

    // Item 13 was removed again and hiding does not take an item off the table, so 12 stays. The
    // item with id -1 was added by none of these lines, and it also outlives removeAllTableItems
    // below.
    EXPECT_EQ(itemIds(3), (std::vector<int>{-1, 12}));
    EXPECT_EQ(dispatcher_->tableItem(12)->getTransparency(), 80);
    EXPECT_EQ(dispatcher_->tableObject(3)->getLayout(), "fullring");

    freshDispatcher();
    run(newTableLine(3) + "\r\nGSKH:TableItem\t12\tnew\tTableItemGroupNL\r\nGSKH:WindowUpdater\t3\taddTableItem\t12\t0");
    EXPECT_EQ(outcomeOf("GSKH:WindowUpdater\t3\tremoveAllTableItems"), "ok");
    EXPECT_EQ(itemIds(3), (std::vector<int>{-1}));
    EXPECT_EQ(outcomeOf("GSKH:WindowUpdater\t3\tstop"), "ok");
}

TEST_F(DispatcherTables, RowsNeedASetTableAndDeleteDropsIt)
{
    run(newTableLine(3));
    const TableRef held = dispatcher_->tableObject(3);
    // Deleting is lenient where other commands are not: an empty entry such as 4 answers "ok",
    // extra arguments are ignored, and an id beyond the 50 entries fails without a log line. The
    // last case depends on the one before it, which empties entry 3.
    struct Case {
        std::string line, outcome;
    } cases[] = {
        {"GSKH:WindowUpdater\t4\trefresh", "not"},
        {"GSKH:WindowUpdater\t60\trefresh", "not"},
        {"GSKH:WindowUpdater\t-3\trefresh", "not"},
        {"GSKH:WindowUpdater\t4\tdelete", "ok"},
        {"GSKH:WindowUpdater\t60\tdelete", "silent"},
        {"GSKH:WindowUpdater\t3\tdelete\tx", "ok"},
        {"GSKH:WindowUpdater\t3\trefresh", "not"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outcomeOf(c.line), c.outcome) << c.line;
    EXPECT_FALSE(dispatcher_->tableObject(3));

    // An error in the middle of a batch drops the lines after it.
    run(newTableLine(3) + "\r\nGSKH:WindowUpdater\t3\thideTableItem\t6000\r\nGSKH:Base\t5");
    // The table made ahead of the failing line stays, while the Base line after it never ran.
    EXPECT_EQ(dispatcher_->itemBase(), 0);
    EXPECT_TRUE(dispatcher_->tableObject(3));
}

TEST_F(DispatcherTables, EveryLineThatChangesACoverIsDrawnAtTheNextRefreshAndNothingElseIs)
{
    const std::string refresh = "GSKH:WindowUpdater\t3\trefresh";
    const std::string text = "\tTableItemText\tvpip\t23\t16777215\t16711680\t8,74,Tahoma,90,90,false\t";
    run(newTableLine(3));
    frame_->onTimer(); // the cover
    // On the cover: a text (12), cards (14), a notes icon (15), a group (16)
    // holding a text (17), a line (18), and a text to remove last (19). Item 20
    // is on no cover.
    const std::vector<std::string> setup = {
        "GSKH:TableItem\t12\tnew" + text + "10,20\t\t\t0\t0\t",
        "GSKH:TableItem\t14\tnew\tTableItemCards\t10,60\ttrue",
        "GSKH:TableItem\t15\tnew\tTableItemNoteEditor",
        "GSKH:TableItem\t17\tnew" + text + "0,0\t\t\t0\t0\t",
        "GSKH:TableItem\t16\tnew\tTableItemGroup\tg\t0\t2\ttrue\t0\t17",
        "GSKH:TableItem\t18\tnew\tTableItemHorzLine\t255\t0",
        "GSKH:TableItem\t19\tnew" + text + "200,20\t\t\t0\t0\t",
        "GSKH:TableItem\t20\tnew" + text + "300,20\t\t\t0\t0\t",
        "GSKH:TableItem\t22\tnew\tTableItemText\tback\tMMMM\t16777215\t255\t9,74,Arial,90,92,false\t450,60\t\t\t-1\t0\t",
    };
    for (const std::string& line : setup)
        run(line);
    for (int id : {12, 14, 15, 16, 18, 19, 22}) {
        run("GSKH:WindowUpdater\t3\taddTableItem\t" + std::to_string(id) + "\t0");
        run("GSKH:WindowUpdater\t3\tshowTableItem\t" + std::to_string(id));
    }
    TableHud& hud = dispatcher_->tableObject(3)->hud();
    hud.update();
    ASSERT_TRUE(hud.getCoverWindow());
    hud.update();

    // Each line runs in one batch with the refresh after it, and the picture
    // comes from the step that refresh asked the covers' clock for: a frame,
    // well before the cover's next safety tick. A line that fails ends its
    // batch, so its refresh comes in the next. Every line that changes a cover
    // makes that refresh compare the cover's items with what it shows; only
    // those that change what an item draws paint. In this fixture the cards and
    // the menu icon have no images, so changes to them leave every pixel as it was.
    enum Shows { Nothing, Compares, Paints, NewPixels };
    struct Row {
        std::string line;
        Shows shows;
        bool endsItsBatch = false;
    };
    const Row rows[] = {
        {"GSKH:TableItemText\t12\tsetText\t1234", NewPixels}, // wider: the test font draws every digit alike
        {"GSKH:TableItemText\t12\tsetFore\t255", NewPixels},
        {"GSKH:TableItemText\t12\tsetBack\t65280", NewPixels},
        {"GSKH:TableItemText\t22\tsetBack\t16711680", NewPixels}, // alone, on a text that is no number
        {"GSKH:TableItem\t12\tsetPosition\t20,30", NewPixels},
        {"GSKH:TableItem\t12\tsetSize\t60,20", NewPixels},
        {"GSKH:TableItem\t12\tsetToolTip\tVPIP", Compares},
        {"GSKH:TableItem\t12\tsetPopup\t18", Compares},
        {"GSKH:TableItem\t12\tsetPopupGroup\t18,17", Compares},
        {"GSKH:TableItem\t12\tsetPopupIndex\t1", Compares},
        {"GSKH:TableItem\t12\tcalculate", Compares}, // every repaint calculates anyway
        {"GSKH:TableItemCards\t14\tsetCards\tAs,Kd\t12.5", Compares},
        {"GSKH:TableItemNoteEditor\t15\tsetNotes\tnotes\t1", Paints},
        {"GSKH:TableItemText\t17\tsetBack\t255", Compares}, // inside a group that lays out nothing here
        {"GSKH:TableItem\t18\tsetPosition\t0,100", NewPixels},
        {"GSKH:WindowUpdater\t3\thideTableItem\t14", Compares},
        {"GSKH:WindowUpdater\t3\tshowTableItem\t14", Compares},
        {"GSKH:WindowUpdater\t3\tsetMenuItemPos\t300,2", Compares},
        {"GSKH:WindowUpdater\t3\tremoveTableItem\t19", NewPixels},
        {"GSKH:WindowUpdater\t3\taddTableItem\t19\t50", NewPixels},
        {"GSKH:WindowUpdater\t3\thideTableItem\t6000", Compares, true}, // failed part-way
        {"GSKH:CoverOverlap\t0", Compares},
        {"GSKH:Base\t0", Compares},
        {"GSKH:TableItemText\t20\tsetBack\t255", Nothing}, // on no cover
        {"GSKH:TableItem\t21\tnew" + text + "0,0\t\t\t0\t0\t", Nothing},
    };
    const WindowHandle cover = hud.getCoverWindow();
    // Runs the batch, then what the clock has due a frame later; the cover's
    // safety tick is kept out of reach, so only a requested frame can draw.
    const auto runAndStep = [&](const std::string& batch) {
        if (windows_.tickCount() % 1000 > 900) {
            windows_.advanceTicks(1000 - windows_.tickCount() % 1000);
            covers_.run();
        }
        windows_.advanceTicks(CoverClock::frameMs);
        run(batch);
        covers_.run();
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        const Image before = windows_.presented(cover);
        int paints = windows_.paintCount();
        uint64_t checks = hud.repaintChecks();
        if (row.endsItsBatch) {
            run(row.line);
            runAndStep(refresh);
        } else {
            runAndStep(row.line + "\r\n" + refresh);
        }
        EXPECT_EQ(hud.repaintChecks() - checks, row.shows == Nothing ? 0u : 1u) << "the line, then a refresh";
        EXPECT_EQ(windows_.paintCount() - paints, row.shows >= Paints ? 1 : 0) << "the line, then a refresh";
        if (row.shows == NewPixels)
            EXPECT_NE(windows_.presented(cover).pixels, before.pixels) << "the screen shows the change";
        paints = windows_.paintCount();
        checks = hud.repaintChecks();
        runAndStep(refresh);
        EXPECT_EQ(windows_.paintCount(), paints) << "a bare refresh after it";
        EXPECT_EQ(hud.repaintChecks(), checks) << "a bare refresh after it";
    }
    // The black-box runs' statistic: its background pixel, inside the cover's margin, is blue now.
    EXPECT_EQ(windows_.presented(cover).at(50 + 451, 50 + 61), 0xFF0101FFu);

    // The HUD's own changes (a drag, a drop) always compare.
    const uint64_t checks = hud.repaintChecks();
    hud.refresh();
    hud.update();
    EXPECT_EQ(hud.repaintChecks(), checks + 1);
}
