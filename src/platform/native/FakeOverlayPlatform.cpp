#include "platform/native/FakeOverlayPlatform.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "core/Format.h"
#include "platform/Canvas.h"
#include "platform/WindowObjects.h"
#include "platform/native/SoftwareCanvas.h"

namespace {

class FakeSurface : public PaintSurface {
public:
    explicit FakeSurface(Size size)
        : buffer_(static_cast<size_t>(size.width) * static_cast<size_t>(size.height), 0),
          view_{buffer_.data(), size.width, size.height, true}, canvas_(view_)
    {
    }
    PixelView pixels() override { return view_; }
    Canvas& canvas() override { return canvas_; }

private:
    std::vector<uint32_t> buffer_;
    PixelView view_;
    SoftwareCanvas canvas_;
};

} // namespace

FakeOverlayPlatform::FakeOverlayPlatform()
    : surface_([this](Size size, int& stage, PlatformFailure& failure) { return makeSurface(size, stage, failure); }),
      guiThread_(std::this_thread::get_id())
{
}

std::unique_ptr<PaintSurface> FakeOverlayPlatform::makeSurface(Size size, int& stage, PlatformFailure& failure)
{
    std::lock_guard lock(mutex_);
    static const char* const steps[] = {"GetDC", "CreateCompatibleDC", "CreateDIBSection"};
    for (int i = 0; i < 3; ++i) {
        stage = 100 + i;
        if (failing(steps[i], failure.lastError)) {
            failure.call = steps[i];
            return nullptr;
        }
    }
    return std::make_unique<FakeSurface>(size);
}

void FakeOverlayPlatform::record(std::string call)
{
    calls_.push_back(std::move(call)); // callers hold mutex_
}

bool FakeOverlayPlatform::failing(const std::string& call, int& lastError)
{
    auto it = failures_.find(call);
    if (it == failures_.end())
        return false;
    lastError = it->second;
    return true;
}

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
    return handle;
}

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

void FakeOverlayPlatform::setIconic(WindowHandle window, bool iconic)
{
    std::lock_guard lock(mutex_);
    windows_[window].iconic = iconic;
}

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
    Window missing;
    missing.exists = false;
    return missing;
}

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

void FakeOverlayPlatform::clearCalls()
{
    std::lock_guard lock(mutex_);
    calls_.clear();
}

Image FakeOverlayPlatform::presented(WindowHandle cover)
{
    std::lock_guard lock(mutex_);
    auto it = presented_.find(cover);
    return it == presented_.end() ? Image{} : it->second;
}

int FakeOverlayPlatform::presentCount()
{
    std::lock_guard lock(mutex_);
    return presentCount_;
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

void FakeOverlayPlatform::setDisplays(Size primary, std::vector<Rect> monitors, bool known)
{
    std::lock_guard lock(mutex_);
    primary_ = primary;
    monitors_ = std::move(monitors);
    monitorsKnown_ = known;
}

bool FakeOverlayPlatform::layeredLoaded()
{
    std::lock_guard lock(mutex_);
    return layeredLoaded_;
}

bool FakeOverlayPlatform::isWindow(WindowHandle window)
{
    std::lock_guard lock(mutex_);
    auto it = windows_.find(window);
    return it != windows_.end() && it->second.exists;
}

const FakeOverlayPlatform::Window* FakeOverlayPlatform::query(WindowHandle window, Point& origin, Size& client)
{
    auto it = windows_.find(window);
    if (it != windows_.end() && !it->second.isOverlay)
        ++tableQueries_;
    if (it == windows_.end() || !it->second.exists)
        return nullptr;
    const Window& found = it->second;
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
    std::lock_guard lock(mutex_);
    state.exists = query(window, state.clientOrigin, state.clientSize) != nullptr;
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
    std::lock_guard lock(mutex_);
    auto it = windows_.find(window);
    if (it == windows_.end() || !it->second.exists)
        return false;
    rect = {it->second.origin.x, it->second.origin.y, it->second.client.width, it->second.client.height};
    return true;
}

std::string FakeOverlayPlatform::windowTitle(WindowHandle window)
{
    std::lock_guard lock(mutex_);
    auto it = windows_.find(window);
    return it == windows_.end() ? std::string() : it->second.title;
}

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
    static const char* const kinds[] = {"", "tooltip ", "popup ", "menu "};
    static const char* const titles[] = {"Glimmerstack3TableCover", "Glimmerstack3TableTooltip",
                                         "Glimmerstack3TablePopup", "Glimmerstack3TableMenu"};
    const int index = static_cast<int>(kind);
    std::lock_guard lock(mutex_);
    record(formatText("create %s%d,%d %dx%d", kinds[index], bounds.x, bounds.y, bounds.width, bounds.height));
    if (failing("CreateWindow", lastError))
        return 0;
    auto found = windows_.find(owner);
    if (owner != 0 && (found == windows_.end() || !found->second.exists)) {
        lastError = 1400; // an invalid owner window, as the system reports it
        return 0;
    }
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
    return handle;
}

