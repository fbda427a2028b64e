#include "overlay/TableWatch.h"

#include <gtest/gtest.h>

#include "platform/native/FakeOverlayPlatform.h"

namespace {

using Kind = ObservedWindowEvent::Kind;

TEST(TableWatchTest, OneHookPerProcessAndOnlyEventsAboutACoveredTableItself)
{
    FakeOverlayPlatform os;
    TableWatch watch;
    // HUDs 1 and 2 cover windows of the same process 40, so the second call adds no hook.
    watch.watch(1, 0x100, 40, os);
    watch.watch(2, 0x200, 40, os);
    watch.watch(3, 0x300, 41, os);
    watch.watch(4, 0x400, 0, os); // a process that could not be told: nothing to hook
    EXPECT_EQ(os.hookCalls(), (std::vector<std::string>{"hook 40", "hook 41"}));

    struct Case {
        const char* what;
        ObservedWindowEvent event;
        std::vector<uint32_t> huds;
    };
    // Each event gives kind, window, object and child. Object and child must both be 0 to mean the
    // window itself, so -8, -9 or child 3 match nothing even on a covered window.
    const Case cases[] = {
        {"a covered table moved", {Kind::LocationChanged, 0x200, 0, 0}, {2}},
        {"a covered table went", {Kind::Destroyed, 0x300, 0, 0}, {3}},
        {"minimised", {Kind::MinimizeStart, 0x100, 0, 0}, {1}},
        {"restored", {Kind::MinimizeEnd, 0x100, 0, 0}, {1}},
        {"the caret inside it moved", {Kind::LocationChanged, 0x200, -8, 0}, {}},
        {"the cursor over it moved", {Kind::LocationChanged, 0x200, -9, 0}, {}},
        {"a child object of it", {Kind::LocationChanged, 0x200, 0, 3}, {}},
        {"another window of the process", {Kind::LocationChanged, 0x999, 0, 0}, {}},
        {"an event nobody asked for", {Kind::Other, 0x100, 0, 0}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(watch.hudsFor(c.event), c.huds) << c.what;

    // A process's hook goes with its last covered table, on the GUI thread's next prune.
    watch.unwatch(1);
    // HUD 2 still covers a table of process 40, so this prune drops nothing.
    watch.prune(os);
    EXPECT_EQ(watch.hookCount(), 2);
    watch.unwatch(2);
    EXPECT_TRUE(watch.hudsFor({Kind::LocationChanged, 0x200, 0, 0}).empty());
    EXPECT_EQ(os.hookCalls().size(), 2u) << "unhooking waits for the prune";
    watch.prune(os);
    EXPECT_EQ(os.hookCalls().back(), "unhook 40");
    EXPECT_EQ(watch.hookCount(), 1);
}

// A table closes and another of the same process is covered before the GUI
// thread's next prune (a HUD replaced on its table, a player's next table):
// the process keeps its one hook, and no hook is made again over it.
TEST(TableWatchTest, AProcessCoveredAgainBeforeThePruneKeepsItsOneHook)
{
    FakeOverlayPlatform os;
    TableWatch watch;
    watch.watch(1, 0x100, 40, os);
    watch.unwatch(1);
    watch.watch(2, 0x200, 40, os);
    watch.prune(os);
    EXPECT_EQ(os.hookCalls(), (std::vector<std::string>{"hook 40"}));
    EXPECT_EQ(watch.hookCount(), 1);
    watch.unwatch(2);
    watch.prune(os);
    EXPECT_EQ(os.hookCalls(), (std::vector<std::string>{"hook 40", "unhook 40"})) << "every hook made is let go";
}

TEST(TableWatchTest, WithoutHooksTheWatchStillFiltersAndHooksNothing)
{
    FakeOverlayPlatform os;
    os.setHooksAvailable(false);
    TableWatch watch;
    watch.watch(1, 0x100, 40, os);
    EXPECT_EQ(watch.hookCount(), 0);
    // The table is registered although no hook could be had, so events that arrive some other way
    // still find HUD 1.
    EXPECT_EQ(watch.hudsFor({Kind::LocationChanged, 0x100, 0, 0}), (std::vector<uint32_t>{1}));
    watch.unwatch(1);
    watch.prune(os);
    EXPECT_TRUE(os.hookCalls().empty());
}

} // namespace
