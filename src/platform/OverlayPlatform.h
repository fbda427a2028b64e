#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Geometry.h"
#include "platform/PixelView.h"
#include "platform/WindowPosition.h"

class Canvas;

// How a window is shown: hidden, shown without taking activation, or shown normally.
enum class CoverShow { Hide, ShowNoActivate, Show };

// Which of the overlay's window classes failed to register; None when all did.
enum class WindowClassFailure { None, Cover, Tooltip, Popup, Menu };

// The system's colours that the overlay's ordinary windows are drawn in.
enum class SystemColour { InfoBackground, InfoText, Menu, MenuText, Highlight };

// The kinds of window the program owns, one window class each.
enum class OverlayWindowKind { Cover, Tooltip, Popup, Menu };

// A failed system call: the call's name as the log spells it ("GetDC") and the last error.
struct PlatformFailure {
    std::string call;
    int lastError = 0;
};

// What a kept painting surface holds from the repaints before: a fresh
// surface is all 0; after a repaint, the cover that painted it (its key) and
// the rectangles outside which every pixel is still 0. A repaint that stopped
// half-way leaves it Unknown: anything may be anywhere.
struct SurfaceRecord {
    enum class State { Clear, Painted, Unknown };
    State state = State::Clear;
    uint32_t painter = 0;
    std::vector<Rect> drawn;
};

// The pixels of one repaint and the canvas over them: the top-left of a
// surface that the platform keeps for the next repaint, as the last repaint
// left it; it is the repaint's alone until this goes.
class CoverPaint {
public:
    virtual ~CoverPaint() = default;
    virtual PixelView pixels() = 0;
    virtual Canvas& canvas() = 0;
    // What the surface holds, for the repaint to read and keep up to date.
    virtual SurfaceRecord& record() = 0;
    // The kept surface is made anew for the next repaint.
    virtual void discardSurface() {}
};

// What an update step knows of its table: whether it exists, where its
// client area is on the screen, whether it is minimised and which process
// owns it (0 when the step did not ask).
struct TableState {
    bool exists = false;
    Point clientOrigin;
    Size clientSize;
    bool iconic = false;
    uint32_t processId = 0;
    // The dots per inch the table is shown at; 0 when the step did not ask.
    int dpi = 0;
};

// One monitor: its whole rectangle and its work area (the rectangle less the
// taskbar and docked bars), in screen pixels.
struct MonitorArea {
    Rect bounds;
    Rect workArea;
};

// The steps of making a painting surface, reported through beginCoverPaint's
// stage: the screen's device context, a memory one, the 32-bit bitmap, and
// selecting it for drawing.
namespace CoverPaintStage {
constexpr int ScreenDc = 100;
constexpr int MemoryDc = 101;
constexpr int Bitmap = 102;
constexpr int Select = 103;
} // namespace CoverPaintStage

// The narrow part of the operating system that the overlay's windows need. The
// Win32 layer implements it for real; native tests use a recording fake.
class OverlayPlatform {
public:
    static constexpr uintptr_t kCoverTimerId = 1;

    virtual ~OverlayPlatform() = default;

    // Window queries. The reads return false when the window is gone.
    virtual bool isWindow(WindowHandle window) = 0;
    virtual bool isIconic(WindowHandle window) = 0;
    virtual bool clientOrigin(WindowHandle window, Point& screenOrigin) = 0;
    virtual bool clientSize(WindowHandle window, Size& size) = 0;
    virtual bool windowRect(WindowHandle window, Rect& rect) = 0;
    virtual std::string windowTitle(WindowHandle window) = 0;
    // Where the table's client area is on the screen and how big it is, in
    // the fewest calls (for another process's window each is a trip to the
    // system); the rest of TableState is left as it was. False (exists false)
    // when the window is gone.
    virtual bool readTableClient(WindowHandle window, TableState& state) = 0;
    // Whether the handle's value changes each time the system gives its slot
    // to another window: a full handle carries a reuse count, a truncated one
    // names whatever window holds the slot.
    virtual bool handleCountsReuse(WindowHandle window) = 0;

    // The four overlay window classes, registered once by the caller.
    virtual WindowClassFailure registerWindowClasses() = 0;

    // Any window the program owns, of the kind's class and title, owned by
    // owner. objectKey (a WindowObjects key, 0 for none) is the window's link,
    // in place before its first message. 0 and the last error on failure.
    virtual WindowHandle createOverlayWindow(OverlayWindowKind kind, WindowHandle owner, const Rect& bounds,
                                             uint32_t objectKey, int& lastError) = 0;
    // The window's link to its window object; 0 unlinks, so later messages find nothing.
    virtual void linkWindow(WindowHandle window, uint32_t objectKey) = 0;
    // Shows or hides the window where it is in the stacking order.
    void showWindow(WindowHandle window, CoverShow how);
    // Moves and sizes the window at the top of the Z-order, without taking the
    // activation from the player's table or moving any other window.
    void moveWindow(WindowHandle window, const Rect& bounds);
    // From a thread other than the GUI thread the close is posted.
    virtual void destroyWindow(WindowHandle window) = 0;
    // The window receives timer events with this id every periodMs.
    virtual void setWindowTimer(WindowHandle window, uintptr_t timerId, int periodMs) = 0;
    virtual void killWindowTimer(WindowHandle window, uintptr_t timerId) = 0;
    // Paints an ordinary (not layered) window: painter draws on a canvas of the
    // given size, which then goes to the window at once. GUI thread.
    virtual void paintWindow(WindowHandle window, Size size, const std::function<void(Canvas&)>& painter) = 0;
    virtual Colour systemColour(SystemColour which) = 0;
    // Asks an ordinary window for a Paint event soon; any thread, without waiting.
    virtual void invalidateWindow(WindowHandle window) = 0;

