// The process's one mouse monitor: its covers' registration and removal, and
// the start of its thread (MouseMonitorThread) with the first cover and the
// stop request with the last. One pass is in WindowMouseMonitorPass.cpp.
#include "overlay/WindowMouseMonitor.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "core/Format.h"
#include "core/Log.h"
#include "overlay/MouseMonitorThread.h"
#include "platform/GuiPump.h"
#include "platform/GuiThread.h"

namespace {

// On the GUI thread a wait must keep answering what other threads send it: a
// polling pass may be inside such a call (a handler moving a window), and
// would otherwise never end.
void lockDispatching(std::mutex& mutex)
{
    if (!onGuiThread()) {
        mutex.lock();
        return;
    }
    while (!mutex.try_lock())
        GuiPump::waitDispatchingSent(2);
}

// Serialises registration, removal and the thread's start and stop request;
// held only for moments, never across a wait for a thread.
std::mutex lifecycleMutex;
std::unique_ptr<MonitorThread> running;  // under lifecycleMutex
// Asked to end, perhaps still ending; the next running thread takes it over.
std::unique_ptr<MonitorThread> retiring; // under lifecycleMutex

bool eraseFirstCover(std::vector<WindowMouseMonitor::MonitoredCover>& list, uint32_t hudKey)
{
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->hudKey == hudKey) {
            list.erase(it);
            return true;
        }
    }
    return false;
}

} // namespace

void WindowMouseMonitor::addCover(uint32_t hudKey, WindowHandle cover, OverlayPlatform& windows,
                                  PointerPlatform& pointer)
{
    lockDispatching(lifecycleMutex);
    std::lock_guard lifecycle(lifecycleMutex, std::adopt_lock);
    if (!running)
        running = std::make_unique<MonitorThread>(std::make_shared<WindowMouseMonitor>(windows, pointer), std::move(retiring));
    running->monitor().add(hudKey, cover);
    running->wake();
}

void WindowMouseMonitor::removeHud(uint32_t hudKey)
{
    lockDispatching(lifecycleMutex);
    std::lock_guard lifecycle(lifecycleMutex, std::adopt_lock);
    if (!running)
        return;
    WindowMouseMonitor& monitor = running->monitor();
    monitor.remove(hudKey);
    if (monitor.count() > 0)
        return;
    // The last cover went: the thread is asked to end and left to do so. A
    // thread still retiring was handed to this one when it started, so
    // nothing is left behind here.
    running->requestStop();
    retiring = std::move(running);
}

void WindowMouseMonitor::endRetired()
{
    std::unique_ptr<MonitorThread> ending;
    {
        lockDispatching(lifecycleMutex);
        std::lock_guard lifecycle(lifecycleMutex, std::adopt_lock);
        ending = std::move(retiring);
    }
    if (ending)
        ending->join();
}

bool WindowMouseMonitor::isRunning()
{
    std::lock_guard lifecycle(lifecycleMutex);
    return running != nullptr;
}

int WindowMouseMonitor::coverCount()
{
    std::lock_guard lifecycle(lifecycleMutex);
    if (!running)
        return 0;
    return running->monitor().count();
}

void WindowMouseMonitor::add(uint32_t hudKey, WindowHandle cover)
{
    auto registrations = registrations_.lock();
    registrations->pending.push_back({hudKey, cover, false, false});
    registrations->registered.push_back(hudKey);
    newCovers_ = true;
}

bool WindowMouseMonitor::remove(uint32_t hudKey)
{
    auto registrations = registrations_.lock();
    std::vector<uint32_t>& registered = registrations->registered;
    auto found = std::find(registered.begin(), registered.end(), hudKey);
    if (found == registered.end())
        return false;
    registered.erase(found);
    // A pass in progress may still serve the entry: it finds no HUD for a key
    // whose HUD is gone, and the next pass drops the entry.
    if (!eraseFirstCover(registrations->pending, hudKey)) {
        registrations->removed.push_back(hudKey);
        newCovers_ = true;
    }
    return true;
}

int WindowMouseMonitor::count()
{
    return static_cast<int>(registrations_.lock()->registered.size());
}

void WindowMouseMonitor::logException(const char* what)
{
    writeLog("WindowMouseMonitor (Error)", formatText("Exception: %s", *what ? what : "Unknown"));
}

bool WindowMouseMonitor::takeNewCovers()
{
    if (!newCovers_.load())
        return false;
    bool came = false;
    {
        auto registrations = registrations_.lock();
        came = !registrations->pending.empty();
        monitored_.insert(monitored_.end(), registrations->pending.begin(), registrations->pending.end());
        registrations->pending.clear();
        for (uint32_t key : registrations->removed)
            eraseFirstCover(monitored_, key);
        registrations->removed.clear();
        newCovers_ = false;
    }
    if (came)
        writeLog(kLogCategory, "Monitoring new window.");
    return came;
}
