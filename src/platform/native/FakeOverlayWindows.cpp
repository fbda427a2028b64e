// The fake's windows: what they answer, their life, timers and focus, and the
// events it delivers to them.
#include "platform/native/FakeOverlayPlatform.h"

#include "core/Format.h"
#include "core/ResourceCounts.h"
#include "platform/Canvas.h"
#include "platform/HudWindowNames.h"
#include "platform/WindowObjects.h"
#include "platform/native/SoftwareCanvas.h"

// Destroyed windows keep their entry in windows_, so finding one is not enough: exists tells
// whether it is still alive.
bool FakeOverlayPlatform::isWindow(WindowHandle window)
{
    std::lock_guard lock(mutex_);
    auto it = windows_.find(window);
    return it != windows_.end() && it->second.exists;
}

// The common lookup behind the geometry questions. It takes no lock itself: the caller must hold
// mutex_ and use the returned pointer only while it does. Each question about a known window that
// is not an overlay raises tableQueries_, even when that window is already destroyed. On null,
// origin and client are left as they were.
const FakeOverlayPlatform::Window* FakeOverlayPlatform::query(WindowHandle window, Point& origin, Size& client)
{
    auto it = windows_.find(window);
    if (it != windows_.end() && !it->second.isOverlay)
        ++tableQueries_;
    if (it == windows_.end() || !it->second.exists)
        return nullptr;
    const Window& found = it->second;
    // A minimized window answers as Windows does: parked far off screen and with no client area,
    // while its stored origin and size stay for when it is restored.
    origin = found.iconic ? Point{-32000, -32000} : found.origin;
    client = found.iconic ? Size{} : found.client;
    return &found;
}

bool FakeOverlayPlatform::isIconic(WindowHandle window)
{
    std::lock_guard lock(mutex_);
    Point origin;
    Size client;
    const Window* found = query(window, origin, client);
    return found && found->iconic;
}

bool FakeOverlayPlatform::readTableClient(WindowHandle window, TableState& state)
{
    // Two questions, as the system's client origin and client size are.
    std::lock_guard lock(mutex_);
    // A live table costs two in tableQueries_, one inside query and one below; a destroyed one
    // costs just the first.
    state.exists = query(window, state.clientOrigin, state.clientSize) != nullptr;
    if (state.exists)
        ++tableQueries_;
    return state.exists;
}

bool FakeOverlayPlatform::clientOrigin(WindowHandle window, Point& screenOrigin)
{
    std::lock_guard lock(mutex_);
    Size client;
    return query(window, screenOrigin, client) != nullptr;
}

bool FakeOverlayPlatform::clientSize(WindowHandle window, Size& size)
{
    std::lock_guard lock(mutex_);
    Point origin;
    return query(window, origin, size) != nullptr;
}

bool FakeOverlayPlatform::windowRect(WindowHandle window, Rect& rect)
{
    // The window is its client area and the frame around it.
    std::lock_guard lock(mutex_);
    Point origin;
    Size client;
    const Window* found = query(window, origin, client);
    if (!found)
        return false;
    // With a frame of 8, a client area of 800x600 at 100,50 gives 816x616 at 92,42. A minimized
    // window gets no frame, so its rectangle is empty at -32000,-32000.
    const int frame = found->iconic ? 0 : found->frame;
    rect = {origin.x - frame, origin.y - frame, client.width + 2 * frame, client.height + 2 * frame};
    return true;
}

// Looks only for the entry, not at exists, so a destroyed window still gives its last title.
std::string FakeOverlayPlatform::windowTitle(WindowHandle window)
{
    std::lock_guard lock(mutex_);
    auto it = windows_.find(window);
    return it == windows_.end() ? std::string() : it->second.title;
}

// The classes are tried in a fixed order and the first that fails is the one reported; the later
// ones are then not asked about. The error code is dropped here.
WindowClassFailure FakeOverlayPlatform::registerWindowClasses()
{
    std::lock_guard lock(mutex_);
    record("registerClasses");
    int error = 0;
    if (failing("RegisterCover", error))
        return WindowClassFailure::Cover;
    if (failing("RegisterTooltip", error))
        return WindowClassFailure::Tooltip;
    if (failing("RegisterPopup", error))
        return WindowClassFailure::Popup;
    if (failing("RegisterMenu", error))
        return WindowClassFailure::Menu;
    return WindowClassFailure::None;
}

WindowHandle FakeOverlayPlatform::createOverlayWindow(OverlayWindowKind kind, WindowHandle owner, const Rect& bounds,
                                                      uint32_t objectKey, int& lastError)
{
    // Both tables are indexed by the value of OverlayWindowKind, so their order must follow the
    // enum. The cover's word is empty: it is recorded as plain "create 10,20 300x200".
    static const char* const kinds[] = {"", "tooltip ", "popup ", "menu "};
    static const char* const titles[] = {hudWindowNames::cover.title, hudWindowNames::tooltip.title,
                                         hudWindowNames::popup.title, hudWindowNames::menu.title};
    const int index = static_cast<int>(kind);
    std::lock_guard lock(mutex_);
    // Recorded before the checks below, so a refused attempt also shows in the record.
    record(formatText("create %s%d,%d %dx%d", kinds[index], bounds.x, bounds.y, bounds.width, bounds.height));
    if (failing("CreateWindow", lastError))
        return 0;
    // Refused as the system refuses a window at its limit of USER objects.
    if (!resourceCounts().mayCreate(ResourceKind::Window)) {
        lastError = kNotEnoughMemory;
        resourceCounts().creationFailed(ResourceKind::Window, "CreateWindowEx", kNotEnoughMemory);
        return 0;
    }
    // Owner 0 means no owner and passes; any other owner must be a window that still exists.
    auto found = windows_.find(owner);
    if (owner != 0 && (found == windows_.end() || !found->second.exists)) {
        lastError = 1400; // an invalid owner window, as the system reports it
        return 0;
    }
    // Reached only when nothing refused the window, so a failed creation uses up no handle and
    // adds nothing to the resource count.
    const WindowHandle handle = nextHandle_++;
    Window& w = windows_[handle];
    w.origin = {bounds.x, bounds.y};
    w.client = {bounds.width, bounds.height};
    w.isCover = kind == OverlayWindowKind::Cover;
    w.isOverlay = true;
    w.kind = kind;
    w.owner = owner;
    w.link = objectKey;
    w.title = titles[index];
    // The newest window goes to the front of the stack, ahead of those created before it.
    stack_.insert(stack_.begin(), handle);
    resourceCounts().created(ResourceKind::Window);
    return handle;
}

