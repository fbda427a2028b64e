#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "core/Format.h"
#include "items/TableItemServerText.h"
#include "overlay/CoverSchedule.h"
#include "overlay/OverlayFixture.h"
#include "overlay/TableHud.h"
#include "overlay/WindowMenu.h"
#include "overlay/WindowToolTip.h"
#include "overlay/WindowUpdaterServer.h"
#include "platform/DrawingDpi.h"
#include "resources/FontManager.h"

// Every cover draws its text for the DPI of its own table, as the system
// reports it per window; the fake answers a DPI per window.
namespace {

constexpr uint32_t kInk = 0xFFFFFFFFu; // white text, opaque

class TableDpiTest : public OverlayTest {
protected:
    void SetUp() override
    {
        OverlayTest::SetUp();
        FontManager::instance().resetForTesting();
    }
    void TearDown() override
    {
        FontManager::instance().resetForTesting();
        OverlayTest::TearDown();
    }

    // A running HUD over a 640x480 table laid out for its own size, with one
    // 10-point statistic at layout (100, 40).
    TableRef hudWithStatistic(int id, WindowHandle table, ItemRef& statistic)
    {
        TableRef hud(new WindowUpdaterServer(ports(), id, table, "Stars", "layout", {640, 0, 640, 480}, 0));
        tick();
        statistic = ItemRef(new TableItemServerText(id * 10, "VPIP", "EE", Colour{0xFFFFFF}, Colour{0},
                                                    "10,74,Tahoma,90,90,false", 100, 40, "", "", -1, 0, {}));
        statistic->setVisible(true);
        hud->addTableItem(statistic, 0);
        return hud;
    }

    // The rows of the presented picture that hold text ink.
    int inkRows(const TableRef& hud)
    {
        const Image image = fake.presented(hud->getCoverWindow());
        int rows = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if (image.at(x, y) == kInk) {
                    ++rows;
                    break;
                }
        return rows;
    }

    std::vector<std::string> dpiLines(const TableRef& hud)
    {
        return logLines(formatText("[0x%08x] Table 0x%08x is shown at", hud->hud().identity(),
                                   static_cast<unsigned>(hud->getTableWindow())));
    }
};

} // namespace

TEST_F(TableDpiTest, EachCoverDrawsItsTextForItsOwnTablesDpi)
{
    // 10 points are 10 * dpi / 72 pixels high, rounded; the test font inks all but a glyph's first and last rows.
    struct Case {
        int dpi;
        int glyphHeight;
    };
    const Case cases[] = {{96, 13}, {120, 17}, {144, 20}, {192, 27}};
    std::vector<TableRef> huds;
    std::vector<ItemRef> statistics;
    int id = 1;
    for (const Case& c : cases) {
        const WindowHandle table = fake.addTable({10 * id, 20 * id}, {640, 480});
        fake.setWindowDpi(table, c.dpi);
        ItemRef statistic;
        huds.push_back(hudWithStatistic(id++, table, statistic));
        statistics.push_back(statistic);
    }
    for (int step = 0; step < 3; ++step)
        for (const TableRef& hud : huds)
            hud->update();

    for (size_t i = 0; i < huds.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(huds[i]->hud().getDpi(), c.dpi);
        EXPECT_EQ(statistics[i]->getSize().height, c.glyphHeight + 2) << c.dpi << " DPI: the item's own size";
        EXPECT_EQ(inkRows(huds[i]), c.glyphHeight - 2) << c.dpi << " DPI: the drawn text";
        EXPECT_EQ(dpiLines(huds[i]).size(), 1u) << c.dpi << " DPI: logged once per table";
    }
    // The position still scales with the table alone: every statistic sits at
    // the same client point (cover 100 + 50, 40 + 50) whatever its DPI.
    for (const TableRef& hud : huds)
        EXPECT_EQ(fake.presented(hud->getCoverWindow()).at(150, 90), 0xFF010101u);
}

// A text is measured once per change, for the DPI its table shows it at, also
// when the change comes from the command thread (which draws for no table);
// the repaints after it reuse that extent. '<' and '=' are outside the font
// cache's sample, so each measuring call leaves one "[2]" line.
TEST_F(TableDpiTest, ATextChangeIsMeasuredOnceForItsTablesDpiAndItsRepaintsReuseTheExtent)
{
    int id = 1;
    for (const int dpi : {96, 144}) {
        SCOPED_TRACE(dpi);
        const WindowHandle table = fake.addTable({100, 100}, {640, 480});
        fake.setWindowDpi(table, dpi);
        ItemRef statistic;
        TableRef hud = hudWithStatistic(id++, table, statistic);
        hud->update();
        auto text = statistic.dynamicCast<TableItemServerText>();
        const auto measurements = [&] { return logLines("Needed to create MemoryDC [2] for text: a<b=c").size(); };
        const size_t before = measurements();

        std::thread command([&] { text->setText("a<b=c"); });
        command.join();
        EXPECT_EQ(measurements() - before, 1u) << "the change";
        // The change's repaint, then two that draw the text again for a new colour.
        for (int repaint = 0; repaint < 3; ++repaint) {
            if (repaint > 0)
                text->setFore(Colour{static_cast<uint32_t>(0x10 * repaint)});
            const int paints = fake.paintCount();
            hud->hud().refresh();
            hud->update();
            ASSERT_EQ(fake.paintCount(), paints + 1);
        }
        EXPECT_EQ(measurements() - before, 1u) << "the repaints after it";

        Size expected;
        {
            const DrawingDpi::Scope scope(dpi);
            expected = FontManager::instance().measureText(text->getFont(), "a<b=c");
        }
        EXPECT_EQ(text->getTextExtent(), (Size{expected.width + 2, expected.height + 2}));
    }
}

