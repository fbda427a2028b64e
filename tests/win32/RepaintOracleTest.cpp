// The partial repaint on the real painting surface, with GDI's text and the
// layered update: over a random sequence of changes on two covers that share
// the one kept bitmap, the bitmap after each repaint holds, over the cover, just
// what a full redraw on a fresh GDI canvas gives, and every layered update of
// the changed part succeeds.
#include <gtest/gtest.h>

#include <windows.h>

#include <random>
#include <string>
#include <vector>

#include "core/ThreadIdentity.h"
#include "items/DrawKey.h"
#include "items/TableItemServerGroup.h"
#include "items/TableItemServerGroupNL.h"
#include "items/TableItemServerHorzLine.h"
#include "items/TableItemServerText.h"
#include "overlay/CoverPicture.h"
#include "overlay/CoverPixels.h"
#include "overlay/WindowClasses.h"
#include "platform/OverlayPlatform.h"
#include "platform/win32/GdiCanvas.h"
#include "platform/win32/Win32Platform.h"
#include "LayeredTestPlatform.h"

namespace {

// One cover with its window, its items and the picture that plan() compares new items with. A
// repaint also uses a bare one, with items only, to hand the visible items to drawnItems.
struct OracleCover {
    WindowHandle window = 0;
    Size size;
    std::vector<ItemRef> items; // in drawing order
    // Holds the texts inside the seats as well as the free-standing one, so that a change can
    // reach into a group.
    std::vector<SharedPtr<TableItemServerText>> texts;
    CoverPicture picture;
};

// Adds the new text to cover.texts only; the caller puts it into a grid or into cover.items.
SharedPtr<TableItemServerText> text(OracleCover& cover, const std::string& value, int x, int y)
{
    auto item = makeShared<TableItemServerText>(1, "stat", value, Colour{0xFFFFFF}, Colour{0x202020},
                                                "9,74,Tahoma,90,92,false", x, y, "", "", 1, 512, Array<ColourRange>());
    item->setText(value);
    cover.texts.push_back(item);
    return item;
}

// Builds a group from seven grid entries: two rows of two texts, each ended by a
// TableItemServerGroupNL, then a line. The texts read "0" and "3", then "11" and "10". Only the
// group is given a place on the cover.
ItemRef seat(OracleCover& cover, int x, int y)
{
    Array<ItemRef> grid;
    for (int row = 0; row < 2; ++row) {
        grid.add(text(cover, std::to_string(row * 11), 0, 0));
        grid.add(text(cover, std::to_string(row * 7 + 3), 0, 0));
        grid.add(makeShared<TableItemServerGroupNL>(0));
    }
    grid.add(makeShared<TableItemServerHorzLine>(0, Colour{0x00FFFF}, Colour{0}));
    ItemRef group = makeShared<TableItemServerGroup>(2, "seat", 2, 1, false, Colour{0x401010}, grid);
    group->setPosition(x, y);
    return group;
}

// Describes the items for the repaint plan, in the same order as cover.items, so that an index
// into one list fits the other. The entries hold raw pointers, so the items must outlive them.
std::vector<DrawnItem> drawnItems(OracleCover& cover)
{
    std::vector<DrawnItem> drawn;
    for (const ItemRef& item : cover.items) {
        // Runs before the key and the size are read, so that both follow a text changed since the
        // last repaint.
        item->calculate();
        DrawKey key;
        item->addDrawKey(key);
        // Opacity is applied by drawOne after the item has drawn itself, so it goes into the key
        // here: a change of transparency alone must still be noticed.
        key.add(item->getTransparency());
        const Point at = item->getPosition();
        const Size size = item->getSize();
        drawn.push_back({item.raw(), key.value(), {at.x, at.y, size.width, size.height}});
    }
    return drawn;
}

// Both the planned repaint and the full redraw paint through this function, so they can differ
// only in what is painted, and over what. The opacity is applied to the canvas's clip area, which
// therefore has to be set before the call.
void drawOne(Canvas& canvas, const PixelView& pixels, const ItemRef& item, const Rect& at)
{
    item->draw(canvas, at.x, at.y, at.width, at.height, 0);
    applyOpacity(pixels, canvas.clip(), item->getTransparency());
}

class RepaintOracleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        int lastError = 0;
        platform = installLayeredTestPlatform(lastError);
        ASSERT_TRUE(platform) << lastError;
        const Size sizes[] = {{420, 300}, {360, 260}};
        // Room for both covers up front, so that adding the second does not move the first.
        covers.reserve(2);
        for (const Size& size : sizes) {
            covers.emplace_back();
            OracleCover& cover = covers.back();
            cover.size = size;
            cover.window = platform->createCover(0, {60, 60, size.width, size.height}, lastError);
            ASSERT_NE(cover.window, 0u) << lastError;
            platform->showWindow(cover.window, CoverShow::ShowNoActivate);
            // Close enough together that moves often land on another item.
            for (int s = 0; s < 4; ++s)
                cover.items.push_back(seat(cover, 20 + 70 * s, 20 + 30 * (s % 2)));
            cover.items.push_back(text(cover, "42.5", 150, 150));
            for (const ItemRef& item : cover.items)
                item->setVisible(true);
        }
    }

    // Also runs when SetUp stopped at a failed assertion, so the platform and the windows may be
    // unset.
    void TearDown() override
    {
        for (const OracleCover& cover : covers)
            if (cover.window)
                DestroyWindow(reinterpret_cast<HWND>(cover.window));
        if (platform)
            platform->unloadLayeredUpdate();
    }

    // Makes one random change. Of ten kinds, four set a text, one a background, two a position,
    // one flips visibility, one sets transparency and one alters the cover's width.
    void change(OracleCover& cover, std::mt19937& random)
    {
        const int kind = static_cast<int>(random() % 10);
        // Picked before the kind is looked at, so every call takes this random number even when
        // the item goes unused.
        ItemRef& item = cover.items[random() % cover.items.size()];
        if (kind < 4) {
            // The number becomes text with six decimals: 425 gives "42.500000".
            cover.texts[random() % cover.texts.size()]->setText(std::to_string(random() % 1000 / 10.0));
        } else if (kind < 5) {
            cover.texts[random() % cover.texts.size()]->setBack(Colour{static_cast<uint32_t>(random() & 0xFFFFFF)});
        } else if (kind < 7) {
            // Gives x from -30 to 269 and y from -20 to 179, so items can stick out over the left
            // and top edges.
            item->setPosition(static_cast<int>(random() % 300) - 30, static_cast<int>(random() % 200) - 20);
        } else if (kind < 8) {
            item->setVisible(!item->isVisible());
        } else if (kind < 9) {
            item->setTransparency(static_cast<int>(random() % 3) * 30);
        } else {
            // The cast to int comes before the subtraction, which gives -10 to 10.
            cover.size.width += static_cast<int>(random() % 21) - 10;
        }
    }

    // One repaint of the cover, checked against a full redraw.
    void repaint(OracleCover& cover, int step)
    {
        // Hidden items are left out altogether, so hiding one looks to the plan like an item that
        // is gone.
        std::vector<ItemRef> shown;
        for (const ItemRef& item : cover.items)
            if (item->isVisible())
                shown.push_back(item);
        OracleCover visible;
        visible.items = shown;
        const std::vector<DrawnItem> drawn = drawnItems(visible);
        const RepaintPlan plan = cover.picture.plan(drawn, cover.size, 96);
        // Happens, for example, when the change only touched a hidden item.
        if (plan.nothing) {
            cover.picture.presented(drawn, cover.size, 96);
            return;
        }
        int stage = 0;
        PlatformFailure failure;
        std::unique_ptr<CoverPaint> paint = platform->beginCoverPaint(cover.size, stage, failure);
        ASSERT_TRUE(paint) << failure.call;
        struct Context {
            CoverPaint& paint;
            const std::vector<ItemRef>& items;
            const std::vector<DrawnItem>& drawn;
        } context{*paint, shown, drawn};
        // The cover's position in covers plus one, 1 or 2, tells the two covers apart on the
        // shared bitmap. The subtraction is valid only for a cover that is an element of covers.
        // The callback captures nothing, so all it needs goes through the context.
        paintPlan(*paint, static_cast<uint32_t>(&cover - covers.data()) + 1, cover.size, drawn, plan,
                  [](void* c, size_t i) {
                      Context& d = *static_cast<Context*>(c);
                      drawOne(d.paint.canvas(), d.paint.pixels(), d.items[i], d.drawn[i].rect);
                  }, &context);

        GdiCanvas full(cover.size.width, cover.size.height);
        ASSERT_TRUE(full.isValid());
        for (size_t i = 0; i < shown.size(); ++i) {
            // Without this clip the item's opacity would also be applied to pixels outside its
            // rectangle.
            full.setClip(drawn[i].rect);
            full.setTextColour(Colour{0});
            drawOne(full, full.pixels(), shown[i], drawn[i].rect);
        }
        const PixelView painted = paint->pixels();
        for (int y = 0; y < cover.size.height; ++y)
            for (int x = 0; x < cover.size.width; ++x)
                ASSERT_EQ(painted.at(x, y), full.pixels().at(x, y))
                    << "step " << step << " at " << x << "," << y << ": the bitmap differs from a full redraw";

        // The width may have changed since the last repaint, so the window is resized before its
        // rectangle is read back for presenting.
        platform->resizeCover(cover.window, 0, cover.size, true);
        Rect destination;
        platform->windowRect(cover.window, destination);
        ASSERT_TRUE(platform->presentCover(cover.window, *paint, destination, plan.presented, failure))
            << "step " << step << ": " << failure.lastError;
        // Recorded only once the update has succeeded, since the next plan builds on it.
        cover.picture.presented(drawn, cover.size, 96);
    }

    OverlayPlatform* platform = nullptr;
    std::vector<OracleCover> covers;
};

TEST_F(RepaintOracleTest, EveryRepaintedBitmapEqualsAFullRedrawOnGdi)
{
    // The fixed seed gives the same sequence on each run, so a step named in a failure can be
    // reached again.
    std::mt19937 random(25);
    // Runs of repaints on one cover (its own picture on the bitmap) between
    // passes to the other one (which finds the first one's items to clear).
    for (int step = 0; step < 200;) {
        OracleCover& cover = covers[random() % covers.size()];
        // The inner loop counts the steps, so a run of five that begins at step 199 is finished
        // and ends the test at 204.
        for (int run = 1 + static_cast<int>(random() % 5); run > 0; --run, ++step) {
            for (int n = 1 + static_cast<int>(random() % 2); n > 0; --n)
                change(cover, random);
            repaint(cover, step);
            // A failed ASSERT leaves only repaint itself, so the test has to stop here on its own.
            if (HasFatalFailure())
                return;
        }
    }
}

} // namespace
