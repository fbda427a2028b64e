#pragma once

#include <memory>
#include <string>

#include "core/Log.h"
#include "overlay/MonitorPlacement.h"
#include "overlay/OverlayLock.h"
#include "overlay/WindowPorts.h"
#include "platform/Canvas.h"
#include "platform/OverlayPlatform.h"
#include "platform/WindowObject.h"
#include "platform/WindowObjects.h"

// The part every "one of its kind in the process" window shares (the tooltip,
// the popup): the current object of the kind, kept under the overlay lock; a
// new one closes the one before; a window destroyed by any path (its owner
// going away takes it along) stops being current, and events that reach a
// window no longer current (its close still on the way) do nothing. T derives
// from it and has open(WindowHandle), which adopts the created window and
// calls becomeCurrent.
template <typename T>
class CurrentWindow : public WindowObject, public std::enable_shared_from_this<T> {
public:
    // The current window object of the kind, or null. The caller holds the overlay lock.
    static std::shared_ptr<T> current() { return slot(); }

    // Makes a window of the kind for object and lets the object adopt it; a
    // window that cannot be made is logged with failureText. GUI thread.
    static void create(const std::shared_ptr<T>& object, OverlayWindowKind kind, WindowHandle owner, Point at,
                       const char* failureText)
    {
        const uint32_t key = WindowObjects::add(object);
        int lastError = 0;
        const WindowHandle window = object->ports_.windows.createOverlayWindow(kind, owner, {at.x, at.y, 10, 10},
                                                                                key, lastError);
        if (!window) {
            WindowObjects::remove(key);
            writeLog("WindowCoverCreator (Error)", failureText);
            return;
        }
        object->open(window);
    }

    WindowHandle window() const { return window_; }
    Size size() const { return size_; }

    // Events are handled under the overlay lock, on the current object only.
    bool onWindowEvent(WindowHandle window, const WindowEvent& event) override
    {
        TimedMutexLocker lock(overlayLock(), 500);
        if (!lock.isLocked())
            return false;
        if (event.kind == WindowEvent::Kind::Destroyed) {
            onDestroyed(window);
            if (isCurrent())
                slot().reset();
            return false;
        }
        if (!isCurrent())
            return false;
        if (event.kind == WindowEvent::Kind::Paint) {
            ports_.windows.paintWindow(window, size_, [this](Canvas& canvas) { paint(canvas); });
            return true;
        }
        onCurrentWindowEvent(event);
        return false;
    }

    virtual void paint(Canvas& canvas) = 0;

    // No current window of the kind; for tests.
    static void resetForTesting() { slot().reset(); }

protected:
    explicit CurrentWindow(const WindowPorts& ports) : ports_(ports) {}

    // Adopts the window and makes this object current, closing the one before.
    // False when the overlay lock could not be had: nobody could close the
    // window then, so it is taken down again.
    bool becomeCurrent(WindowHandle window)
    {
        window_ = window;
        TimedMutexLocker lock(overlayLock(), 500);
        if (!lock.isLocked()) {
            ports_.windows.destroyWindow(window);
            return false;
        }
        if (const std::shared_ptr<T> previous = slot(); previous && previous.get() != this)
            previous->close();
        slot() = this->shared_from_this();
        return true;
    }

    bool isCurrent() const { return slot().get() == this; }

    // Places the window at `at` with its size, kept on one monitor, at the top
    // of the others; shows it without taking the focus and starts its timer.
    void showAt(Point at, int timerMs)
    {
        OverlayPlatform& platform = ports_.windows;
        clampToMonitor(platform, at, size_.width, size_.height);
        platform.moveWindow(window_, {at.x, at.y, size_.width, size_.height});
        platform.showWindow(window_, CoverShow::ShowNoActivate);
        platform.setWindowTimer(window_, kTimerId, timerMs);
    }

    // The window's one timer.
    static constexpr uintptr_t kTimerId = 1;

    // Every event but Paint and Destroyed, for the current object, under the overlay lock.
    virtual void onCurrentWindowEvent(const WindowEvent& event) = 0;
    // The window's last event, whether current or not.
    virtual void onDestroyed(WindowHandle) {}

    // This object is no longer current (when it was). Takes the overlay lock.
    void stopBeingCurrent()
    {
        TimedMutexLocker lock(overlayLock(), 500);
        if (lock.isLocked() && isCurrent())
            slot().reset();
    }

    const WindowPorts ports_;
    WindowHandle window_ = 0;
    Size size_;

private:
    static std::shared_ptr<T>& slot()
    {
        static std::shared_ptr<T> current;
        return current;
    }
};
