/*
 * Plays a mouse under a test's control: position, buttons, capture, window areas and watched
 * windows are kept under mutex_, and the platform queries answer from them. A move or button
 * change stores the new state first and then signals events_, so a thread woken by it reads the
 * new values. The event state has its own mutex and is shared with the watchers handed out. Window
 * positions and closing are left to the overlay fake.
 */
#include "platform/native/FakePointerPlatform.h"

#include <algorithm>

#include "core/Format.h"
#include "platform/native/FakeOverlayPlatform.h"

void FakePointerPlatform::movePointer(Point screen)
{
    {
        std::lock_guard lock(mutex_);
        position_ = screen;
    }
    reportEvent();
}

void FakePointerPlatform::setButton(PointerButton button, bool down)
{
    {
        std::lock_guard lock(mutex_);
        (button == PointerButton::Left ? left_ : right_) = down;
    }
    reportEvent();
}

void FakePointerPlatform::setWindowAt(const Rect& screenArea, WindowHandle window)
{
    std::lock_guard lock(mutex_);
    areas_.push_back({screenArea, window});
}

void FakePointerPlatform::clearCaptureCalls()
{
    std::lock_guard lock(mutex_);
    captureCalls_.clear();
}

std::vector<std::string> FakePointerPlatform::captureCalls()
{
    std::lock_guard lock(mutex_);
    return captureCalls_;
}

Point FakePointerPlatform::cursorPosition()
{
    std::lock_guard lock(mutex_);
    return position_;
}

bool FakePointerPlatform::buttonDown(PointerButton button)
{
    std::lock_guard lock(mutex_);
    return button == PointerButton::Left ? left_ : right_;
}

void FakePointerPlatform::setCapture(WindowHandle window)
{
    std::lock_guard lock(mutex_);
    captureCalls_.push_back(formatText("capture 0x%x", static_cast<unsigned>(window)));
    capture_ = window;
}

void FakePointerPlatform::releaseCapture()
{
    std::lock_guard lock(mutex_);
    captureCalls_.push_back("release");
    capture_ = 0;
}

WindowHandle FakePointerPlatform::captureWindow()
{
    std::lock_guard lock(mutex_);
    return capture_;
}

WindowHandle FakePointerPlatform::windowFromPoint(Point screen)
{
    std::lock_guard lock(mutex_);
    // Searches from the newest area back, so the latest one containing the point wins; a point in
    // no area gives 0.
    for (auto area = areas_.rbegin(); area != areas_.rend(); ++area)
        if (area->screen.contains(screen))
            return area->window;
    return 0;
}

// The result of clientOrigin is ignored: for a window the overlay fake does not have, at keeps
// Point's default value and the conversions use that.
Point FakePointerPlatform::origin(WindowHandle window)
{
    Point at;
    windows_.clientOrigin(window, at);
    return at;
}

// With a window origin of (100, 50), client point (5, 7) becomes screen point (105, 57);
// screenToClient reverses this.
Point FakePointerPlatform::clientToScreen(WindowHandle window, Point client)
{
    const Point at = origin(window);
    return {client.x + at.x, client.y + at.y};
}

Point FakePointerPlatform::screenToClient(WindowHandle window, Point screen)
{
    const Point at = origin(window);
    return {screen.x - at.x, screen.y - at.y};
}

void FakePointerPlatform::closeOnClickOutside(WindowHandle window, bool on)
{
    std::lock_guard lock(mutex_);
    // Removing the window first keeps it in the list at most once; watching it again moves it to
    // the end.
    watched_.erase(std::remove(watched_.begin(), watched_.end(), window), watched_.end());
    if (on)
        watched_.push_back(window);
}

std::vector<WindowHandle> FakePointerPlatform::watchedForOutsideClicks()
{
    std::lock_guard lock(mutex_);
    return watched_;
}

// Moves the pointer, which also wakes event watchers, but leaves the left button's stored state
// alone.
void FakePointerPlatform::pressLeftAt(Point screen)
{
    movePointer(screen);
    std::vector<WindowHandle> closing;
    {
        std::lock_guard lock(mutex_);
        for (WindowHandle window : watched_) {
            Rect bounds;
            // A window the overlay fake no longer has counts as missed by the click. This call
            // takes the overlay fake's lock while mutex_ is held, so nothing may call into this
            // class while holding that lock.
            if (!windows_.windowRect(window, bounds) || !bounds.contains(screen))
                closing.push_back(window);
        }
    }
    // Outside the lock: a window's last message unwatches it.
    for (WindowHandle window : closing)
        windows_.destroyWindow(window);
}

// Counts as a watcher from construction until its destructor finishes. Sharing ownership of the
// state lets it outlive the fake that made it.
class FakePointerPlatform::Events final : public PointerEvents {
public:
    explicit Events(std::shared_ptr<EventState> state) : state_(std::move(state))
    {
        std::lock_guard lock(state_->mutex);
        ++state_->watchers;
    }
    ~Events() override
    {
        std::unique_lock lock(state_->mutex);
        // A system that is slow to take its pointer hook down.
        ++state_->teardownsHeld;
        // Watchers, held teardowns and waitForHeldTeardown all wait on this one condition
        // variable, so all are notified and each checks its own predicate.
        state_->signal.notify_all();
        // Passes straight through when nothing is held; the lock then never opens, so no other
        // thread sees teardownsHeld raised.
        state_->signal.wait(lock, [this] { return !state_->holdTeardown; });
        --state_->teardownsHeld;
        --state_->watchers;
    }

    void wait(int timeoutMs) override
    {
        std::unique_lock lock(state_->mutex);
        // Noted before blocking, so a test can read the timeout while the thread still waits.
        state_->waits.push_back(timeoutMs);
        // The flag keeps a wake that came before the wait, which then returns at once. Several
        // such wakes count as one.
        state_->signal.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return state_->signalled; });
        state_->signalled = false;
    }

    void wake() override
    {
        {
            std::lock_guard lock(state_->mutex);
            state_->signalled = true;
        }
        state_->signal.notify_all();
    }

private:
    std::shared_ptr<EventState> state_;
};

void FakePointerPlatform::reportEvents(bool on) { reportsEvents_ = on; }

// The switch is read at this moment only: events already handed out stay valid after reporting is
// turned off, though pointer changes no longer signal them.
std::unique_ptr<PointerEvents> FakePointerPlatform::watchPointerEvents()
{
    if (!reportsEvents_)
        return nullptr;
    return std::make_unique<Events>(events_);
}

void FakePointerPlatform::reportEvent()
{
    if (!reportsEvents_)
        return;
    {
        std::lock_guard lock(events_->mutex);
        events_->signalled = true;
    }
    events_->signal.notify_all();
}

std::vector<int> FakePointerPlatform::eventWaits()
{
    std::lock_guard lock(events_->mutex);
    return events_->waits;
}

bool FakePointerPlatform::eventsWatched()
{
    std::lock_guard lock(events_->mutex);
    return events_->watchers > 0;
}

int FakePointerPlatform::eventWatchers()
{
    std::lock_guard lock(events_->mutex);
    return events_->watchers;
}

void FakePointerPlatform::holdEventsTeardown(bool hold)
{
    {
        std::lock_guard lock(events_->mutex);
        events_->holdTeardown = hold;
    }
    events_->signal.notify_all();
}

bool FakePointerPlatform::waitForHeldTeardown(int timeoutMs)
{
    std::unique_lock lock(events_->mutex);
    return events_->signal.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                    [this] { return events_->teardownsHeld > 0; });
}
