#include <gtest/gtest.h>

#include "items/TableItemServerMenu.h"
#include "overlay/OverlayFixture.h"
#include "overlay/OverlayLock.h"
#include "overlay/TableHud.h"
#include "overlay/WindowMenu.h"
#include "overlay/WindowUpdaterServer.h"
#include "platform/PixelFormat.h"
#include "platform/Platform.h"
#include "platform/native/FakePopupMenu.h"

namespace {

constexpr int kTreatAs6And2 = 0x18;

// The menu icon of a table at (200, 150), the pop-up menu or the menu window
// behind it, and the lines the client receives.
class TableMenuTest : public OverlayTest {
protected:
    void SetUp() override
    {
        OverlayTest::SetUp();
        table = fake.addTable({200, 150}, {640, 480}, "Table One");
        pointer.movePointer({400, 170});
    }

    void TearDown() override
    {
        closeCurrentMenu();
        OverlayTest::TearDown();
    }

    TableRef runningHud(const std::string& clientName, int id = 7)
    {
        TableRef hud(new WindowUpdaterServer(ports(), id, table, clientName, "layout", {640, 0, 640, 480}, kTreatAs6And2));
        tick();
        hud->update();
        return hud;
    }

    static SharedPtr<TableItemServerMenu> iconOf(const TableRef& hud)
    {
        return hud->hud().itemsSnapshot().at(0).dynamicCast<TableItemServerMenu>();
    }

    static void addHands(const TableRef& hud, int first, int last)
    {
        for (int hand = first; hand <= last; ++hand)
            hud->hand(std::to_string(hand), "", "", "");
    }

    static std::shared_ptr<WindowMenu> currentMenu()
    {
        std::lock_guard lock(overlayLock());
        return WindowMenu::current();
    }

    static void closeCurrentMenu()
    {
        if (auto menu = currentMenu())
            menu->close();
    }

    // The point in the open menu window's client area at the centre of the entry with this label.
    static Point entryPoint(const std::string& label)
    {
        const MenuWindowLayout& layout = currentMenu()->layout();
        for (size_t i = 0; i < layout.entries().size(); ++i) {
            if (layout.entries()[i].label == label) {
                const Rect r = layout.entryRect(i);
                return {r.x + r.width / 2, r.y + r.height / 2};
            }
        }
        ADD_FAILURE() << "no entry " << label;
        return {};
    }

    void clickMenuEntry(const std::string& label)
    {
        const WindowHandle window = currentMenu()->window();
        const Point at = entryPoint(label);
        fake.deliver(window, {WindowEvent::Kind::LeftDown, at, 0});
        fake.deliver(window, {WindowEvent::Kind::LeftUp, at, 0});
    }

    // The last line queued for the client (a tick hands the queue over).
    std::string lastSent()
    {
        const std::vector<std::string> queued = outbox.lines();
        return queued.empty() ? std::string() : queued.back();
    }

    WindowHandle table = 0;
};

} // namespace

TEST_F(TableMenuTest, PopUpMenuChoiceSendsItsCommandForTheTable)
{
    TableRef hud = runningHud("Stars");
    auto icon = iconOf(hud);
    struct Case {
        int choice;
        const char* line; // nullptr: nothing is sent
    };
    const Case cases[] = {
        {6752, "7\tWindowUpdater\tconfig"},
        {6760, "7\tWindowUpdater\ttreatAs\t2"},
        {6761, "7\tWindowUpdater\ttreatAs\t0"},
        {0, nullptr}, // dismissed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        const size_t before = outbox.lines().size();
        popupMenu.choice = c.choice;
        EXPECT_TRUE(icon->onClick(3, 3, 0));
        const std::vector<std::string> all = outbox.lines();
        const std::vector<std::string> sent(all.begin() + static_cast<long>(before), all.end());
        EXPECT_EQ(sent, c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{});
    }
    ASSERT_EQ(popupMenu.shown.size(), 4u);
    EXPECT_EQ(popupMenu.shown[0].at, (Point{400, 170})); // at the pointer
    EXPECT_EQ(popupMenu.shown[0].entries.size(), icon->popupMenuEntries().size());
    EXPECT_EQ(frame->queuedExecutorCount(), 0u); // no menu window on this table
}

