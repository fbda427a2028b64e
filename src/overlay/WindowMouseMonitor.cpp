// The process's one mouse monitor: its covers' registration and removal, and
// the start and end of its thread (MouseMonitorThread) with the first and the
// last cover. One pass is in WindowMouseMonitorPass.cpp.
#include "overlay/WindowMouseMonitor.h"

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

// Serialises registration, removal and the thread's start and end.
std::mutex lifecycleMutex;
std::unique_ptr<MonitorThread> running; // under lifecycleMutex

} // namespace

void WindowMouseMonitor::addCover(uint32_t hudKey, WindowHandle cover)
{
    lockDispatching(lifecycleMutex);
    std::lock_guard lifecycle(lifecycleMutex, std::adopt_lock);
    if (!running)
        running = std::make_unique<MonitorThread>(std::make_shared<WindowMouseMonitor>());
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
    {
        lockDispatching(monitor.passMutex_);
        std::lock_guard pass(monitor.passMutex_, std::adopt_lock);
        monitor.remove(hudKey);
        if (monitor.count() > 0)
            return;
    }
    // The last cover went: the thread ends before anyone can register again.
    running->stop();
    running.reset();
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
    std::lock_guard pass(running->monitor().passMutex_);
    return running->monitor().count();
}

void WindowMouseMonitor::add(uint32_t hudKey, WindowHandle cover)
{
    std::lock_guard lock(pendingMutex_);
    pending_.push_back({hudKey, cover, false, false});
    newCovers_ = true;
}

bool WindowMouseMonitor::remove(uint32_t hudKey)
{
    auto eraseFirst = [hudKey](std::vector<MonitoredCover>& list) {
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->hudKey == hudKey) {
                list.erase(it);
                return true;
            }
        }
        return false;
    };
    bool removed = eraseFirst(monitored_);
    std::lock_guard lock(pendingMutex_);
    removed = eraseFirst(pending_) || removed;
    return removed;
}

// The caller holds passMutex_ (or is the pass).
int WindowMouseMonitor::count()
{
    std::lock_guard lock(pendingMutex_);
    return static_cast<int>(monitored_.size() + pending_.size());
}

void WindowMouseMonitor::logException(const char* what)
{
    writeLog("WindowMouseMonitor (Error)", formatText("Exception: %s", *what ? what : "Unknown"));
}

bool WindowMouseMonitor::takeNewCovers()
{
    if (!newCovers_.load())
        return false;
    {
        std::lock_guard lock(pendingMutex_);
        monitored_.insert(monitored_.end(), pending_.begin(), pending_.end());
        pending_.clear();
        newCovers_ = false;
    }
    writeLog(kLogCategory, "Monitoring new window.");
    return true;
}

