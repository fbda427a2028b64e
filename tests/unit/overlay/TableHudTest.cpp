#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <chrono>
#include <functional>
#include <thread>

#include "core/Format.h"
#include "core/Settings.h"
#include "overlay/CoverClock.h"
#include "overlay/CoverSchedule.h"
#include "overlay/LayeredUpdateUsers.h"
#include "overlay/OverlayLock.h"
#include "overlay/OverlayState.h"
#include "overlay/TableHud.h"
#include "overlay/WindowUpdaterServer.h"
#include "overlay/OverlayFixture.h"

namespace {

const Colour kRed = Colour::fromRgb(255, 0, 0);

class TableHudTest : public OverlayTest {
protected:
    // A 640x480 table at (200, 150) whose items are laid out for 640x480.
    TableRef newHud(int id = 7, Rect rectangle = {640, 0, 640, 480}, const std::string& clientName = "Stars")
    {
        if (!table)
            table = fake.addTable({200, 150}, {640, 480}, "Table One");
        return TableRef(new WindowUpdaterServer(ports(), id, table, clientName, "layout", rectangle, 0));
    }

    // A HUD whose cover exists and has had its first update step.
    TableRef runningHud(Rect rectangle = {640, 0, 640, 480})
    {
        TableRef hud = newHud(7, rectangle);
        tick();
        hud->update();
        return hud;
    }

    std::vector<std::string> callsSince(size_t from)
    {
        auto all = fake.calls();
        return {all.begin() + static_cast<long>(std::min(from, all.size())), all.end()};
    }

    WindowHandle table = 0;
};

TEST_F(TableHudTest, CoverIsCreatedOnTheGuiTickAndSizedByTheFirstStep)
{
    TableRef hud = newHud();
    EXPECT_EQ(hud->getCoverWindow(), 0u);
    EXPECT_EQ(frame->queuedExecutorCount(), 1u);
    EXPECT_TRUE(fake.layeredLoaded());

    tick();
    const WindowHandle cover = hud->getCoverWindow();
    ASSERT_NE(cover, 0u);
    // One margin at creation; the first step gives the final size.
    EXPECT_EQ(fake.calls(), (std::vector<std::string>{"loadLayered", "registerClasses", "create 150,100 690x530",
                                                       "pos keepz show", "link"}));
    // The one clock of all covers runs its steps, the first one at once.
    EXPECT_EQ(covers.clock().periodOf(hud->hud().key()), 1000u);
    EXPECT_EQ(fake.armedMs(), 0);
    EXPECT_EQ(fake.window(cover).owner, table);
    EXPECT_EQ(fake.window(cover).link, hud->hud().key());
    EXPECT_EQ(logLines("Cover object created for table 'Table One'. (50)").size(), 1u);
    EXPECT_EQ(logLines("[WindowCoverCreator] Creating cover object for 0x").size(), 1u);

    // Item 0 is the menu icon, centred on the client width, at y 1.
    Array<ItemRef> items = hud->hud().itemsSnapshot();
    ASSERT_EQ(items.count(), 1);
    EXPECT_EQ(items.at(0)->getId(), -1);
    EXPECT_EQ(items.at(0)->getPosition().y, 1);

    fake.clearCalls();
    hud->update();
    EXPECT_EQ(hud->hud().getCoverSize(), (Size{740, 580}));
    const auto calls = fake.calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "pos size 740x580 keepz");
    EXPECT_EQ(calls[1], "present 150,100 740x580");
    EXPECT_EQ(fake.window(cover).origin, (Point{150, 100}));
}

