// The fake's layered drawing of covers: the painting surface, the presentations it
// records, the cover's moves.
#include "platform/native/FakeOverlayPlatform.h"

#include <algorithm>

#include "core/Format.h"
#include "core/ResourceCounts.h"
#include "platform/Canvas.h"
#include "platform/native/SoftwareCanvas.h"
#include "platform/native/TrueTypeText.h"

namespace {

// Stands in for the system's drawing surface: a zeroed 32-bit pixel buffer, a view over it and a
// canvas that draws through the view. makeSurface builds one when the kept surface needs it,
// beginCoverPaint hands out a paint on it, and presentCover copies the painted pixels into the
// image kept for the cover.
class FakeSurface : public PaintSurface {
public:
    FakeSurface(Size size, TrueTypeFace* face)
        : buffer_(static_cast<size_t>(size.width) * static_cast<size_t>(size.height), 0),
          view_{buffer_.data(), size.width, size.height, true}
    {
        // The face is chosen once, here, so a later setTextFace affects only surfaces made after
        // it.
        if (face)
            canvas_ = std::make_unique<TrueTypeCanvas>(view_, *face);
        else
            canvas_ = std::make_unique<SoftwareCanvas>(view_);
    }
    PixelView pixels() override { return view_; }
    Canvas& canvas() override { return *canvas_; }

private:
    // What the system's surface holds: a memory context and a bitmap.
    CountedResource dc_{ResourceKind::DeviceContext};
    CountedResource bitmap_{ResourceKind::GdiObject};
    // The order of these three matters: view_ takes its pointer from buffer_ and canvas_ is built
    // on view_, so each must be initialised after the one above it. The buffer must not be resized
    // later, or the view would point at freed memory.
    std::vector<uint32_t> buffer_;
    PixelView view_;
    std::unique_ptr<SoftwareCanvas> canvas_;
};

} // namespace

// Walks through the three creation steps the real surface needs. On failure, stage names the step
// that failed, so a refused "CreateDIBSection" leaves ScreenDc + 2, and the result is null.
std::unique_ptr<PaintSurface> FakeOverlayPlatform::makeSurface(Size size, int& stage, PlatformFailure& failure)
{
    std::lock_guard lock(mutex_);
    static const char* const steps[] = {"GetDC", "CreateCompatibleDC", "CreateDIBSection"};
    for (int i = 0; i < 3; ++i) {
        stage = CoverPaintStage::ScreenDc + i;
        // Injected failures come before the resource limit, so they are not reported to
        // resourceCounts().
        if (failing(steps[i], failure.lastError)) {
            failure.call = steps[i];
            return nullptr;
        }
        const ResourceKind kind = i == 2 ? ResourceKind::GdiObject : ResourceKind::DeviceContext;
        if (!resourceCounts().mayCreate(kind)) {
            failure = {steps[i], kNotEnoughMemory};
            resourceCounts().creationFailed(kind, steps[i], kNotEnoughMemory);
            return nullptr;
        }
    }
    return std::make_unique<FakeSurface>(size, textFace_.load());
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

bool FakeOverlayPlatform::layeredLoaded()
{
    std::lock_guard lock(mutex_);
    return layeredLoaded_;
}

void FakeOverlayPlatform::moveCover(WindowHandle cover, Point topLeft)
{
    std::lock_guard lock(mutex_);
    record(formatText("move %d,%d", topLeft.x, topLeft.y));
    windows_[cover].origin = topLeft;
}

// Takes no lock here: surface_ may call back into makeSurface, which locks mutex_ itself, and that
// mutex is not recursive.
std::unique_ptr<CoverPaint> FakeOverlayPlatform::beginCoverPaint(Size size, int& stage, PlatformFailure& failure)
{
    ++paints_;
    return surface_.begin(size, stage, failure);
}

// The call and its dirty rectangle are noted before anything can fail, so calls() and
// presentedDirty() also show refused attempts, while presentCount() rises only for accepted ones.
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
    // Only the size is compared: a cover that merely moved keeps its old pixels outside the dirty
    // part.
    if (image.width != destination.width || image.height != destination.height) {
        image.width = destination.width;
        image.height = destination.height;
        image.pixels.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height), 0);
    }
    // Clipped to both the kept image and the painted view, since either may be smaller than the
    // dirty rectangle. With both 100 wide, a dirty part from x = -5 to 110 copies columns 0 to 99.
    const int right = std::min({dirty.right(), image.width, view.width});
    const int bottom = std::min({dirty.bottom(), image.height, view.height});
    for (int y = std::max(dirty.y, 0); y < bottom; ++y)
        for (int x = std::max(dirty.x, 0); x < right; ++x)
            image.at(x, y) = view.at(x, y);
    return true;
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

// Until loadLayeredUpdate succeeds again, presentCover fails. Images already presented stay
// readable.
void FakeOverlayPlatform::unloadLayeredUpdate()
{
    std::lock_guard lock(mutex_);
    record("unloadLayered");
    layeredLoaded_ = false;
    surface_.release();
}

Rect FakeOverlayPlatform::presentedDirty(WindowHandle cover)
{
    std::lock_guard lock(mutex_);
    auto found = presentedDirty_.find(cover);
    return found == presentedDirty_.end() ? Rect{} : found->second;
}
