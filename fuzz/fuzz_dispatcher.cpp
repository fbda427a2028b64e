// Feeds arbitrary bytes to a fresh dispatcher as one batch. Tables get a fake
// window system and a main frame whose tick runs after the batch; the fake
// keeps every repaint, so it is made anew for each input.
#include <cstdint>
#include <cstring>
#include <string>

#include "app/CommandDispatcher.h"
#include "app/HudWindowMain.h"
#include "overlay/CoverSchedule.h"
#include "overlay/HudPorts.h"
#include "platform/native/FakeOverlayPlatform.h"
#include "platform/native/FakePointerPlatform.h"
#include "platform/native/FakePopupMenu.h"
#include "platform/native/NativePlatform.h"

namespace {

struct World {
    World()
    {
        installNativePlatformForTesting({.overlay = &windows});
        windows.addTable({0, 0}, {800, 600});
        dispatcher.setSleeper([](int) {});
    }

    ~World()
    {
        // The tables shut their covers down through the window system: before it goes.
        dispatcher.releaseAll();
        frame.onTimer();
        installNativePlatformForTesting();
    }

    FakeOverlayPlatform windows;
    CoverSchedule covers{windows, windows};
    HudWindowMain frame{nullptr, &covers};
    FakePointerPlatform pointer{windows};
    FakePopupMenu menus;
    CoverFrameRequests itemChanges{covers};
    CommandDispatcher dispatcher{HudPorts{frame, frame, itemChanges, covers, windows, pointer, menus, testFontText(), windows}};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    World world;
    std::string batch(reinterpret_cast<const char*>(data), size);
    // Naming a log directory would create files wherever the input points.
    for (size_t at = batch.find("Directory"); at != std::string::npos; at = batch.find("Directory", at))
        batch[at] = 'd';
    bool executed = false;
    bool stop = false;
    world.dispatcher.executeText(batch, executed, stop);
    world.frame.onTimer();
    return 0;
}