TEST_F(TableHudTest, ItemsAreDrawnAtScaledPositionsWithTheirOpacity)
{
    // Laid out for 400x300 on an 800x600 table: positions double, sizes do not.
    table = fake.addTable({100, 100}, {800, 600});
    TableRef hud = newHud(7, {400, 0, 400, 300});
    tick();
    hud->addTableItem(solidItem(1, {6, 4}, kRed, {10, 20}), 0);
    hud->addTableItem(solidItem(2, {6, 4}, Colour::fromRgb(0, 0, 0), {100, 20}), 50);
    hud->addTableItem(solidItem(3, {6, 4}, kRed, {150, 20}, false), 0); // hidden
    hud->update();

    const Image image = fake.presented(hud->getCoverWindow());
    ASSERT_EQ(image.width, 900);
    ASSERT_EQ(image.height, 700);
    // Item 1 at cover (20 + 50, 40 + 50), 6x4, opaque red.
    EXPECT_EQ(image.at(70, 90), 0xFFFF0101u);
    EXPECT_EQ(image.at(75, 93), 0xFFFF0101u);
    EXPECT_EQ(image.at(76, 93), 0u);
    EXPECT_EQ(image.at(69, 90), 0u);
    EXPECT_EQ(image.at(70, 94), 0u);
    // Item 2: black at transparency 50 is (1,1,1) * 127 / 255 = 0 with alpha 127.
    EXPECT_EQ(image.at(250, 90), 0x7F000000u);
    // The hidden item leaves the table showing.
    EXPECT_EQ(image.at(350, 90), 0u);
    // Everything else is fully transparent.
    size_t opaque = 0;
    for (uint32_t p : image.pixels)
        opaque += alphaOf(p) != 0;
    EXPECT_EQ(opaque, 2u * 24u);
}

TEST_F(TableHudTest, ItemsOverTheCoverEdgeAreClipped)
{
    TableRef hud = runningHud();
    // Layout (-60, -60) is cover (-10, -10): only its bottom-right 10x10 shows.
    hud->addTableItem(solidItem(1, {20, 20}, kRed, {-60, -60}), 0);
    // Past the bottom-right of the 740x580 cover.
    hud->addTableItem(solidItem(2, {20, 20}, kRed, {680, 520}), 0);
    hud->update();
    const Image image = fake.presented(hud->getCoverWindow());
    EXPECT_EQ(image.at(0, 0), 0xFFFF0101u);
    EXPECT_EQ(image.at(9, 9), 0xFFFF0101u);
    EXPECT_EQ(image.at(10, 10), 0u);
    EXPECT_EQ(image.at(739, 579), 0xFFFF0101u);
    EXPECT_EQ(image.at(729, 569), 0u);
}

TEST_F(TableHudTest, CoverFollowsTheTable)
{
    // Without the window-position setting a resize also raises the cover, but
    // only to directly above its table, where it already is.
    Settings::setAdjustWindowPos(false);
    TableRef hud = runningHud();
    const WindowHandle cover = hud->getCoverWindow();
    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> expected;
    };
    const Step steps[] = {
        {"nothing changed: no window calls", [] {}, {}},
        {"moved: the picture moves with the window, unpainted", [&] { fake.moveWindowTo(table, {300, 260}); },
         {"move 250,210"}},
        {"resized", [&] { fake.resizeWindow(table, {800, 600}); }, {"pos size 900x700 keepz", "present 250,210 900x700"}},
        // The system moves a minimised window's client area off the screen and
        // empties it; the hidden cover goes with it, and comes back on restore.
        {"minimised hides", [&] { fake.setIconic(table, true); }, {"move -32050,-32050", "pos size 100x100 keepz", "pos keepz hide"}},
        {"still minimised", [] {}, {}},
        {"restored shows and repaints", [&] { fake.setIconic(table, false); },
         {"move 250,210", "pos size 900x700 keepz", "pos keepz show", "present 250,210 900x700"}},
    };
    for (const Step& step : steps) {
        fake.clearCalls();
        step.change();
        hud->update();
        EXPECT_EQ(fake.calls(), step.expected) << step.what;
    }
    EXPECT_FALSE(hud->hud().isIconic());
    EXPECT_TRUE(fake.window(cover).visible);

    // With it the resize leaves the Z-order alone.
    Settings::setAdjustWindowPos(true);
    fake.clearCalls();
    fake.resizeWindow(table, {640, 480});
    hud->update();
    EXPECT_EQ(fake.calls().at(0), "pos size 740x580 keepz");
}

