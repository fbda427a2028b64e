#pragma once

#include <cstdint>

#include "core/Geometry.h"
#include "platform/OverlayPlatform.h"

// A cover's look at its table at each update step, as cheap as the system
// allows, since for another process's window every question is a trip to the
// system. Each step asks one question, where the table's window is, which also
// tells whether it still exists; the client area follows from the last full
// look while the window keeps its size (its frame moves with it), and is asked
// again (two questions) when the size changed and at least every clientCheckMs,
// for a table that changed its frame in place. Whether it is minimised and
// at which DPI it is shown are asked only when that answer changed or the
// monitors did (DisplayChanges); which process owns it, then too and at least
// every ownerCheckMs.
//
// Why that misses nothing:
// - The system moves a minimised window's client area off the screen (to
//   -32000,-32000) and shrinks it to nothing, and a restored one comes back:
//   the minimised state never changes while the client area stays put.
// - A table reaches a monitor of another scale only by moving (its client
//   area changes), or when the monitors change, which is announced.
// - A closed table's handle fails at the next step. For it to name another
//   window by then, the system would have had to hand the handle's slot out
//   so often within that one step that the reuse count in the handle came
//   round (65534 reuses). A handle without that count (a truncated one
//   matches whatever window holds its slot) has its owner asked every step.
class TableReader {
public:
    static constexpr uint32_t ownerCheckMs = 10000;
    static constexpr uint32_t clientCheckMs = 5000;

    // now: the system's millisecond tick count (wrap-safe).
    TableState read(OverlayPlatform& platform, WindowHandle table, uint32_t now);

private:
    // The client area: from the window's place when it only moved, else asked.
    bool readClient(OverlayPlatform& platform, WindowHandle table, uint32_t now, TableState& state);

    bool seen_ = false; // whether the fields below hold the previous look
    Point origin_;
    Size size_;
    bool iconic_ = false;
    int dpi_ = 0;
    uint32_t displays_ = 0;
    uint32_t ownerAskedAt_ = 0;
    Rect window_;            // the window at the previous look
    uint32_t clientAskedAt_ = 0;
};
