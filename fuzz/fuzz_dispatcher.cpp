// Feeds arbitrary bytes to the dispatcher as one batch; state carries over
// between inputs, as it does between the client's batches. Tables get a fake
// window system and a main frame whose tick runs after every batch.
#include <cstdint>
#include <cstring>
#include <string>

#include "app/CommandDispatcher.h"
#include "app/HudWindowMain.h"
#include "platform/native/FakeOverlayPlatform.h"
#include "platform/native/NativePlatform.h"

namespace {

struct World {
    World()
    {
        installNativePlatformForTesting();
        installOverlayPlatform(&windows);
        windows.addTable({0, 0}, {800, 600});
        dispatcher.setSleeper([](int) {});
    }

    FakeOverlayPlatform windows;
    HudWindowMain frame{nullptr};
    CommandDispatcher dispatcher;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World* world = new World;
    std::string batch(reinterpret_cast<const char*>(data), size);
    // Naming a log directory would create files wherever the input points.
    for (size_t at = batch.find("Directory"); at != std::string::npos; at = batch.find("Directory", at))
        batch[at] = 'd';
    bool executed = false;
    bool stop = false;
    world->dispatcher.executeText(batch, executed, stop);
    world->frame.onTimer();
    return 0;
}
