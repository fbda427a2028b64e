// The fake's side for tests (tables, failures, recorded calls) and the system
// state it answers with.
#include "platform/native/FakeOverlayPlatform.h"

#include <chrono>
#include <thread>

#include "core/Format.h"

// The surface factory captures this and runs only when a paint needs a surface, not during
// construction. The building thread counts as the GUI thread until setGuiThread names another.
FakeOverlayPlatform::FakeOverlayPlatform()
    : surface_([this](Size size, int& stage, PlatformFailure& failure) { return makeSurface(size, stage, failure); }),
      guiThread_(std::this_thread::get_id())
{
}

void FakeOverlayPlatform::record(std::string call)
{
    calls_.push_back(std::move(call)); // callers hold mutex_
}

// Being listed is what makes a call fail, so even an injected error of 0 does. The entry is not
// used up: the call keeps failing until clearFailures. lastError is left untouched when the call
// may go ahead. Callers hold mutex_.
bool FakeOverlayPlatform::failing(const std::string& call, int& lastError)
{
    auto it = failures_.find(call);
    if (it == failures_.end())
        return false;
    lastError = it->second;
    return true;
}

// Handles count up from 0x100, so the first is never 0, which means no window. The new table goes
// to the top of the stacking order and becomes active.
WindowHandle FakeOverlayPlatform::addTable(Point origin, Size client, const std::string& title, uint32_t processId)
{
    std::lock_guard lock(mutex_);
    const WindowHandle handle = nextHandle_++;
    Window& w = windows_[handle];
    w.origin = origin;
    w.client = client;
    w.visible = true;
    w.title = title;
    w.processId = processId;
    stack_.insert(stack_.begin(), handle);
    active_ = handle;
    return handle;
}

// The handle should name a window already made: operator[] would otherwise add a default one,
// which counts as existing. The other setters that index windows_ this way share this rule.
void FakeOverlayPlatform::moveWindowTo(WindowHandle window, Point origin)
{
    std::lock_guard lock(mutex_);
    windows_[window].origin = origin;
}

void FakeOverlayPlatform::resizeWindow(WindowHandle window, Size client)
{
    std::lock_guard lock(mutex_);
    windows_[window].client = client;
}

void FakeOverlayPlatform::setFrame(WindowHandle window, int frame)
{
    std::lock_guard lock(mutex_);
    Window& changed = windows_[window];
    // The client area shifts by the change in the frame, so the window's outer corner stays put:
    // going from frame 0 to 8 moves a client origin of 100,100 to 108,108, and going back to 0
    // restores it. This must run before the old frame is overwritten.
    changed.origin = {changed.origin.x + (frame - changed.frame), changed.origin.y + (frame - changed.frame)};
    changed.frame = frame;
}

void FakeOverlayPlatform::setIconic(WindowHandle window, bool iconic)
{
    std::lock_guard lock(mutex_);
    windows_[window].iconic = iconic;
}

// The entry stays in the map, marked as gone, so tests can still read the window's last state.
void FakeOverlayPlatform::closeWindow(WindowHandle window)
{
    std::lock_guard lock(mutex_);
    windows_[window].exists = false;
}

FakeOverlayPlatform::Window FakeOverlayPlatform::window(WindowHandle window)
{
    std::lock_guard lock(mutex_);
    auto it = windows_.find(window);
    if (it != windows_.end())
        return it->second;
    // A default Window claims to exist, so the flag has to be cleared for an unknown handle.
    Window missing;
    missing.exists = false;
    return missing;
}

// Includes covers that are already gone, in ascending order of handle.
std::vector<WindowHandle> FakeOverlayPlatform::covers()
{
    std::lock_guard lock(mutex_);
    std::vector<WindowHandle> result;
    for (const auto& [handle, w] : windows_)
        if (w.isCover)
            result.push_back(handle);
    return result;
}

WindowHandle FakeOverlayPlatform::liveCover()
{
    std::lock_guard lock(mutex_);
    WindowHandle newest = 0;
    // The map runs in ascending order of handle, so the last match has the highest handle, which
    // is the newest because handles are given out in rising order.
    for (const auto& [handle, w] : windows_)
        if (w.isCover && w.exists)
            newest = handle;
    return newest;
}

std::vector<std::string> FakeOverlayPlatform::calls()
{
    std::lock_guard lock(mutex_);
    return calls_;
}

// Both lists are emptied together so that calls() and positions() cover the same span. Hook calls
// are kept.
void FakeOverlayPlatform::clearCalls()
{
    std::lock_guard lock(mutex_);
    calls_.clear();
    positions_.clear();
}

void FakeOverlayPlatform::failCall(const std::string& call, int lastError)
{
    std::lock_guard lock(mutex_);
    failures_[call] = lastError;
}