TEST_F(TableHudTest, ClosedTableShutsTheCoverDownWithinOneStep)
{
    TableRef hud = runningHud();
    const WindowHandle cover = hud->getCoverWindow();
    fake.closeWindow(table);
    fake.clearCalls();
    hud->update();
    EXPECT_EQ(fake.calls(), (std::vector<std::string>{"unlink", "destroy"}));
    EXPECT_FALSE(covers.clock().contains(hud->hud().key())) << "no more steps for a cover that is gone";
    EXPECT_EQ(logLines("Table closed, shutting down.").size(), 1u);
    EXPECT_EQ(hud->getCoverWindow(), 0u);
    EXPECT_FALSE(fake.window(cover).exists);
    EXPECT_EQ(hud->hud().itemsSnapshot().count(), 0);
    // A late timer message for the cover finds nothing to do.
    fake.deliver(cover, {WindowEvent::Kind::Timer, {}, OverlayPlatform::kCoverTimerId});
    fake.clearCalls();
    hud->update();
    EXPECT_TRUE(fake.calls().empty());
}

TEST_F(TableHudTest, ChangedItemsCauseOneRepaintThatAnswersEveryFlag)
{
    TableRef hud = runningHud();
    ItemRef first = solidItem(1, {4, 4}, kRed, {10, 10});
    ItemRef second = solidItem(2, {4, 4}, kRed, {20, 10});
    hud->addTableItem(first, 0);
    hud->addTableItem(second, 0);
    hud->update();
    const uint64_t paints = hud->hud().repaintChecks();

    hud->update();
    EXPECT_EQ(hud->hud().repaintChecks(), paints) << "an idle step repaints nothing";
    auto* firstItem = static_cast<SolidItem*>(first.raw());
    auto* secondItem = static_cast<SolidItem*>(second.raw());
    // No item anywhere marked itself changed since that step found them all clean.
    const int takes = firstItem->takes;
    hud->update();
    EXPECT_EQ(firstItem->takes, takes) << "an idle step asks no item";

    firstItem->touch();
    secondItem->touch();
    hud->update();
    EXPECT_EQ(hud->hud().repaintChecks(), paints + 1);
    EXPECT_EQ(logLines("[WindowUpdaterServer] Item needs refreshing...").size(), 1u);
    hud->update(); // the repaint drew both: the second item's flag was answered with the first
    EXPECT_EQ(hud->hud().repaintChecks(), paints + 1);
    secondItem->touch();
    hud->update();
    EXPECT_EQ(hud->hud().repaintChecks(), paints + 2);

    // A change of an item another HUD shows makes every HUD look again.
    SolidItem elsewhere(9, {4, 4}, kRed, itemChanges);
    elsewhere.touch();
    const int before = secondItem->takes;
    hud->update();
    EXPECT_GT(secondItem->takes, before);
    EXPECT_EQ(hud->hud().repaintChecks(), paints + 2);

    clientChangesAndRefreshes(hud);
    hud->update();
    EXPECT_EQ(hud->hud().repaintChecks(), paints + 3);
}

