#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/Geometry.h"
#include "platform/OverlayPlatform.h"
#include "platform/WindowEvent.h"

class WindowObject;

// The one registry between the program's windows and their objects. A window
// holds a key (never reused, 0 meaning none); the registry holds a weak
// reference, so a window whose object has gone finds nothing.
namespace WindowObjects {

uint32_t add(std::weak_ptr<WindowObject> object);
// For an object that needs its key before it can be registered (the HUD).
uint32_t reserveKey();
void add(uint32_t key, std::weak_ptr<WindowObject> object);
void remove(uint32_t key);
// The object, or null when it is gone or the key is 0.
std::shared_ptr<WindowObject> find(uint32_t key);

// The message a window procedure received, for the error report.
struct RawMessage {
    uint32_t message = 0;
    uintptr_t wParam = 0;
    uintptr_t lParam = 0;
};

// The one guarded dispatch every window procedure uses: delivers the event to
// the object linked by key and answers whether it was consumed. Everything an
// object throws is caught and reported under the object's error category (the
// class's, when no object was found). Destroyed also removes the registry
// entry; the caller clears the window's link.
bool dispatch(uint32_t key, WindowHandle window, const WindowEvent& event, const char* classCategory,
              const RawMessage& raw);

// The category a window procedure reports under when its window has no object:
// "WUSC (Error)" for the cover, "WTC (Error)" for the tooltip, "WPC (Error)"
// for the popup and the menu.
const char* classErrorCategory(OverlayWindowKind kind);

} // namespace WindowObjects

// The report of an exception that escaped a window's handling: one log line
// under the category ("WUSC (Error)" for the cover) and the fatal-error
// report. what is empty for an exception without text.
void reportWindowProcedureError(const std::string& category, const std::string& what, uintptr_t window,
                                uint32_t message, uintptr_t wParam, uintptr_t lParam);