void FakeOverlayPlatform::linkWindow(WindowHandle window, uint32_t objectKey)
{
    std::lock_guard lock(mutex_);
    record(objectKey ? "link" : "unlink");
    windows_[window].link = objectKey;
}

void FakeOverlayPlatform::showWindow(WindowHandle window, CoverShow how)
{
    std::lock_guard lock(mutex_);
    static const char* const names[] = {"hide", "shownoactivate", "show"};
    record(std::string(names[static_cast<int>(how)]));
    windows_[window].visible = how != CoverShow::Hide;
}

void FakeOverlayPlatform::moveWindow(WindowHandle window, const Rect& bounds)
{
    std::lock_guard lock(mutex_);
    record(formatText("place %d,%d %dx%d", bounds.x, bounds.y, bounds.width, bounds.height));
    windows_[window].origin = {bounds.x, bounds.y};
    windows_[window].client = {bounds.width, bounds.height};
}

void FakeOverlayPlatform::destroyWindow(WindowHandle window)
{
    std::vector<WindowHandle> owned;
    {
        std::lock_guard lock(mutex_);
        record("destroy");
        Window& w = windows_[window];
        if (!w.exists)
            return;
        w.exists = false;
        w.visible = false;
        if (focus_ == window)
            focus_ = 0;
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
    if (timerId == kCoverTimerId) {
        record(formatText("timer %d", periodMs));
        w.timerMs = periodMs;
    } else {
        record(formatText("timer#%u %d", static_cast<unsigned>(timerId), periodMs));
    }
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
    w.timers.erase(timerId);
}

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
        if (event.kind == WindowEvent::Kind::Destroyed)
            it->second.link = 0;
    }
    return WindowObjects::dispatch(key, window, event, WindowObjects::classErrorCategory(kind),
                                   {static_cast<uint32_t>(event.kind), event.timerId, 0});
}

void FakeOverlayPlatform::placeCoverAboveTable(WindowHandle cover, WindowHandle table)
{
    std::lock_guard lock(mutex_);
    record("placeAboveTable");
    windows_[cover].client = {0, 0};
}

void FakeOverlayPlatform::moveCover(WindowHandle cover, Point topLeft)
{
    std::lock_guard lock(mutex_);
    record(formatText("move %d,%d", topLeft.x, topLeft.y));
    windows_[cover].origin = topLeft;
}

void FakeOverlayPlatform::resizeCover(WindowHandle cover, Size size, bool keepZOrder)
{
    std::lock_guard lock(mutex_);
    record(formatText("resize %dx%d%s", size.width, size.height, keepZOrder ? " keepz" : ""));
    windows_[cover].client = size;
}

std::unique_ptr<CoverPaint> FakeOverlayPlatform::beginCoverPaint(Size size, int& stage, PlatformFailure& failure)
{
    ++paints_;
    return surface_.begin(size, stage, failure);
}