TEST_F(TableHudTest, OnlyWhatChangedReachesTheWindowAndTheWindowMatchesAFullRepaint)
{
    TableRef hud = runningHud();
    auto* first = new SolidItem(1, {6, 6}, kRed, itemChanges);
    ItemRef firstRef(first);
    firstRef->setPosition(5, 5); // cover (55, 55)
    firstRef->setVisible(true);
    hud->addTableItem(firstRef, 0);
    hud->addTableItem(solidItem(2, {30, 20}, Colour::fromRgb(0, 0, 255), {400, 300}), 50);
    hud->update();
    const WindowHandle cover = hud->getCoverWindow();
    const int presents = fake.presentCount();

    struct Step {
        const char* what;
        std::function<void()> change;
        bool presented;
        Rect dirty; // in cover coordinates: the bounding box of the changed rectangles
    };
    const Step steps[] = {
        {"refresh with nothing new: no layered update", [&] { hud->refresh(); }, false, {}},
        {"one item recoloured: its rectangle only", [&] { first->recolour(Colour::fromRgb(0, 255, 0)); }, true,
         {55, 55, 6, 6}},
        {"moved far: the old and the new place", [&] {
             firstRef->setPosition(600, 5);
             clientChangesAndRefreshes(hud);
         }, true, {55, 55, 601, 6}},
        {"hidden: its rectangle", [&] { hud->hideTableItem(firstRef); }, true, {650, 55, 6, 6}},
        {"touched without a change: no layered update", [&] { first->touch(); }, false, {}},
    };
    for (const Step& step : steps) {
        const int before = fake.presentCount();
        step.change();
        hud->update();
        EXPECT_EQ(fake.presentCount(), before + (step.presented ? 1 : 0)) << step.what;
        if (step.presented) {
            EXPECT_EQ(fake.presentedDirty(cover), step.dirty) << step.what;
        }
    }
    EXPECT_GT(fake.presentCount(), presents);

    // What the window shows after the partial updates is what a full repaint gives.
    const Image partial = fake.presented(cover);
    fake.resizeWindow(table, {641, 480});
    hud->update();
    fake.resizeWindow(table, {640, 480});
    hud->update();
    const Image full = fake.presented(cover);
    ASSERT_EQ(full.pixels.size(), partial.pixels.size());
    EXPECT_TRUE(full.pixels == partial.pixels);
}

TEST_F(TableHudTest, RefusedSurfacesAreRetriedEachStepAndLoggedOncePerRun)
{
    struct Case {
        const char* call;
        const char* line;
    };
    const Case cases[] = {
        {"GetDC", "[WindowUpdateServer (Error)] Unable to GetDC (GetLastError: 5)"},
        {"CreateCompatibleDC", "[WindowUpdateServer (Error)] Unable to CreateCompatibleDC (GetLastError: 5)"},
        {"CreateDIBSection", "[WindowUpdateServer (Error)] Unable to CreateDIBSection (GetLastError: 5)"},
    };
    TableRef hud = runningHud();
    Size client{640, 480};
    for (const Case& c : cases) {
        // A larger table needs a larger bitmap, and its cover a full update.
        client.width += 20;
        fake.resizeWindow(table, client);
        fake.failCall(c.call, 5);
        clientChangesAndRefreshes(hud);
        const int presents = fake.presentCount();
        for (int step = 0; step < 3; ++step)
            hud->update();
        EXPECT_EQ(logLines(c.line).size(), 1u) << c.call << ": once for the whole run of failures";
        EXPECT_TRUE(hud->hud().needsRedraw()) << c.call << ": the repaint is still owed";
        EXPECT_EQ(fake.presentCount(), presents) << c.call;
        fake.clearFailures();
        hud->update();
        EXPECT_EQ(fake.presentCount(), presents + 1) << c.call << ": the next step after the refusal presents";
        EXPECT_FALSE(hud->hud().needsRedraw()) << c.call;
    }
}

TEST_F(TableHudTest, AFailedPresentationClearsTheRequestUntilTheClientRefreshes)
{
    TableRef hud = runningHud();
    fake.resizeWindow(table, {660, 480});
    fake.failCall("UpdateLayeredWindow", 5);
    clientChangesAndRefreshes(hud);
    hud->update();
    EXPECT_EQ(logLines("[WindowUpdateServer (Error)] Unable to UpdateLayeredWindow (GetLastError: 5)").size(), 1u);
    EXPECT_FALSE(hud->hud().needsRedraw());
    fake.clearFailures();
    // Nothing is retried until something asks for a repaint again.
    const int presents = fake.presentCount();
    const int made = fake.surfacesMade();
    hud->update();
    EXPECT_EQ(fake.presentCount(), presents);
    clientChangesAndRefreshes(hud);
    hud->update();
    EXPECT_EQ(fake.presentCount(), presents + 1) << "after a failed update the whole picture goes again";
    EXPECT_EQ(fake.surfacesMade(), made + 1) << "the bitmap of a failed update is made anew";
}

