/*
 * Lends one kept surface to one repaint at a time. begin() locks the mutex, makes or grows the
 * surface if needed, and moves the lock into the returned Paint, whose destruction lets the next
 * repaint in. trim() and release() only try the lock, so they give the surface up between repaints
 * and never wait for one.
 */
#include "platform/KeptSurface.h"

#include <algorithm>

class KeptSurface::Paint : public CoverPaint {
public:
    Paint(std::unique_lock<std::mutex> lock, KeptSurface& owner)
        : lock_(std::move(lock)), owner_(owner), surface_(*owner.surface_)
    {
    }
    PixelView pixels() override { return surface_.pixels(); }
    Canvas& canvas() override { return surface_.canvas(); }
    SurfaceRecord& record() override { return owner_.record_; }
    PaintSurface& surface() { return surface_; }
    void discardSurface() override { owner_.discarded_ = true; }

private:
    std::unique_lock<std::mutex> lock_;
    KeptSurface& owner_;
    PaintSurface& surface_;
};

std::unique_ptr<CoverPaint> KeptSurface::begin(Size size, int& stage, PlatformFailure& failure)
{
    std::unique_lock lock(mutex_);
    const bool tooSmall = size.width > capacity_.width || size.height > capacity_.height;
    // With 800x600 kept, a 600x700 cover is too tall and gets 800x700.
    if (!surface_ || tooSmall || discarded_) {
        // Grown in both directions to the largest cover seen, so covers of
        // different shapes do not make it again in turn.
        const Size wanted{std::max(size.width, capacity_.width), std::max(size.height, capacity_.height)};
        // The old surface goes first, so two never exist together; if the factory then fails, the
        // next begin() tries again.
        surface_.reset();
        capacity_ = {};
        surface_ = factory_(wanted, stage, failure);
        if (!surface_)
            return nullptr;
        capacity_ = wanted;
        discarded_ = false;
        record_ = SurfaceRecord{}; // a fresh surface is all 0
        ++made_;
    }
    ++begun_;
    stage = CoverPaintStage::Select;
    return std::make_unique<Paint>(std::move(lock), *this);
}

// The cast is unchecked: paint must come from begin().
PaintSurface& KeptSurface::surfaceOf(CoverPaint& paint) { return static_cast<Paint&>(paint).surface(); }

void KeptSurface::discard() { discarded_ = true; }

bool KeptSurface::trim(uint32_t now, uint32_t quietMs)
{
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock())
        return true;
    if (!surface_)
        return false;
    // Quiet time counts from the trim that notices new repaints: noticed at 1000 with quietMs 500,
    // a trim at 1400 keeps the surface and one at 1500 drops it.
    if (begun_ != begunSeen_) {
        begunSeen_ = begun_;
        quietSince_ = now;
        return true;
    }
    // Wrap-safe: the tick count turns over every 49 days.
    if (static_cast<int32_t>(now - quietSince_) < static_cast<int32_t>(quietMs))
        return true;
    dropLocked();
    return false;
}

void KeptSurface::release()
{
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (lock.owns_lock())
        dropLocked();
}

// record_ may stay stale, since begin() resets it with the next surface.
void KeptSurface::dropLocked()
{
    surface_.reset();
    capacity_ = {};
}

int KeptSurface::madeCount() const
{
    std::lock_guard lock(mutex_);
    return made_;
}

Size KeptSurface::capacity() const
{
    std::lock_guard lock(mutex_);
    return capacity_;
}
