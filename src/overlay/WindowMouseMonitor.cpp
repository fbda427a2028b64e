#include "overlay/WindowMouseMonitor.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>

#include "core/Format.h"
#include "core/Log.h"
#include "overlay/CoverMargin.h"
#include "overlay/HudRegistry.h"
#include "overlay/OverlayLock.h"
#include "overlay/TableHud.h"
#include "overlay/WindowMenu.h"
#include "overlay/WindowPopup.h"
#include "platform/GuiPump.h"
#include "platform/OverlayPlatform.h"
#include "platform/Platform.h"
#include "platform/PointerPlatform.h"

namespace {

constexpr const char* kCategory = "WindowMouseMonitor";

// On the GUI thread a wait must keep answering what other threads send it: a
// polling pass may be inside such a call (a handler moving a window), and
// would otherwise never end.
void lockDispatching(std::mutex& mutex)
{
    if (!overlayPlatform().isGuiThread()) {
        mutex.lock();
        return;
    }
    while (!mutex.try_lock())
        GuiPump::waitDispatchingSent(2);
}

void logException(const char* what)
{
    writeLog("WindowMouseMonitor (Error)", formatText("Exception: %s", *what ? what : "Unknown"));
}

} // namespace

// The process's one monitor thread and its monitor.
class MonitorThread {
public:
    // predecessor: a thread asked to end that may still be taking its pointer
    // hook down; this thread waits for it before it hooks the pointer itself.
    MonitorThread(std::shared_ptr<WindowMouseMonitor> monitor, std::unique_ptr<MonitorThread> predecessor)
        : monitor_(std::move(monitor)), predecessor_(std::move(predecessor))
    {
        thread_ = std::thread([this] { run(); });
    }

    // Also at the process's end, when the platform may be gone: a plain join.
    ~MonitorThread()
    {
        requestStop();
        if (thread_.joinable())
            thread_.join();
    }

    // Asks the thread to end; returns at once.
    void requestStop()
    {
        {
            std::lock_guard lock(wakeMutex_);
            stopping_ = true;
            if (events_)
                events_->wake();
        }
        wake_.notify_all();
    }

    // Asks the thread to end and waits until it has, its predecessors with it.
    void join()
    {
        requestStop();
        if (!thread_.joinable())
            return;
        if (overlayPlatform().isGuiThread()) {
            while (!finished_.load())
                GuiPump::waitDispatchingSent(2);
        }
        thread_.join();
    }

    // A pass soon, not only at the next pointer event (a cover was added).
    void wake()
    {
        std::lock_guard lock(wakeMutex_);
        if (events_)
            events_->wake();
    }

    WindowMouseMonitor& monitor() { return *monitor_; }

private:
    void run()
    {
        translateFaultsOnThisThread();
        // The system has one pointer hook for the process: the last thread's
        // must be down before this one asks for it.
        predecessor_.reset();
        std::unique_ptr<PointerEvents> events = stopRequested() ? nullptr : watchEvents();
        while (!stopRequested()) {
            try {
                monitor_->pass();
            } catch (const std::exception& e) {
                logException(e.what());
            } catch (...) {
                logException("");
            }
            if (events ? !waitForEvents(*events) : !waitPollPeriod())
                break;
        }
        {
            std::lock_guard lock(wakeMutex_);
            events_ = nullptr;
        }
        events.reset();
        finished_ = true;
    }

    bool stopRequested()
    {
        std::lock_guard lock(wakeMutex_);
        return stopping_;
    }

    // Reading the cursor costs the system a round trip to the display: at 100
    // passes a second that was most of the monitor's cost. Where the system
    // reports pointer events, a pointer at rest wakes nothing; null polls.
    std::unique_ptr<PointerEvents> watchEvents()
    {
        std::unique_ptr<PointerEvents> events;
        try {
            events = pointerPlatform().watchPointerEvents();
        } catch (const std::exception& e) {
            logException(e.what());
        }
        std::lock_guard lock(wakeMutex_);
        events_ = events.get();
        return events;
    }