bool FakeOverlayPlatform::presentCover(WindowHandle cover, CoverPaint& paint, const Rect& destination,
                                       const Rect& dirty, PlatformFailure& failure)
{
    std::lock_guard lock(mutex_);
    record(formatText("present %d,%d %dx%d", destination.x, destination.y, destination.width, destination.height));
    presentedDirty_[cover] = dirty;
    if (!layeredLoaded_) {
        failure = {"UpdateLayeredWindow", 127};
        return false;
    }
    if (failing("UpdateLayeredWindow", failure.lastError)) {
        failure.call = "UpdateLayeredWindow";
        return false;
    }
    ++presentCount_;
    if (!keepPresented_)
        return true;
    // Like the system: a window of a new size starts transparent, and only the
    // dirty part is taken from the painted pixels; the rest keeps what it showed.
    const PixelView view = paint.pixels();
    Image& image = presented_[cover];
    if (image.width != destination.width || image.height != destination.height) {
        image.width = destination.width;
        image.height = destination.height;
        image.pixels.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height), 0);
    }
    const int right = std::min({dirty.right(), image.width, view.width});
    const int bottom = std::min({dirty.bottom(), image.height, view.height});
    for (int y = std::max(dirty.y, 0); y < bottom; ++y)
        for (int x = std::max(dirty.x, 0); x < right; ++x)
            image.at(x, y) = view.at(x, y);
    return true;
}

void FakeOverlayPlatform::invalidateWindow(WindowHandle)
{
    std::lock_guard lock(mutex_);
    record("invalidate");
}

void FakeOverlayPlatform::focusWindow(WindowHandle window)
{
    std::lock_guard lock(mutex_);
    record("focus");
    focus_ = window;
}

WindowHandle FakeOverlayPlatform::focus()
{
    std::lock_guard lock(mutex_);
    return focus_;
}

bool FakeOverlayPlatform::loadLayeredUpdate(int& lastError)
{
    std::lock_guard lock(mutex_);
    record("loadLayered");
    if (failing("LoadLibrary", lastError))
        return false;
    layeredLoaded_ = true;
    return true;
}

void FakeOverlayPlatform::unloadLayeredUpdate()
{
    std::lock_guard lock(mutex_);
    record("unloadLayered");
    layeredLoaded_ = false;
    surface_.release();
}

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

bool FakeOverlayPlatform::monitorRects(std::vector<Rect>& monitors)
{
    std::lock_guard lock(mutex_);
    if (!monitorsKnown_)
        return false;
    monitors = monitors_;
    return true;
}

bool FakeOverlayPlatform::isGuiThread()
{
    std::lock_guard lock(mutex_);
    return everyThreadIsGui_ || std::this_thread::get_id() == guiThread_;
}

uint32_t FakeOverlayPlatform::windowProcessId(WindowHandle window)
{
    std::lock_guard lock(mutex_);
    Point origin;
    Size client;
    const Window* found = query(window, origin, client);
    return found ? found->processId : 0;
}

void FakeOverlayPlatform::paintWindow(WindowHandle window, Size size, const std::function<void(Canvas&)>& painter)
{
    SoftwareCanvas canvas(size.width, size.height);
    painter(canvas);
    Image picture{size.width, size.height, {}};
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            picture.pixels.push_back(canvas.pixels().at(x, y));
    std::lock_guard lock(mutex_);
    record("paint");
    painted_[window] = std::move(picture);
}

Image FakeOverlayPlatform::painted(WindowHandle window)
{
    std::lock_guard lock(mutex_);
    auto found = painted_.find(window);
    return found == painted_.end() ? Image{} : found->second;
}

Colour FakeOverlayPlatform::systemColour(SystemColour which)
{
    // Distinct fixed colours, so a test tells them apart.
    static const Colour colours[] = {Colour::fromRgb(255, 255, 225), Colour::fromRgb(0, 0, 0),
                                     Colour::fromRgb(240, 240, 240), Colour::fromRgb(0, 0, 1),
                                     Colour::fromRgb(0, 120, 215)};
    return colours[static_cast<int>(which)];
}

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

Rect FakeOverlayPlatform::presentedDirty(WindowHandle cover)
{
    std::lock_guard lock(mutex_);
    auto found = presentedDirty_.find(cover);
    return found == presentedDirty_.end() ? Rect{} : found->second;
}

void FakeOverlayPlatform::setProcessId(WindowHandle window, uint32_t processId)
{
    std::lock_guard lock(mutex_);
    windows_[window].processId = processId;
}