TEST_F(TableDpiTest, ATableMovedToAMonitorOfAnotherScaleIsRedrawnAtItsDpiInTheNextStep)
{
    const WindowHandle table = fake.addTable({100, 100}, {640, 480});
    ItemRef statistic;
    TableRef hud = hudWithStatistic(1, table, statistic);
    hud->update();
    ASSERT_EQ(inkRows(hud), 11);
    const int presents = fake.presentCount();

    // Dragged onto a monitor at 200 %: the system reports the new DPI once it got there.
    fake.setWindowDpi(table, 192);
    fake.moveWindowTo(table, {1400, 100});
    hud->update();
    EXPECT_EQ(fake.presentCount(), presents + 1) << "repainted in the same step";
    EXPECT_EQ(inkRows(hud), 25);
    EXPECT_EQ(statistic->getSize().height, 29);

    // Moving on over that monitor asks again but repaints nothing more.
    fake.moveWindowTo(table, {1500, 120});
    hud->update();
    EXPECT_EQ(fake.presentCount(), presents + 1);
    EXPECT_EQ(dpiLines(hud).size(), 2u) << "logged when first known and when it changed";
    EXPECT_NE(dpiLines(hud).back().find("at 192 DPI"), std::string::npos);

    // Minimised, the table is parked off every monitor: whatever the system
    // answers for that spot is not taken.
    fake.setWindowDpi(table, 120);
    fake.setIconic(table, true);
    hud->update();
    EXPECT_EQ(hud->hud().getDpi(), 192);
    EXPECT_EQ(dpiLines(hud).size(), 2u);
}

TEST_F(TableDpiTest, ADisplayChangeMakesEveryCoverReadItsTableAgainAtOnce)
{
    const WindowHandle first = fake.addTable({100, 100}, {640, 480});
    const WindowHandle second = fake.addTable({800, 100}, {640, 480});
    ItemRef a;
    ItemRef b;
    TableRef one = hudWithStatistic(1, first, a);
    TableRef two = hudWithStatistic(2, second, b);
    one->update();
    two->update();

    covers.run(); // the first steps, due at once

    // The player changes the monitors' scale: no table moves, and the covers'
    // clock has nothing due for a second.
    fake.setWindowDpi(first, 144);
    fake.setWindowDpi(second, 144);
    fake.advanceTicks(20);
    covers.run();
    EXPECT_EQ(one->hud().getDpi(), 96) << "a resting table is not asked again";

    fake.deliver(two->getCoverWindow(), {WindowEvent::Kind::DisplayChanged, {}, 0});
    fake.advanceTicks(20); // one frame
    covers.run();
    EXPECT_EQ(one->hud().getDpi(), 144) << "the cover that was not told reads its table too";
    EXPECT_EQ(two->hud().getDpi(), 144);
    EXPECT_EQ(inkRows(one), 18);
    EXPECT_EQ(inkRows(two), 18);
}

TEST_F(TableDpiTest, TooltipsAndMenusAreMadeForTheDpiOfTheWindowTheyOpenFrom)
{
    const WindowHandle plain = fake.addTable({0, 0}, {640, 480});
    const WindowHandle scaled = fake.addTable({700, 0}, {640, 480});
    fake.setWindowDpi(scaled, 192);

    auto tooltipOver = [&](WindowHandle table) {
        if (const auto open = WindowToolTip::current())
            open->close(); // a tooltip of the same text would stay open
        WindowToolTipCreator(ports().windowPorts(), table, {100, 100}, {0, 0, 10, 10}, "VPIP 23").execute();
        const auto tip = WindowToolTip::current();
        return tip ? tip->size() : Size{};
    };
    const Size small = tooltipOver(plain);
    const Size large = tooltipOver(scaled);
    // The test font's 8-point glyph is 11 px high at 96 DPI and 21 px at 192.
    EXPECT_EQ(large.height - small.height, 21 - 11);
    EXPECT_GT(large.width, small.width);

    auto menuOver = [&](WindowHandle owner) {
        WindowMenuCreator(ports().windowPorts(), owner, {100, 100}, {{"Treat as 6 Max", 1, {}}}, [](int) {}).execute();
        const auto menu = WindowMenu::current();
        return menu ? menu->size() : Size{};
    };
    const Size menuSmall = menuOver(plain);
    const Size menuLarge = menuOver(scaled);
    EXPECT_GT(menuLarge.height, menuSmall.height);
    EXPECT_GT(menuLarge.width, menuSmall.width);
}
