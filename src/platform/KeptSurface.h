#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "core/Geometry.h"
#include "platform/OverlayPlatform.h"

class Canvas;

// A painting surface (on Windows a DIB section in a memory context) with the
// canvas over it.
class PaintSurface {
public:
    virtual ~PaintSurface() = default;
    // The whole surface, rows bottom-up.
    virtual PixelView pixels() = 0;
    virtual Canvas& canvas() = 0;
};

// The one surface that every cover's repaint draws into, kept from repaint to
// repaint: making and zero-filling a fresh bitmap per repaint costs more than
// the layered update itself (fresh memory page-faults), and one surface grown
// to the largest cover keeps memory flat however many tables are open. A cover
// uses the top-left of it; what it shows of the rest is never presented,
// because the platform is told which part changed. It is kept only while
// repaints follow each other (a burst of commands, a table being resized):
// once they stop it goes back to the system, so between hands a HUD holds no
// painting memory, and a fresh surface is made once per burst, not per repaint.
class KeptSurface {
public:
    // Makes a surface of exactly this size, advancing stage through the steps
    // of making it; null and the failed call on failure.
    using Factory = std::function<std::unique_ptr<PaintSurface>(Size size, int& stage, PlatformFailure& failure)>;

    explicit KeptSurface(Factory factory) : factory_(std::move(factory)) {}

    // Begins a repaint of a cover of this size: the surface (made or grown when
    // needed) as the last repaint left it, which its record tells. The repaint holds
    // the surface until its CoverPaint goes; repaints on other threads wait.
    std::unique_ptr<CoverPaint> begin(Size size, int& stage, PlatformFailure& failure);

    // The next repaint makes a new surface (after a failed presentation, whose
    // cause may be the surface itself). Safe while a repaint holds it.
    void discard();

    // Called after each round of repaints and again quietMs later: releases
    // the surface once no repaint has begun for at least quietMs, as far as
    // these calls can tell. Never waits: a surface held by a repaint is in use
    // and stays. True while a surface is still kept.
    bool trim(uint32_t now, uint32_t quietMs);
    // No cover is left to paint: the surface goes at once (unless a repaint holds it).
    void release();

    // The surface a paint from begin() draws on (for the platform's presentation).
    static PaintSurface& surfaceOf(CoverPaint& paint);

    int madeCount() const;
    Size capacity() const;

private:
    class Paint;

    void dropLocked(); // mutex_ held

    Factory factory_;
    mutable std::mutex mutex_; // held by a repaint from begin to the end of its CoverPaint
    std::unique_ptr<PaintSurface> surface_;
    Size capacity_;
    SurfaceRecord record_;
    int made_ = 0;
    // Repaints begun so far, the count the last trim saw and since when it has not changed.
    uint64_t begun_ = 0;
    uint64_t begunSeen_ = 0;
    uint32_t quietSince_ = 0;
    std::atomic<bool> discarded_{false}; // set by a failed presentation, while its paint holds mutex_
};