TEST_F(TableHudTest, OneBitmapGrownToTheLargestCoverServesEveryRepaint)
{
    TableRef hud = runningHud();
    const int made = fake.surfacesMade();
    struct Case {
        Size client;
        int newBitmaps;
        Size capacity;
    };
    const Case cases[] = {
        {{500, 400}, 0, {740, 580}}, // smaller: the kept one serves
        {{800, 500}, 1, {900, 600}}, // wider: grown, keeping the height it had
        {{700, 700}, 1, {900, 800}},
        {{640, 480}, 0, {900, 800}},
    };
    int expected = made;
    for (const Case& c : cases) {
        fake.resizeWindow(table, c.client);
        hud->update();
        expected += c.newBitmaps;
        EXPECT_EQ(fake.surfacesMade(), expected) << c.client.width << "x" << c.client.height;
        EXPECT_EQ(fake.surfaceCapacity(), c.capacity);
        // Whatever the bitmap held before, the cover's part starts transparent.
        const Image image = fake.presented(hud->getCoverWindow());
        EXPECT_EQ(image.width, c.client.width + 100);
        EXPECT_EQ(std::count_if(image.pixels.begin(), image.pixels.end(), [](uint32_t p) { return alphaOf(p) != 0; }),
                  std::count_if(image.pixels.begin(), image.pixels.end(), [](uint32_t p) { return p != 0; }));
    }
}

// An item whose drawing throws is left out and logged once while it keeps
// failing; the other items still repaint and a stop request is carried out in
// the same step.
TEST_F(TableHudTest, AFailingItemIsLoggedOnceAndTheRestOfTheCoverKeepsRepainting)
{
    TableRef hud = runningHud();
    ItemRef item = solidItem(1, {4, 4}, kRed, {10, 10});
    auto* solid = static_cast<SolidItem*>(item.raw());
    hud->addTableItem(item, 0);
    hud->addTableItem(solidItem(2, {4, 4}, kRed, {100, 10}), 0);

    struct Case {
        const char* name;
        std::function<void()> arm;
        std::string line;
    };
    const Case cases[] = {
        {"draw", [&] { solid->throwInDraw = true; }, "Exception caught: draw failed (current: 107) 0x"},
        {"calculate", [&] { solid->throwInCalculate = true; }, "Exception caught: calculate failed (current: 106) 0x"},
        {"no text", [&] { solid->throwInDraw = true, solid->throwText = ""; },
         "Exception caught: Unknown (current: 107) 0x"},
    };
    int added = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arm();
        // A failure comes with a change, as real ones do: an unchanged item is not drawn again.
        solid->recolour(Colour::fromRgb(254, 0, 0));
        for (int repaint = 0; repaint < 3; ++repaint) {
            clientChangesAndRefreshes(hud);
            hud->update();
        }
        EXPECT_EQ(logLines("[::check (Error)] " + c.line).size(), 1u) << "logged once while it fails";
        EXPECT_FALSE(hud->hud().needsRedraw());
        // Changes elsewhere on the cover still show while the item fails.
        const int x = 20 * added;
        hud->addTableItem(solidItem(added++, {4, 4}, kRed, {x, 10}), 0);
        hud->update();
        const Image image = fake.presented(hud->getCoverWindow());
        EXPECT_EQ(image.at(60, 60), 0u) << "the failing item is left out";
        EXPECT_EQ(image.at(150, 60), 0xFFFF0101u) << "the other item is drawn";
        EXPECT_EQ(image.at(x + 50, 60), 0xFFFF0101u) << "a new item shows";

        // Once it draws again it shows; a later failure is logged anew.
        solid->throwInDraw = solid->throwInCalculate = false;
        solid->recolour(kRed);
        clientChangesAndRefreshes(hud);
        hud->update();
        EXPECT_EQ(fake.presented(hud->getCoverWindow()).at(60, 60), 0xFFFF0101u);
    }
    EXPECT_EQ(logLines("[::check (Error)]").size(), 3u);

    // A stop request is carried out by the step whose repaint left an item out.
    solid->throwInDraw = true;
    solid->recolour(Colour::fromRgb(254, 0, 0));
    const WindowHandle cover = hud->getCoverWindow();
    clientChangesAndRefreshes(hud);
    hud->stop();
    hud->update();
    EXPECT_EQ(hud->getCoverWindow(), 0u);
    EXPECT_FALSE(fake.window(cover).exists);
}