// The key is what deliver hands to WindowObjects to find the window's object; key 0 unlinks and is
// recorded as such.
void FakeOverlayPlatform::linkWindow(WindowHandle window, uint32_t objectKey)
{
    std::lock_guard lock(mutex_);
    record(objectKey ? "link" : "unlink");
    windows_[window].link = objectKey;
}

void FakeOverlayPlatform::destroyWindow(WindowHandle window)
{
    // Collected under the lock and destroyed after it, because each recursive call takes mutex_
    // again. If A owns B and B owns C, the Destroyed events go out as C, B, A.
    std::vector<WindowHandle> owned;
    {
        std::lock_guard lock(mutex_);
        record("destroy");
        Window& w = windows_[window];
        if (!w.exists)
            return;
        // Cleared before anything else happens, so a repeated or re-entrant call returns above and
        // the resource is released once. The entry itself stays, as deliver still needs its link
        // and kind.
        w.exists = false;
        w.visible = false;
        if (w.isOverlay)
            resourceCounts().released(ResourceKind::Window);
        for (const auto& [handle, other] : windows_) {
            if (other.owner == window && other.exists)
                owned.push_back(handle);
        }
    }
    // As the system does, the windows it owns go with it (their last message first).
    for (WindowHandle handle : owned)
        destroyWindow(handle);
    // The window's last message, outside the fake's lock: the object may call back in.
    deliver(window, {WindowEvent::Kind::Destroyed, {}, 0});
}

void FakeOverlayPlatform::setWindowTimer(WindowHandle window, uintptr_t timerId, int periodMs)
{
    std::lock_guard lock(mutex_);
    Window& w = windows_[window];
    // The cover's timer is recorded without an id and its period is mirrored in timerMs; other
    // timers are recorded with their id and live only in timers.
    if (timerId == kCoverTimerId) {
        record(formatText("timer %d", periodMs));
        w.timerMs = periodMs;
    } else {
        record(formatText("timer#%u %d", static_cast<unsigned>(timerId), periodMs));
    }
    // Setting a timer that already runs replaces its period.
    w.timers[timerId] = periodMs;
}

void FakeOverlayPlatform::killWindowTimer(WindowHandle window, uintptr_t timerId)
{
    std::lock_guard lock(mutex_);
    Window& w = windows_[window];
    if (timerId == kCoverTimerId) {
        record("killtimer");
        w.timerMs = 0;
    } else {
        record(formatText("killtimer#%u", static_cast<unsigned>(timerId)));
    }
    // Killing a timer that was never set is still recorded, and erasing it changes nothing.
    w.timers.erase(timerId);
}

// Copies the key and kind under the lock and dispatches after releasing it, so the handler may
// call the fake again. It does not check exists, which is how the Destroyed event still gets
// through after destroyWindow has marked the window gone. Unknown and non-overlay windows get
// nothing and answer false.
bool FakeOverlayPlatform::deliver(WindowHandle window, const WindowEvent& event)
{
    uint32_t key = 0;
    OverlayWindowKind kind = OverlayWindowKind::Cover;
    {
        std::lock_guard lock(mutex_);
        auto it = windows_.find(window);
        if (it == windows_.end() || !it->second.isOverlay)
            return false;
        key = it->second.link;
        kind = it->second.kind;
        // Destroyed is the last event that carries the object's key; anything delivered later goes
        // out with key 0.
        if (event.kind == WindowEvent::Kind::Destroyed)
            it->second.link = 0;
    }
    return WindowObjects::dispatch(key, window, event, WindowObjects::classErrorCategory(kind),
                                   {static_cast<uint32_t>(event.kind), event.timerId, 0});
}

// Only the request is recorded: no paint follows from it, a test calls paintWindow itself.
void FakeOverlayPlatform::invalidateWindow(WindowHandle)
{
    std::lock_guard lock(mutex_);
    record("invalidate");
}

void FakeOverlayPlatform::paintWindow(WindowHandle window, Size size, const std::function<void(Canvas&)>& painter)
{
    // The painter runs before the lock is taken, so it may use the fake while it draws.
    SoftwareCanvas canvas(size.width, size.height);
    painter(canvas);
    Image picture{size.width, size.height, {}};
    // Copied row by row from the top, so pixel x,y lands at index y * width + x.
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            picture.pixels.push_back(canvas.pixels().at(x, y));
    std::lock_guard lock(mutex_);
    record("paint");
    // Only the latest picture of each window is kept.
    painted_[window] = std::move(picture);
}

// Hands out a copy, or an empty image if the window was never painted. destroyWindow leaves the
// picture, so it can be read afterwards.
Image FakeOverlayPlatform::painted(WindowHandle window)
{
    std::lock_guard lock(mutex_);
    auto found = painted_.find(window);
    return found == painted_.end() ? Image{} : found->second;
}