TEST_F(TableMenuTest, PopUpMenuMarksTheHandItShowedWhileNewHandsArrive)
{
    TableRef hud = runningHud("Stars");
    addHands(hud, 1, 5);
    // A sixth hand arrives while the menu is open: the icon drops hand 1, the menu does not.
    popupMenu.whileOpen = [&] { addHands(hud, 6, 6); };
    popupMenu.choice = 6762; // the oldest entry of the list the menu was built from
    iconOf(hud)->onClick(0, 0, 0);
    EXPECT_EQ(outbox.lines(), std::vector<std::string>{"7\tWindowUpdater\tmarkHand\t1"});
    EXPECT_EQ(popupMenu.shown.back().entries.back().submenu.back().label, "#1 [no flop] ");
}

TEST_F(TableMenuTest, ChoiceForATableClosedWhileTheMenuWasOpenIsDropped)
{
    TableRef hud = runningHud("Stars");
    auto icon = iconOf(hud);
    // The menu is up on its own thread: the click returns before the choice comes.
    popupMenu.holdAnswers = true;
    popupMenu.choice = 6752;
    EXPECT_TRUE(icon->onClick(0, 0, 0));
    ASSERT_EQ(popupMenu.held.size(), 1u);
    hud = TableRef();
    popupMenu.answerHeld();
    EXPECT_TRUE(outbox.lines().empty());
    EXPECT_EQ(logLines("[TableItemServerMenu] Menu choice 6752 for table 7 dropped: the table is gone").size(), 1u);
}

TEST_F(TableMenuTest, PolledTableOpensTheMenuWindowAtThePointer)
{
    TableRef hud = runningHud("OnGame Poker");
    addHands(hud, 41, 42);
    const WindowHandle cover = hud->getCoverWindow();
    EXPECT_TRUE(iconOf(hud)->onClick(0, 0, 0));
    EXPECT_EQ(logLines("[TableItemServerMenu] Launching menu").size(), 1u);
    EXPECT_TRUE(popupMenu.shown.empty());
    EXPECT_EQ(currentMenu(), nullptr); // it opens on the GUI thread's next tick

    tick();
    const std::shared_ptr<WindowMenu> menu = currentMenu();
    ASSERT_NE(menu, nullptr);
    const FakeOverlayPlatform::Window window = fake.window(menu->window());
    EXPECT_EQ(window.kind, OverlayWindowKind::Menu);
    EXPECT_EQ(window.owner, cover);
    EXPECT_TRUE(window.visible);
    const Size size = menu->layout().windowSize();
    EXPECT_EQ(menu->bounds(), (Rect{400, 170, size.width, size.height}));
    std::vector<std::string> labels;
    for (const PopupMenuEntry& entry : menu->layout().entries())
        labels.push_back(entry.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"Configure Statistics", "Save Layout", "Reset", "-",
                                                 "Show Last Hand", "-", "Treat as 6 Max", "Treat as 2 Max", "-",
                                                 "Treat as Normal", "-", "Mark for Review: #42 [no flop] ",
                                                 "Mark for Review: #41 [no flop] "}));
    EXPECT_EQ(logLines("[WindowMenu] Creating new Menu").size(), 1u);
    EXPECT_EQ(logLines("[WindowMenu] Menu created").size(), 1u);

    // A release on a separator or outside every entry chooses nothing.
    fake.deliver(menu->window(), {WindowEvent::Kind::LeftUp, {2, 2}, 0});
    EXPECT_EQ(currentMenu(), menu);
    clickMenuEntry("Treat as 2 Max");
    EXPECT_EQ(outbox.lines(), std::vector<std::string>{"7\tWindowUpdater\ttreatAs\t2"});
    EXPECT_EQ(currentMenu(), nullptr);
    EXPECT_FALSE(fake.window(menu->window()).exists);
}

