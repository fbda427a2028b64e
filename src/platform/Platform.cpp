/*
 * Copies the caller's bundle of service pointers and hooks into process-wide atomics and answers
 * later requests from them. The service accessors throw while their slot is null, except the one
 * for process control, which hands the null to its caller. A missing hook is no error: the call
 * then does nothing or falls back to the standard library's sleep. Nothing here takes ownership,
 * so an installed service has to outlive its use.
 */
#include "platform/Platform.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "core/Exception.h"
#include "core/ThreadIdentity.h"
#include "platform/CoverSchedulePlatform.h"
#include "platform/GuiThread.h"
#include "platform/ImageDecoder.h"
#include "platform/OverlayPlatform.h"
#include "platform/PointerPlatform.h"
#include "platform/PopupMenu.h"
#include "platform/ProcessControl.h"
#include "platform/SharedArea.h"
#include "platform/TextBackend.h"

namespace {

// Each service is read often and from every thread; one atomic per service
// keeps the accessors free of a lock. The bundle is only replaced while no
// other thread uses it (start-up, and between tests).
struct InstalledPlatform {
    std::atomic<OverlayPlatform*> overlay{nullptr};
    std::atomic<CoverSchedulePlatform*> schedule{nullptr};
    std::atomic<PointerPlatform*> pointer{nullptr};
    std::atomic<PopupMenuPlatform*> popupMenu{nullptr};
    std::atomic<TextBackend*> text{nullptr};
    std::atomic<ImageDecoder*> images{nullptr};
    std::atomic<ProcessControl*> processes{nullptr};
    std::atomic<SharedAreaProvider*> sharedAreas{nullptr};
    std::atomic<void (*)()> yield{nullptr};
    std::atomic<void (*)(int)> waitDispatchingSent{nullptr};
    std::atomic<void (*)(int)> nap{nullptr};
    std::atomic<void (*)()> translateFaults{nullptr};
};

InstalledPlatform installed;

// The type comes from the slot, and what completes the message: a null text slot throws "No text
// backend installed".
template <typename Service>
Service& required(const std::atomic<Service*>& slot, const char* what)
{
    Service* service = slot.load();
    if (!service)
        throw Exception(std::string("No ") + what + " installed");
    return *service;
}

} // namespace

// Stores field by field, so a reader running meanwhile could see the new overlay beside the old
// text backend. Null fields overwrite too: installing a default Platform empties every slot.
void installPlatform(const Platform& platform)
{
    installed.overlay = platform.overlay;
    installed.schedule = platform.schedule;
    installed.pointer = platform.pointer;
    installed.popupMenu = platform.popupMenu;
    installed.text = platform.text;
    installed.images = platform.images;
    installed.processes = platform.processes;
    installed.sharedAreas = platform.sharedAreas;
    installed.yield = platform.guiPump.yield;
    installed.waitDispatchingSent = platform.guiPump.waitDispatchingSent;
    installed.nap = platform.nap;
    installed.translateFaults = platform.translateFaultsOnThisThread;
}

// Passing the copy back to installPlatform after changing one field keeps the rest, so a new field
// must be added to both functions or that round trip loses it.
Platform installedPlatform()
{
    Platform platform;
    platform.overlay = installed.overlay.load();
    platform.schedule = installed.schedule.load();
    platform.pointer = installed.pointer.load();
    platform.popupMenu = installed.popupMenu.load();
    platform.text = installed.text.load();
    platform.images = installed.images.load();
    platform.processes = installed.processes.load();
    platform.sharedAreas = installed.sharedAreas.load();
    platform.guiPump = {installed.yield.load(), installed.waitDispatchingSent.load()};
    platform.nap = installed.nap.load();
    platform.translateFaultsOnThisThread = installed.translateFaults.load();
    return platform;
}

OverlayPlatform& overlayPlatform() { return required(installed.overlay, "overlay platform"); }
CoverSchedulePlatform& coverSchedulePlatform() { return required(installed.schedule, "cover schedule platform"); }
PointerPlatform& pointerPlatform() { return required(installed.pointer, "pointer platform"); }
PopupMenuPlatform& popupMenuPlatform() { return required(installed.popupMenu, "pop-up menu platform"); }
TextBackend& textBackend() { return required(installed.text, "text backend"); }
ImageDecoder& imageDecoder() { return required(installed.images, "image decoder"); }
SharedAreaProvider& sharedAreaProvider() { return required(installed.sharedAreas, "shared area provider"); }
// Bypasses required because this service is optional; callers must test for null.
ProcessControl* processControl() { return installed.processes.load(); }

bool onGuiThread()
{
    // An installed overlay decides; before that the main thread counts as the GUI thread, so
    // asking early does not throw.
    if (OverlayPlatform* overlay = installed.overlay.load())
        return overlay->isGuiThread();
    return ThreadIdentity::isMainThread();
}

namespace GuiPump {

void yield()
{
    // One load serves both the test and the call, so the pointer called is the one found non-null.
    if (auto function = installed.yield.load())
        function();
}

void waitDispatchingSent(int ms)
{
    // Unlike napMs, this hands a zero or negative ms to the hook unchanged.
    if (auto function = installed.waitDispatchingSent.load())
        function(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace GuiPump

void napMs(int ms)
{
    // Returns before the hook is looked up, so an installed nap receives 1 or more.
    if (ms <= 0)
        return;
    if (auto function = installed.nap.load())
        function(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void translateFaultsOnThisThread()
{
    if (auto function = installed.translateFaults.load())
        function();
}
