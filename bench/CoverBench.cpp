// Costs of a cover's update step: a full repaint of a busy 9-seat cover on the
// software canvas, the opacity pass against a plain pass over the same pixels,
// and the idle step that runs every tick when nothing changed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/HudWindowMain.h"
#include "core/Settings.h"
#include "items/TableItemServerGroup.h"
#include "items/TableItemServerGroupNL.h"
#include "items/TableItemServerText.h"
#include "overlay/CoverPixels.h"
#include "overlay/CoverSchedule.h"
#include "overlay/OverlayState.h"
#include "overlay/TableHud.h"
#include "overlay/WindowUpdaterServer.h"
#include "platform/native/FakeOverlayPlatform.h"
#include "platform/native/NativePlatform.h"

namespace {

constexpr Size kTable{1000, 750};

Array<ColourRange> statRanges()
{
    Array<ColourRange> ranges;
    ranges.add({0, 15, 0x0000FF});
    ranges.add({15, 30, 0x00FF00});
    ranges.add({30, 100, 0xFF0000});
    return ranges;
}

// One seat: a grid group of 15 statistics, five rows of three.
ItemRef seatGrid(int seat, Point at)
{
    Array<ItemRef> grid;
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 3; ++column) {
            const std::string value = std::to_string(seat * 7 + row * 3 + column) + ".5";
            auto text = makeShared<TableItemServerText>(100 * seat + 3 * row + column, "stat", value,
                                                        Colour{0xFFFFFF}, Colour{0x202020}, "8,74,Tahoma,90,90,false",
                                                        0, 0, "", "%", 1, column == 0 ? 0 : 512, statRanges());
            text->setText(value);
            grid.add(text);
        }
        grid.add(makeShared<TableItemServerGroupNL>(0));
    }
    ItemRef group = makeShared<TableItemServerGroup>(1000 + seat, "seat", 2, 1, false, Colour{0x101010}, grid);
    group->setPosition(at.x, at.y, false);
    group->setVisible(true);
    return group;
}

// A 1000x750 table with the nine seats around an oval, its cover made and sized.
struct BusyCover {
    FakeOverlayPlatform platform;
    std::unique_ptr<HudWindowMain> frame;
    TableRef hud;
    std::vector<Rect> itemRects; // in cover coordinates

    BusyCover()
    {
        installNativePlatformForTesting({.overlay = &platform, .schedule = &platform});
        CoverSchedule::resetForTesting();
        Settings::resetForTesting();
        resetOverlayStateForTesting();
        platform.setKeepPresented(false);
        frame = std::make_unique<HudWindowMain>(nullptr);
        frame->install();
        const WindowHandle table = platform.addTable({100, 100}, kTable, "Busy");
        hud = TableRef(new WindowUpdaterServer(1, table, "Stars", "layout", {1000, 0, 1000, 750}, 0));
        frame->onTimer();
        for (int seat = 0; seat < 9; ++seat) {
            const double angle = seat * 2 * 3.14159265 / 9;
            const Point at{static_cast<int>(450 + 380 * std::cos(angle)), static_cast<int>(320 + 280 * std::sin(angle))};
            hud->addTableItem(seatGrid(seat, at), 10);
        }
        hud->update();
        const Point margin = coverMargin();
        for (const ItemRef& item : hud->hud().itemsSnapshot()) {
            const Point at = item->getPosition();
            const Size size = item->getSize();
            itemRects.push_back({at.x + margin.x, at.y + margin.y, size.width, size.height});
        }
    }

    ~BusyCover()
    {
        hud = TableRef();
        frame.reset();
        CoverSchedule::resetForTesting();
        installNativePlatformForTesting();
    }
};

void BM_RepaintBusyCover(benchmark::State& state)
{
    BusyCover cover;
    for (auto _ : state) {
        cover.hud->refresh();
        cover.hud->update();
    }
    long pixels = 0;
    for (const Rect& r : cover.itemRects)
        pixels += static_cast<long>(r.width) * r.height;
    state.counters["itemPixels"] = static_cast<double>(pixels);
    state.counters["presents"] = cover.platform.presentCount();
}
BENCHMARK(BM_RepaintBusyCover)->Unit(benchmark::kMicrosecond);

void BM_IdleUpdateStep(benchmark::State& state)
{
    BusyCover cover;
    const int before = cover.platform.presentCount();
    for (auto _ : state)
        cover.hud->update();
    if (cover.platform.presentCount() != before)
        state.SkipWithError("an idle step repainted");
}
BENCHMARK(BM_IdleUpdateStep)->Unit(benchmark::kMicrosecond);

// The opacity pass over the busy cover's item rectangles...
void BM_OpacityPassBusyCover(benchmark::State& state)
{
    BusyCover cover;
    const Size size{kTable.width + 100, kTable.height + 100};
    std::vector<uint32_t> buffer(static_cast<size_t>(size.width) * size.height, 0x00336699);
    const PixelView view{buffer.data(), size.width, size.height, true};
    for (auto _ : state) {
        for (const Rect& r : cover.itemRects)
            applyOpacity(view, r, 10);
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(BM_OpacityPassBusyCover)->Unit(benchmark::kMicrosecond);

// ...against a plain pass that only sets alpha on the same pixels.
void BM_PlainPassBusyCover(benchmark::State& state)
{
    BusyCover cover;
    const Size size{kTable.width + 100, kTable.height + 100};
    std::vector<uint32_t> buffer(static_cast<size_t>(size.width) * size.height, 0x00336699);
    const PixelView view{buffer.data(), size.width, size.height, true};
    for (auto _ : state) {
        for (const Rect& r : cover.itemRects) {
            for (int y = std::max(r.y, 0); y < std::min(r.bottom(), size.height); ++y) {
                uint32_t* row = view.row(y);
                for (int x = std::max(r.x, 0); x < std::min(r.right(), size.width); ++x)
                    row[x] |= 0xFF000000u;
            }
        }
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(BM_PlainPassBusyCover)->Unit(benchmark::kMicrosecond);

} // namespace