TEST_F(TableMenuTest, MenuWindowMarksTheHandItShowedWhileNewHandsArrive)
{
    TableRef hud = runningHud("OnGame Poker");
    addHands(hud, 1, 5);
    iconOf(hud)->onClick(0, 0, 0);
    tick();
    addHands(hud, 6, 6);
    clickMenuEntry("Mark for Review: #1 [no flop] ");
    EXPECT_EQ(outbox.lines(), std::vector<std::string>{"7\tWindowUpdater\tmarkHand\t1"});
}

TEST_F(TableMenuTest, MenuWindowClosesOnAPressOutsideItOnASwitchElsewhereOnTheNextMenuAndWithItsCover)
{
    TableRef hud = runningHud("OnGame Poker");
    auto icon = iconOf(hud);
    const WindowHandle cover = hud->getCoverWindow();
    fake.setForegroundWindow(table);
    icon->onClick(0, 0, 0);
    tick();
    const std::shared_ptr<WindowMenu> first = currentMenu();
    ASSERT_NE(first, nullptr);
    const Rect bounds = first->bounds();
    // A press inside it keeps it; one anywhere else (here the table) closes it.
    pointer.pressLeftAt({bounds.x + 2, bounds.y + 2});
    EXPECT_EQ(currentMenu(), first);
    pointer.pressLeftAt({bounds.x - 1, bounds.y + 2});
    EXPECT_EQ(currentMenu(), nullptr);
    EXPECT_FALSE(fake.window(first->window()).exists);
    EXPECT_TRUE(pointer.watchedForOutsideClicks().empty());

    // Without a press: the foreground moving to another window closes it at
    // the next tick; the foreground staying with the table, or on the menu or
    // its cover, does not.
    struct Case {
        const char* name;
        WindowHandle foreground;
        bool closes;
    };
    const WindowHandle other = fake.addTable({900, 150}, {300, 200}, "Another program");
    const Case cases[] = {{"the table", table, false}, {"the cover", cover, false}, {"the menu", 0, false},
                          {"another program", other, true}, {"none (a switch under way)", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.setForegroundWindow(table);
        icon->onClick(0, 0, 0);
        tick();
        const std::shared_ptr<WindowMenu> menu = currentMenu();
        ASSERT_NE(menu, nullptr);
        fake.setForegroundWindow(std::string(c.name) == "the menu" ? menu->window() : c.foreground);
        tick();
        EXPECT_EQ(currentMenu() == nullptr, c.closes);
        EXPECT_EQ(fake.window(menu->window()).exists, !c.closes);
        closeCurrentMenu();
    }
    EXPECT_EQ(logLines("[WindowMenu] The player turned to another window: the menu closes").size(), 2u);
    fake.setForegroundWindow(0);

    icon->onClick(0, 0, 0);
    tick();
    const std::shared_ptr<WindowMenu> second = currentMenu();
    icon->onClick(0, 0, 0);
    tick();
    const std::shared_ptr<WindowMenu> third = currentMenu();
    ASSERT_NE(third, nullptr);
    EXPECT_NE(third, second);
    EXPECT_FALSE(fake.window(second->window()).exists); // one menu in the process
    const Point reset = entryPoint("Reset");
    // A late message to the replaced window does not act on the new one.
    fake.deliver(second->window(), {WindowEvent::Kind::LeftUp, reset, 0});
    EXPECT_TRUE(outbox.lines().empty());
    EXPECT_EQ(currentMenu(), third);

    // The table closes with the menu open: the cover takes its menu window along.
    hud = TableRef();
    EXPECT_FALSE(fake.window(third->window()).exists);
    EXPECT_EQ(currentMenu(), nullptr);
    third->onLeftUp(reset);
    EXPECT_TRUE(outbox.lines().empty());
}

TEST_F(TableMenuTest, MenuWindowThatCannotBeCreatedLeavesTheOpenOneAndSaysSo)
{
    TableRef hud = runningHud("OnGame Poker");
    auto icon = iconOf(hud);
    icon->onClick(0, 0, 0);
    tick();
    const std::shared_ptr<WindowMenu> open = currentMenu();
    fake.failCall("CreateWindow", 1400);
    icon->onClick(0, 0, 0);
    tick();
    EXPECT_EQ(logLines("[WindowCoverCreator (Error)] Unable to create Menu window").size(), 1u);
    EXPECT_EQ(currentMenu(), open);
}

TEST_F(TableMenuTest, IconOfAHudWithoutCoverOpensNothing)
{
    TableRef hud = runningHud("OnGame Poker");
    auto icon = iconOf(hud);
    hud->stop();
    hud->update(); // the cover is shut down
    EXPECT_TRUE(icon->onClick(0, 0, 0));
    EXPECT_EQ(logLines("No menu for table 7: its cover is gone").size(), 1u);
    EXPECT_EQ(frame->queuedExecutorCount(), 0u);
}

TEST_F(TableMenuTest, MenuWindowHighlightFollowsThePointer)
{
    TableRef hud = runningHud("OnGame Poker");
    iconOf(hud)->onClick(0, 0, 0);
    tick();
    const std::shared_ptr<WindowMenu> menu = currentMenu();
    ASSERT_NE(menu, nullptr);
    const WindowHandle window = menu->window();
    // A press elsewhere closes it, not a loss of the focus, which it never takes.
    EXPECT_EQ(pointer.watchedForOutsideClicks(), std::vector<WindowHandle>{window});
    const Rect bounds = menu->bounds();
    const Colour highlight = fake.systemColour(SystemColour::Highlight);
    auto litAt = [&](const std::string& label) {
        const Point p = entryPoint(label);
        return fake.painted(window).at(4, p.y) == pixelFromColour(highlight);
    };
    for (const char* label : {"Reset", "Save Layout"}) {
        SCOPED_TRACE(label);
        const Point p = entryPoint(label);
        pointer.movePointer({bounds.x + p.x, bounds.y + p.y});
        fake.clearCalls();
        fake.deliver(window, {WindowEvent::Kind::MouseMove, p, 0});
        EXPECT_EQ(fake.calls(), std::vector<std::string>{"invalidate"});
        EXPECT_TRUE(fake.deliver(window, {WindowEvent::Kind::Paint, {}, 0}));
        EXPECT_TRUE(litAt(label));
        EXPECT_FALSE(litAt(label == std::string("Reset") ? "Save Layout" : "Reset"));
    }
}

// A frozen table's thread would make the GUI thread wait wherever the HUD's
// windows share its input state: no menu of its cover takes the focus, the
// activation or the capture, and the menus work as on a table that answers.
TEST_F(TableMenuTest, MenusOfAFrozenTableWorkWithoutFocusOrCapture)
{
    for (const bool hung : {false, true}) {
        SCOPED_TRACE(hung ? "frozen" : "answering");
        TableRef stars = runningHud("Stars", 7);
        const WindowHandle starsTable = table;
        table = fake.addTable({200, 150}, {640, 480}, "Table Two");
        TableRef polled = runningHud("OnGame Poker", 8);
        fake.setHung(starsTable, hung);
        fake.setHung(table, hung);
        fake.clearCalls();
        const WindowHandle active = fake.activeWindow();

        // The system pop-up menu: asked for, and its choice arrives later.
        popupMenu.holdAnswers = true;
        popupMenu.choice = 6753;
        EXPECT_TRUE(iconOf(stars)->onClick(0, 0, 0));
        popupMenu.answerHeld();
        EXPECT_EQ(lastSent(), "7\tWindowUpdater\tsave");

        // The flat menu window: opened, an entry pressed and released.
        iconOf(polled)->onClick(0, 0, 0);
        tick();
        ASSERT_NE(currentMenu(), nullptr);
        clickMenuEntry("Reset");
        EXPECT_EQ(currentMenu(), nullptr);

        EXPECT_EQ(lastSent(), "8\tWindowUpdater\treset");
        EXPECT_TRUE(pointer.captureCalls().empty());
        EXPECT_EQ(fake.activeWindow(), active);
        for (const std::string& call : fake.calls())
            EXPECT_EQ(call.find(" activates"), std::string::npos) << call;
        fake.setHung(starsTable, false);
        fake.setHung(table, false);
        table = starsTable;
    }
}
