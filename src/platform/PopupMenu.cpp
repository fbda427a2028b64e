/*
 * Keeps one window handle, 0 until set, readable from any thread.
 */
#include "platform/PopupMenu.h"

#include <atomic>

namespace {
std::atomic<WindowHandle> owner{0};
}

void setPopupMenuOwner(WindowHandle window) { owner = window; }

WindowHandle popupMenuOwner() { return owner.load(); }
