// Whole batches against one world that lives across inputs, as a long session
// does: tables and items made by earlier inputs are there for later ones to
// change, show, group, refresh and delete. After each batch the main frame
// ticks and every cover's timer runs its update step. The world starts afresh
// when its tables of items or HUDs grow past a bound, so memory stays bounded
// however many ids the inputs use.
#include <cstdint>
#include <memory>
#include <string>

#include "app/CommandDispatcher.h"
#include "app/HudWindowMain.h"
#include "overlay/CoverSchedule.h"
#include "overlay/HudPorts.h"
#include "platform/WindowEvent.h"
#include "platform/native/FakeOverlayPlatform.h"
#include "platform/native/FakePointerPlatform.h"
#include "platform/native/FakePopupMenu.h"
#include "platform/native/NativePlatform.h"

namespace {

constexpr int itemTableBound = 4096;
constexpr int tableTableBound = 64;

struct World {
    World()
    {
        installNativePlatformForTesting({.overlay = &windows});
        windows.setKeepPresented(false);
        // Three tables at handles the seeds name: 0x100, 0x101, 0x102.
        windows.addTable({0, 0}, {800, 600});
        windows.addTable({100, 50}, {640, 480}, "Second");
        windows.addTable({-300, 900}, {1, 1}, "Edge");
        dispatcher.setSleeper([](int) {});
    }

    ~World()
    {
        // The tables shut their covers down through the window system: before it goes.
        dispatcher.releaseAll();
        frame.onTimer();
        installNativePlatformForTesting();
    }

    void tick()
    {
        frame.onTimer();
        for (WindowHandle cover : windows.covers()) {
            const FakeOverlayPlatform::Window state = windows.window(cover);
            if (state.exists && state.timerMs > 0)
                windows.deliver(cover, {WindowEvent::Kind::Timer, {}, OverlayPlatform::kCoverTimerId});
        }
        windows.advanceTicks(1000);
        windows.clearCalls();
    }

    bool overgrown()
    {
        return dispatcher.tableItemCount() > itemTableBound || dispatcher.tableObjectCount() > tableTableBound ||
               windows.covers().size() > 256;
    }

    FakeOverlayPlatform windows;
    CoverSchedule covers{windows, windows};
    HudWindowMain frame{nullptr, &covers};
    FakePointerPlatform pointer{windows};
    FakePopupMenu menus;
    CoverFrameRequests itemChanges{covers};
    CommandDispatcher dispatcher{HudPorts{frame, frame, itemChanges, covers, windows, pointer, menus, testFontText(), windows}};
};

std::unique_ptr<World> world;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!world || world->overgrown()) {
        world.reset();
        world = std::make_unique<World>();
    }

    std::string batch(reinterpret_cast<const char*>(data), size);
    // Naming a log directory would create files wherever the input points.
    for (size_t at = batch.find("Directory"); at != std::string::npos; at = batch.find("Directory", at))
        batch[at] = 'd';
    bool executed = false;
    bool stop = false;
    world->dispatcher.executeText(batch, executed, stop);
    world->tick();
    return 0;
}