// A HUD whose start timed out on the overlay lock was not counted as a user of
// the layered-window entry point, so its end must not release it: the entry
// point stays loaded for the HUD that still draws.
TEST_F(TableHudTest, OnlyCountedHudsReleaseTheLayeredEntryPoint)
{
    TableRef first = newHud(1);
    EXPECT_EQ(layeredUpdateUsers(), 1);
    std::atomic<bool> held{false}, release{false};
    std::thread holder([&] {
        std::lock_guard lock(overlayLock());
        held = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (!held)
        std::this_thread::yield();
    TableRef second = newHud(2); // its count times out
    release = true;
    holder.join();
    EXPECT_EQ(layeredUpdateUsers(), 1);
    second = TableRef();
    EXPECT_EQ(layeredUpdateUsers(), 1);
    EXPECT_TRUE(fake.layeredLoaded());
    first = TableRef();
    EXPECT_EQ(layeredUpdateUsers(), 0);
    EXPECT_FALSE(fake.layeredLoaded());
}

// An item that holds the update step until it is let go.
class BlockingItem : public TableItemServer {
public:
    BlockingItem() : TableItemServer(9, "Blocking")
    {
        setSize(4, 4);
        setVisible(true);
    }
    void calculate() override {}
    void draw(Canvas&, int, int, int, int, int) override
    {
        entered = true;
        while (!released)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::atomic<bool> entered{false};
    std::atomic<bool> released{false};
};

// When no step can shut the cover down while the HUD is destroyed (another
// thread's step holds on), the cover is closed anyway rather than left on the
// table with nobody to update or remove it.
TEST_F(TableHudTest, DestroyClosesTheCoverEvenWhenNoStepCanShutItDown)
{
    TableRef hud = runningHud();
    auto* blocking = new BlockingItem;
    hud->addTableItem(ItemRef(blocking), 0);
    clientChangesAndRefreshes(hud);
    const WindowHandle cover = hud->getCoverWindow();
    // The other step holds the HUD itself, as the cover's timer does through the registry.
    std::thread step([running = hud->hud().shared_from_this()] { running->update(); });
    while (!blocking->entered)
        std::this_thread::yield();

    hud = TableRef(); // the owner goes while the other step holds on
    EXPECT_FALSE(fake.window(cover).exists);
    EXPECT_EQ(logLines("The cover was not shut down after three steps; it is closed.").size(), 1u);
    blocking->released = true;
    step.join();
}

// The client's cover overlap is held to 0-500 before it sizes any cover, and
// what was held is logged.
TEST_F(TableHudTest, CoverOverlapIsHeldToWhatAScreenCanUse)
{
    struct Case {
        int overlap;
        int margin;
        bool logged;
    } cases[] = {{20, 20, false}, {500, 500, false}, {501, 500, true}, {5000, 500, true},
                 {1 << 30, 500, true}, {INT_MAX, 500, true}, {-40, 0, true}, {INT_MIN, 0, true}};
    int id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.overlap);
        Settings::setCoverOverlap(c.overlap);
        TableRef hud = newHud(id++);
        tick();
        hud->update();
        EXPECT_EQ(hud->hud().getCoverSize(), (Size{640 + 2 * c.margin, 480 + 2 * c.margin}));
        EXPECT_EQ(logLines(formatText("Cover overlap %d held at %d", c.overlap, c.margin)).size(), c.logged ? 1u : 0u);
    }
}

} // namespace