    // False when the thread is to end.
    bool waitPollPeriod()
    {
        std::unique_lock lock(wakeMutex_);
        // The flag is read under the mutex the stopper sets it under, so a
        // stop request between the check and the wait is never slept through.
        return !wake_.wait_for(lock, std::chrono::milliseconds(WindowMouseMonitor::kPollMs),
                               [this] { return stopping_; });
    }

    bool waitForEvents(PointerEvents& events)
    {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point earliest = Clock::now() + std::chrono::milliseconds(WindowMouseMonitor::kPollMs);
        auto stopping = [this] { return stopRequested(); };
        if (stopping())
            return false;
        // A stop request after the check sets the event the wait returns on.
        // An open popup or menu is still polled: it may open under a pointer
        // at rest and is served where the pointer already is.
        events.wait(monitor_->needsPolling() ? WindowMouseMonitor::kPollMs : WindowMouseMonitor::kRestMs);
        // A moving pointer reports far more often than the polling did: its
        // passes keep the polling's pace, taking later events in the next one.
        for (Clock::time_point now = Clock::now(); now < earliest && !stopping(); now = Clock::now())
            events.wait(static_cast<int>(
                std::chrono::ceil<std::chrono::milliseconds>(earliest - now).count()));
        return !stopping();
    }

    std::shared_ptr<WindowMouseMonitor> monitor_;
    std::unique_ptr<MonitorThread> predecessor_; // the thread's own once it runs
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    bool stopping_ = false;           // under wakeMutex_
    PointerEvents* events_ = nullptr; // under wakeMutex_; the thread's own while it runs
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

namespace {

// Serialises registration, removal and the thread's start and stop request;
// held only for moments, never across a wait for a thread.
std::mutex lifecycleMutex;
std::unique_ptr<MonitorThread> running;  // under lifecycleMutex
// Asked to end, perhaps still ending; the next running thread takes it over.
std::unique_ptr<MonitorThread> retiring; // under lifecycleMutex

} // namespace

void WindowMouseMonitor::addCover(uint32_t hudKey, WindowHandle cover)
{
    lockDispatching(lifecycleMutex);
    std::lock_guard lifecycle(lifecycleMutex, std::adopt_lock);
    if (!running)
        running = std::make_unique<MonitorThread>(std::make_shared<WindowMouseMonitor>(), std::move(retiring));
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

namespace {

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

void WindowMouseMonitor::add(uint32_t hudKey, WindowHandle cover)
{
    std::lock_guard lock(pendingMutex_);
    pending_.push_back({hudKey, cover, false, false});
    registered_.push_back(hudKey);
    newCovers_ = true;
}

bool WindowMouseMonitor::remove(uint32_t hudKey)
{
    std::lock_guard lock(pendingMutex_);
    auto found = std::find(registered_.begin(), registered_.end(), hudKey);
    if (found == registered_.end())
        return false;
    registered_.erase(found);
    // A pass in progress may still serve the entry: it finds no HUD for a key
    // whose HUD is gone, and the next pass drops the entry.
    if (!eraseFirstCover(pending_, hudKey)) {
        removed_.push_back(hudKey);
        newCovers_ = true;
    }
    return true;
}

int WindowMouseMonitor::count()
{
    std::lock_guard lock(pendingMutex_);
    return static_cast<int>(registered_.size());
}

bool WindowMouseMonitor::takeNewCovers()
{
    if (!newCovers_.load())
        return false;
    bool came = false;
    {
        std::lock_guard lock(pendingMutex_);
        came = !pending_.empty();
        monitored_.insert(monitored_.end(), pending_.begin(), pending_.end());
        pending_.clear();
        for (uint32_t key : removed_)
            eraseFirstCover(monitored_, key);
        removed_.clear();
        newCovers_ = false;
    }
    if (came)
        writeLog(kCategory, "Monitoring new window.");
    return came;
}

bool WindowMouseMonitor::needsPolling()
{
    return newCovers_.load() || popupOrMenuOpen();
}

bool WindowMouseMonitor::popupOrMenuOpen()
{
    std::lock_guard lock(overlayLock());
    return WindowPopup::current() || WindowMenu::current();
}

void WindowMouseMonitor::pass()
{
    const bool newCovers = takeNewCovers();
    PointerPlatform& pointer = pointerPlatform();
    const Point screen = pointer.cursorPosition();
    const bool left = pointer.buttonDown(PointerButton::Left);
    const bool right = pointer.buttonDown(PointerButton::Right);
    // A pointer at rest with its buttons as they were has nothing new to tell
    // a cover (a hover at the same point changes nothing). The window lookup,
    // the costly part of a pass, is then left out, unless a popup or a menu,
    // which may have opened under the resting pointer, is open.
    const PointerState state{screen, left, right};
    if (!newCovers && state == last_ && !popupOrMenuOpen())
        return;
    last_ = state;
    const WindowHandle under = pointer.windowFromPoint(screen);

    for (MonitoredCover& entry : monitored_) {
        if (entry.cover != under)
            continue;
        const std::shared_ptr<TableHud> hud = HudRegistry::find(entry.hudKey);
        if (!hud)
            break;
        const Point client = pointer.screenToClient(entry.cover, screen);
        const Point margin = coverMargin();
        const Point tablePoint{client.x - margin.x, client.y - margin.y};
        // The system may name the cover even where it is fully transparent:
        // only a point over one of its items (or a press begun on one) is the
        // cover's; elsewhere the pointer is over what lies beneath.
        if (entry.leftDown || entry.rightDown || hud->hasItemAt(tablePoint)) {
            serveCover(entry, *hud, tablePoint, screen, left, right);
            return;
        }
        break;
    }
    serveWindows(screen, under, left);
}

void WindowMouseMonitor::serveCover(MonitoredCover& entry, TableHud& hud, Point p, Point screen, bool left,
                                    bool right)
{
    if (hud.coverHeardPointerAt(screen)) {
        // The cover's own messages reach the HUD here (the table's program
        // keeps nothing from it): polling would click and drag everything twice.
        entry.leftDown = left;
        entry.rightDown = right;
        return;
    }
    // Each call is guarded on its own, and the button state is recorded
    // before the call: a handler that throws is logged once, not again at
    // every pass while the button stays down.
    auto guarded = [](auto&& call) {
        try {
            call();
        } catch (const std::exception& e) {
            logException(e.what());
        } catch (...) {
            logException("");
        }
    };
    const WindowHandle cover = entry.cover;
    guarded([&] { hud.onMouseMove(cover, p); });
    if (left != entry.leftDown) {
        entry.leftDown = left;
        writeLog(kCategory, left ? "Sending LButtonDown" : "Sending LButtonUp");
        guarded([&] { left ? hud.onLeftDown(cover, p) : hud.onLeftUp(cover, p); });
    }
    if (right != entry.rightDown) {
        entry.rightDown = right;
        guarded([&] { right ? hud.onRightDown(cover, p) : hud.onRightUp(cover, p); });
    }
}

void WindowMouseMonitor::serveWindows(Point screen, WindowHandle under, bool left)
{
    std::lock_guard lock(overlayLock());
    // The popup and the menu lie above their cover: where the system names a
    // cover at one of its transparent points, their own area decides.
    auto isUnder = [&](WindowHandle window) {
        Rect area;
        return window != 0 &&
               (window == under || (overlayPlatform().windowRect(window, area) && area.contains(screen)));
    };
    PointerPlatform& pointer = pointerPlatform();
    if (const std::shared_ptr<WindowPopup> popup = WindowPopup::current(); popup && isUnder(popup->window())) {
        popup->onMouseMove(pointer.screenToClient(popup->window(), screen));
        if (left)
            popup->close();
    }
    if (const std::shared_ptr<WindowMenu> menu = WindowMenu::current(); menu && isUnder(menu->window())) {
        const Point client = pointer.screenToClient(menu->window(), screen);
        menu->onMouseMove(client);
        if (left)
            menu->onLeftUp(client);
    }
}