    // The cover: a layered window over a table, linked after it was set up.
    WindowHandle createCover(WindowHandle table, const Rect& bounds, int& lastError)
    {
        return createOverlayWindow(OverlayWindowKind::Cover, table, bounds, 0, lastError);
    }
    void linkCover(WindowHandle cover, uint32_t objectKey) { linkWindow(cover, objectKey); }
    void hideCover(WindowHandle cover) { showWindow(cover, CoverShow::Hide); }
    void startCoverTimer(WindowHandle cover, int periodMs) { setWindowTimer(cover, kCoverTimerId, periodMs); }
    void stopCoverTimer(WindowHandle cover) { killWindowTimer(cover, kCoverTimerId); }
    void destroyCover(WindowHandle cover) { destroyWindow(cover); }
    // Shows the cover directly above its table in the Z-order, keeping its
    // place and size; the table and every other window stay where they are.
    void showCoverAboveTable(WindowHandle cover, WindowHandle table);
    // Moves the layered cover without repainting it.
    virtual void moveCover(WindowHandle cover, Point topLeft) = 0;
    // keepZOrder: the cover stays where it is in the Z-order; otherwise it is
    // also raised, but only to directly above its own table.
    void resizeCover(WindowHandle cover, WindowHandle table, Size size, bool keepZOrder);

    // The one window-position call (SetWindowPos) behind the operations
    // above. False, with the last error, when the system refused it.
    virtual bool setWindowPosition(const WindowPosition& position, int& lastError) = 0;
    // The window directly above this one in the Z-order, among the windows of
    // its band (topmost or not); 0 when it is the top of its band or gone.
    virtual WindowHandle windowAbove(WindowHandle window) = 0;
    // Whether the thread of the window has stopped taking its messages (the
    // system's "not responding"); asking never waits for that thread.
    virtual bool isHungWindow(WindowHandle window) = 0;

    // One repaint: a 32-bit bottom-up buffer at least of the given size,
    // holding what its record says. stage advances through the steps of making
    // the buffer (CoverPaintStage) when one is made; on failure null and the
    // failed call.
    virtual std::unique_ptr<CoverPaint> beginCoverPaint(Size size, int& stage, PlatformFailure& failure) = 0;
    // Hands the painted pixels to the layered window with per-pixel alpha;
    // only `dirty` (cover coordinates) changed since the last presentation,
    // and the window keeps what it showed elsewhere.
    virtual bool presentCover(WindowHandle cover, CoverPaint& paint, const Rect& destination, const Rect& dirty,
                              PlatformFailure& failure) = 0;
    // After repaints: the memory behind beginCoverPaint goes back to the
    // system once no repaint has begun for quietMs. True while it is kept
    // (then ask again quietMs later).
    virtual bool trimCoverPaint(uint32_t now, uint32_t quietMs) = 0;
    // The layered-window entry point; loading fails when the system lacks it.
    virtual bool loadLayeredUpdate(int& lastError) = 0;
    virtual void unloadLayeredUpdate() = 0;

    // System state.
    virtual uint32_t tickCount() = 0;
    virtual void sleepMs(int milliseconds) = 0;
    virtual Size primaryDisplaySize() = 0;
    // Every monitor, in the order the system lists them; false when it cannot.
    virtual bool monitorAreas(std::vector<MonitorArea>& monitors) = 0;
    // The dots per inch at which the window's pixels reach the player: the
    // scale of the monitor it is on where monitors have their own. Never 0.
    virtual int windowDpi(WindowHandle window) = 0;
    // The answer to onGuiThread() (platform/GuiThread.h), which is what callers ask.
    virtual bool isGuiThread() = 0;
    // The process that owns a window; 0 when the window is gone.
    virtual uint32_t windowProcessId(WindowHandle window) = 0;

private:
    // The flags every call carries, plus the asynchronous form off the GUI
    // thread, which made every window of the program: waiting there for the
    // GUI thread could hold a lock it needs.
    uint32_t positionFlags(uint32_t flags);
    // One call; a refusal is logged with its error and leaves the window as it was.
    void positionWindow(const WindowPosition& position);
};

// The installed platform bundle's overlay service; throws when none is installed.
OverlayPlatform& overlayPlatform();
