#pragma once

#include <cstdint>

#include "core/Geometry.h"

// The flags of one window-position call, with the system's own values (the
// Win32 layer checks them against its headers), so that the portable code
// decides them and native tests can read them.
namespace WindowPosFlag {
constexpr uint32_t NoSize = 0x0001;
constexpr uint32_t NoMove = 0x0002;
constexpr uint32_t NoZOrder = 0x0004;
constexpr uint32_t NoActivate = 0x0010;
constexpr uint32_t ShowWindow = 0x0040;
constexpr uint32_t HideWindow = 0x0080;
constexpr uint32_t NoOwnerZOrder = 0x0200;
constexpr uint32_t AsyncWindowPos = 0x4000;

// What every call on a window of the program carries: the player's tables are
// neither activated nor restacked by it (an owned window raised without
// NoOwnerZOrder drags its owner, the table, up with it).
constexpr uint32_t Required = NoActivate | NoOwnerZOrder;
} // namespace WindowPosFlag

// One window-position call: where the window goes and how the stacking order
// may change. With NoZOrder clear, the window goes directly below insertAfter,
// or to the top of its band when insertAfter is 0.
struct WindowPosition {
    WindowHandle window = 0;
    WindowHandle insertAfter = 0;
    Rect bounds;
    uint32_t flags = 0;
};
