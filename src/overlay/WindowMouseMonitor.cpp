#include "overlay/WindowMouseMonitor.h"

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
#include "platform/GuiThread.h"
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
    if (!onGuiThread()) {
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
    explicit MonitorThread(std::shared_ptr<WindowMouseMonitor> monitor) : monitor_(std::move(monitor))
    {
        thread_ = std::thread([this] { run(); });
    }

    // Asks the thread to end and waits until it has.
    void stop()
    {
        {
            std::lock_guard lock(wakeMutex_);
            stopping_ = true;
            if (events_)
                events_->wake();
        }
        wake_.notify_all();
        if (onGuiThread()) {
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
        std::unique_ptr<PointerEvents> events = watchEvents();
        for (;;) {
            try {
                std::lock_guard pass(monitor_->passMutex_);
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
        auto stopping = [this] {
            std::lock_guard lock(wakeMutex_);
            return stopping_;
        };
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
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    bool stopping_ = false;           // under wakeMutex_
    PointerEvents* events_ = nullptr; // under wakeMutex_; the thread's own while it runs
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

namespace {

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
    writeLog(kCategory, "Monitoring new window.");
    return true;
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