void FakeOverlayPlatform::clearFailures()
{
    std::lock_guard lock(mutex_);
    failures_.clear();
}

void FakeOverlayPlatform::setGuiThread(std::thread::id id)
{
    std::lock_guard lock(mutex_);
    guiThread_ = id;
}

// Gives each monitor a work area equal to its full area. The lock is left to setMonitors, as
// taking it here too would deadlock.
void FakeOverlayPlatform::setDisplays(Size primary, std::vector<Rect> monitors, bool known)
{
    std::vector<MonitorArea> areas;
    for (const Rect& monitor : monitors)
        areas.push_back({monitor, monitor});
    setMonitors(primary, std::move(areas), known);
}

void FakeOverlayPlatform::setMonitors(Size primary, std::vector<MonitorArea> monitors, bool known)
{
    std::lock_guard lock(mutex_);
    primary_ = primary;
    monitors_ = std::move(monitors);
    monitorsKnown_ = known;
}

void FakeOverlayPlatform::setWindowDpi(WindowHandle window, int dpi)
{
    std::lock_guard lock(mutex_);
    windowDpi_[window] = dpi;
}

int FakeOverlayPlatform::windowDpi(WindowHandle window)
{
    std::lock_guard lock(mutex_);
    Point origin;
    Size client;
    // The answers are not used; the question is asked only for the count. A window without a DPI
    // of its own, even an unknown one, gets kDefaultDpi.
    query(window, origin, client); // counted as a question about the table
    const auto found = windowDpi_.find(window);
    return found != windowDpi_.end() ? found->second : kDefaultDpi;
}

// Works on atomics without mutex_, so other threads can use the fake during the pause. From tick
// 1000, sleepMs(250) moves the clock to 1250 but really waits only about 100 microseconds.
void FakeOverlayPlatform::sleepMs(int milliseconds)
{
    // Time passes at once; a short real pause lets other threads run.
    if (sleepAdvances_)
        ticks_ += static_cast<uint32_t>(milliseconds);
    ++sleeps_;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
}

Size FakeOverlayPlatform::primaryDisplaySize()
{
    std::lock_guard lock(mutex_);
    return primary_;
}

// When the monitors are set as unknown, it answers false and leaves the caller's list as it was.
bool FakeOverlayPlatform::monitorAreas(std::vector<MonitorArea>& monitors)
{
    std::lock_guard lock(mutex_);
    if (!monitorsKnown_)
        return false;
    monitors = monitors_;
    return true;
}

// positionFlags asks this to decide whether a call needs AsyncWindowPos. It locks mutex_, so code
// already holding that must not call it.
bool FakeOverlayPlatform::isGuiThread()
{
    std::lock_guard lock(mutex_);
    return std::this_thread::get_id() == guiThread_;
}

// Answers 0 for a window that is gone, and counts as a question when the window is a table.
uint32_t FakeOverlayPlatform::windowProcessId(WindowHandle window)
{
    std::lock_guard lock(mutex_);
    Point origin;
    Size client;
    const Window* found = query(window, origin, client);
    return found ? found->processId : 0;
}

Colour FakeOverlayPlatform::systemColour(SystemColour which)
{
    // Distinct fixed colours, so a test tells them apart.
    static const Colour colours[] = {Colour::fromRgb(255, 255, 225), Colour::fromRgb(0, 0, 0),
                                     Colour::fromRgb(240, 240, 240), Colour::fromRgb(0, 0, 1),
                                     Colour::fromRgb(0, 120, 215)};
    // Indexed by the enum's value, so the colours must stay in the order of SystemColour, with an
    // entry for each of its values.
    return colours[static_cast<int>(which)];
}

// The process id doubles as the hook's handle, so "hook 4242" is matched by "unhook 4242" in
// hookCalls(). With hooks unavailable it returns 0 and records nothing.
uintptr_t FakeOverlayPlatform::hookProcessWindows(uint32_t processId)
{
    std::lock_guard lock(mutex_);
    if (!hooksAvailable_)
        return 0;
    hookCalls_.push_back(formatText("hook %u", processId));
    return processId;
}

void FakeOverlayPlatform::unhookProcessWindows(uintptr_t hook)
{
    std::lock_guard lock(mutex_);
    hookCalls_.push_back(formatText("unhook %u", static_cast<unsigned>(hook)));
}

std::vector<std::string> FakeOverlayPlatform::hookCalls()
{
    std::lock_guard lock(mutex_);
    return hookCalls_;
}

// Only the process id changes: the handle, title and position stay, as with a reused handle that
// otherwise looks the same.
void FakeOverlayPlatform::setProcessId(WindowHandle window, uint32_t processId)
{
    std::lock_guard lock(mutex_);
    windows_[window].processId = processId;
}
