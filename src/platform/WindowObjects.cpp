/*
 * Routes window events to their objects through numeric keys, and turns an exception that escapes
 * a handler into a log line and an error message. A key is reserved first and then tied to a weak
 * reference, so the table does not keep an object alive. dispatch looks the key up, holds a strong
 * reference while the object handles the event, and drops the entry on Destroyed. The table is
 * guarded by registryMutex, which is released before the handler runs, so a handler may itself
 * add, find or remove.
 */
#include "platform/WindowObjects.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <unordered_map>

#include "core/Format.h"
#include "core/Log.h"
#include "platform/WindowObject.h"

namespace {

std::mutex registryMutex;
std::unordered_map<uint32_t, std::weak_ptr<WindowObject>>& registry()
{
    static std::unordered_map<uint32_t, std::weak_ptr<WindowObject>> table;
    return table;
}
std::atomic<uint32_t> lastKey{0};

} // namespace

namespace WindowObjects {

uint32_t reserveKey()
{
    // Several threads may reserve at once, as each increment yields its own value. After
    // 0xffffffff the counter wraps to 0, the loop steps once more and the key is 1.
    uint32_t key = ++lastKey;
    // 0 means "no object" in a window's link.
    while (key == 0)
        key = ++lastKey;
    return key;
}

void add(uint32_t key, std::weak_ptr<WindowObject> object)
{
    std::lock_guard lock(registryMutex);
    registry()[key] = std::move(object);
}

uint32_t add(std::weak_ptr<WindowObject> object)
{
    const uint32_t key = reserveKey();
    add(key, std::move(object));
    return key;
}

void remove(uint32_t key)
{
    std::lock_guard lock(registryMutex);
    registry().erase(key);
}

std::shared_ptr<WindowObject> find(uint32_t key)
{
    if (key == 0)
        return nullptr;
    std::lock_guard lock(registryMutex);
    auto it = registry().find(key);
    // An expired reference gives null just as an unknown key does; its entry stays until remove.
    return it == registry().end() ? nullptr : it->second.lock();
}

bool dispatch(uint32_t key, WindowHandle window, const WindowEvent& event, const char* classCategory,
              const RawMessage& raw)
{
    const char* category = classCategory;
    bool consumed = false;
    try {
        // Held for the call: the object cannot go while it handles its event.
        if (const std::shared_ptr<WindowObject> object = find(key)) {
            // Read before the event, so that a throw is reported under it. The text must outlive
            // the object, whose reference is released before a catch block runs.
            category = object->errorCategory();
            consumed = object->onWindowEvent(window, event);
        }
    } catch (const std::exception& e) {
        reportWindowProcedureError(category, e.what(), window, raw.message, raw.wParam, raw.lParam);
        consumed = false;
    } catch (...) {
        reportWindowProcedureError(category, "", window, raw.message, raw.wParam, raw.lParam);
        consumed = false;
    }
    // However the window goes, nothing may find its object through it afterwards.
    if (event.kind == WindowEvent::Kind::Destroyed && key != 0) {
        // Reached after a throw too, since both catch blocks carry on to here.
        remove(key);
        return false;
    }
    return consumed;
}

const char* classErrorCategory(OverlayWindowKind kind)
{
    switch (kind) {
    case OverlayWindowKind::Cover:
        return "WUSC (Error)";
    case OverlayWindowKind::Tooltip:
        return "WTC (Error)";
    case OverlayWindowKind::Popup:
    case OverlayWindowKind::Menu:
        break;
    }
    return "WPC (Error)";
}

} // namespace WindowObjects

void reportWindowProcedureError(const std::string& category, const std::string& what, uintptr_t window,
                                uint32_t message, uintptr_t wParam, uintptr_t lParam)
{
    const std::string text = what.empty() ? "Unknown" : what;
    writeLog(category, formatText("Exception: %s (0x%08x, 0x%08x, 0x%08x, 0x%08x)", text.c_str(),
                                  static_cast<unsigned>(window), message, static_cast<unsigned>(wParam),
                                  static_cast<unsigned>(lParam)));
    logMessageBox("An error occurred in the internal Hud object thread.\nException: " + text +
                      "\n\nPlease restart Glimmerstack.",
                  "Fatal Hud Error", 0x204, nullptr, 0);
}
