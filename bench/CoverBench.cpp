// Costs of a cover's update step: a full repaint of a busy 9-seat cover on the
// software canvas after every statistic changed, the client's refresh when
// nothing changed, the opacity pass against a plain pass over the same pixels,
// and the idle step that runs every tick when nothing changed. Each fails when
// its work stops happening (a repaint not presented, a step that never looked
// at its table), so a figure can never come from an early return.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <optional>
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
#include "platform/native/FakePointerPlatform.h"
#include "platform/native/FakePopupMenu.h"
#include "platform/native/NativePlatform.h"
#include "platform/native/TrueTypeText.h"
#include "resources/FontManager.h"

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

using Statistic = SharedPtr<TableItemServerText>;

std::string statValue(int seat, int row, int column, int round)
{
    // Every other round adds 50: each statistic's digits and colour range change.
    return std::to_string(seat * 7 + row * 3 + column + (round % 2) * 50) + ".5";
}

// One seat: a grid group of 15 statistics, five rows of three.
ItemRef seatGrid(int seat, Point at, std::vector<Statistic>& stats)
{
    Array<ItemRef> grid;
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 3; ++column) {
            const std::string value = statValue(seat, row, column, 0);
            auto text = makeShared<TableItemServerText>(100 * seat + 3 * row + column, "stat", value,
                                                        Colour{0xFFFFFF}, Colour{0x202020}, "8,74,Tahoma,90,90,false",
                                                        0, 0, "", "%", 1, column == 0 ? 0 : 512, statRanges());
            text->setText(value);
            stats.push_back(text);
            grid.add(text);
        }
        grid.add(makeShared<TableItemServerGroupNL>(0));
    }
    ItemRef group = makeShared<TableItemServerGroup>(1000 + seat, "seat", 2, 1, false, Colour{0x101010}, grid);
    group->setPosition(at.x, at.y);
    group->setVisible(true);
    return group;
}

// A 1000x750 table with the nine seats around an oval, its cover made and sized.
// The free face the setup installs, loaded once: its glyph cache stays warm
// from run to run, as a program's does. Null when it is not installed.
TrueTypeFace* glyphFace()
{
    static const std::unique_ptr<TrueTypeFace> face = TrueTypeFace::load(defaultTrueTypeFacePath());
    return face.get();
}

using CoverBenchmark = void (*)(benchmark::State&, TrueTypeFace*);

// Each cover benchmark runs twice: with the test font's blocks, and with real
// glyphs (anti-aliased, from a glyph cache) measured and drawn as they are.
template <CoverBenchmark run>
void withTestFont(benchmark::State& state)
{
    run(state, nullptr);
}

template <CoverBenchmark run>
void withGlyphs(benchmark::State& state)
{
    if (TrueTypeFace* face = glyphFace())
        run(state, face);
    else
        state.SkipWithError("no TrueType face installed (fonts-dejavu-core)");
}

struct BusyCover {
    FakeOverlayPlatform platform;
    FakePointerPlatform pointer{platform};
    FakePopupMenu menus;
    std::optional<TrueTypeTextBackend> glyphText;
    CoverSchedule covers{platform, platform};
    std::unique_ptr<HudWindowMain> frame;
    CoverFrameRequests itemChanges{covers};
    TableRef hud;
    std::vector<Rect> itemRects; // in cover coordinates
    std::vector<Statistic> stats; // seat by seat, row by row

    // With a face, the cover's text is measured and drawn in real glyphs.
    explicit BusyCover(TrueTypeFace* face = nullptr)
    {
        FontManager::instance().resetForTesting();
        if (face)
            glyphText.emplace(*face);
        installNativePlatformForTesting(
            {.overlay = &platform, .schedule = &platform, .text = glyphText ? &*glyphText : nullptr});
        platform.setTextFace(face);
        Settings::resetForTesting();
        resetOverlayStateForTesting();
        platform.setKeepPresented(false);
        frame = std::make_unique<HudWindowMain>(nullptr, &covers);
        const WindowHandle table = platform.addTable({100, 100}, kTable, "Busy");
        hud = TableRef(new WindowUpdaterServer(HudPorts{*frame, *frame, itemChanges, covers, platform, pointer, menus,
                                                        *installedPlatform().text, platform}, 1, table, "Stars",
                                               "layout", {1000, 0, 1000, 750}, 0));
        frame->onTimer();
        for (int seat = 0; seat < 9; ++seat) {
            const double angle = seat * 2 * 3.14159265 / 9;
            const Point at{static_cast<int>(450 + 380 * std::cos(angle)), static_cast<int>(320 + 280 * std::sin(angle))};
            hud->addTableItem(seatGrid(seat, at, stats), 10);
        }
        hud->update();
        const Point margin = coverMargin();
        for (const ItemRef& item : hud->hud().itemsSnapshot()) {
            const Point at = item->getPosition();
            const Size size = item->getSize();
            itemRects.push_back({at.x + margin.x, at.y + margin.y, size.width, size.height});
        }
    }

    // The update step that repaints, in a function of its own so that
    // callgrind can count it alone (--toggle-collect).
    [[gnu::noinline]] void repaintStep() { hud->update(); }

    // What a tracker sends after a hand: a new text for every statistic (the
    // dispatcher marks the item each line addressed as changed), then the table's refresh.
    void newHand(int round)
    {
        for (int seat = 0; seat < 9; ++seat)
            newSeat(seat, round);
        hud->refresh();
    }

    // The same for one seat's 15 statistics (a player sat down), without the refresh.
    void newSeat(int seat, int round)
    {
        size_t i = static_cast<size_t>(seat) * 15;
        for (int row = 0; row < 5; ++row)
            for (int column = 0; column < 3; ++column) {
                stats[i]->setText(statValue(seat, row, column, round));
                stats[i++]->markChangedByClient();
            }
    }

    ~BusyCover()
    {
        FontManager::instance().resetForTesting();
        hud = TableRef();
        frame.reset();
        installNativePlatformForTesting();
    }
};

long itemPixels(const std::vector<Rect>& rects)
{
    long pixels = 0;
    for (const Rect& r : rects)
        pixels += static_cast<long>(r.width) * r.height;
    return pixels;
}

// The cover after a hand: every statistic has a new text, so every repaint
// draws all items and presents the changed part of the picture.
void repaintBusyCover(benchmark::State& state, TrueTypeFace* face)
{
    BusyCover cover(face);
    const int presentsBefore = cover.platform.presentCount();
    int round = 0;
    for (auto _ : state) {
        cover.newHand(++round);
        cover.repaintStep();
    }
    const int presents = cover.platform.presentCount() - presentsBefore;
    state.counters["itemPixels"] = static_cast<double>(itemPixels(cover.itemRects));
    state.counters["presents"] = presents;
    if (presents != static_cast<int>(state.iterations()))
        state.SkipWithError("not every iteration repainted and presented the cover");
}
BENCHMARK(withTestFont<repaintBusyCover>)->Name("BM_RepaintBusyCover")->Unit(benchmark::kMicrosecond);
BENCHMARK(withGlyphs<repaintBusyCover>)->Name("BM_RepaintBusyCoverGlyphs")->Unit(benchmark::kMicrosecond);

// One seat's statistics get new texts: only that seat is drawn and presented.
void repaintOneSeat(benchmark::State& state, TrueTypeFace* face)
{
    BusyCover cover(face);
    const int presentsBefore = cover.platform.presentCount();
    int round = 0;
    for (auto _ : state) {
        cover.newSeat(4, ++round);
        cover.hud->refresh();
        cover.repaintStep();
    }
    const int presents = cover.platform.presentCount() - presentsBefore;
    state.counters["presents"] = presents;
    if (presents != static_cast<int>(state.iterations()))
        state.SkipWithError("not every iteration repainted and presented the seat");
    else if (const Rect dirty = cover.platform.presentedDirty(cover.hud->getCoverWindow());
             static_cast<long>(dirty.width) * dirty.height > itemPixels(cover.itemRects) / 4)
        state.SkipWithError("more than the seat was presented");
}
BENCHMARK(withTestFont<repaintOneSeat>)->Name("BM_RepaintOneSeat")->Unit(benchmark::kMicrosecond);
BENCHMARK(withGlyphs<repaintOneSeat>)->Name("BM_RepaintOneSeatGlyphs")->Unit(benchmark::kMicrosecond);

// Every statistic is sent the text it already shows, then the refresh: the
// step compares every item's key with the picture's and draws nothing.
void repaintSameTexts(benchmark::State& state, TrueTypeFace* face)
{
    BusyCover cover(face);
    cover.newHand(1);
    cover.hud->update(); // not counted: the repaint that draws these texts
    const int paintsBefore = cover.platform.paintCount();
    const uint64_t checksBefore = cover.hud->hud().repaintChecks();
    for (auto _ : state) {
        cover.newHand(1);
        cover.repaintStep();
    }
    if (cover.platform.paintCount() != paintsBefore)
        state.SkipWithError("the same texts began a repaint");
    else if (cover.hud->hud().repaintChecks() - checksBefore != static_cast<uint64_t>(state.iterations()))
        state.SkipWithError("a step did not compare the items with the picture");
}
BENCHMARK(withTestFont<repaintSameTexts>)->Name("BM_RepaintSameTexts")->Unit(benchmark::kMicrosecond);
BENCHMARK(withGlyphs<repaintSameTexts>)->Name("BM_RepaintSameTextsGlyphs")->Unit(benchmark::kMicrosecond);

// Steps that must not draw: each still looks at its table once (the owner
// now and then as well), so a step that returned before its work shows too.
struct QuietSteps {
    BusyCover& cover;
    const int paintsBefore = cover.platform.paintCount();
    const int queriesBefore = cover.platform.tableQueries();

    void check(benchmark::State& state, const char* whenPainted) const
    {
        if (cover.platform.paintCount() != paintsBefore)
            state.SkipWithError(whenPainted);
        else if (cover.platform.tableQueries() - queriesBefore < static_cast<int>(state.iterations()))
            state.SkipWithError("a step did not look at its table");
    }
};

// The client's "refresh" when no line changed anything since the last whole
// repaint: the step draws nothing and presents nothing.
void BM_ClientRefreshWithNothingNew(benchmark::State& state)
{
    BusyCover cover;
    cover.newHand(1);
    cover.hud->update();
    const QuietSteps steps{cover};
    for (auto _ : state) {
        cover.hud->refresh();
        cover.hud->update();
    }
    steps.check(state, "a refresh with nothing new began a repaint");
}
BENCHMARK(BM_ClientRefreshWithNothingNew)->Unit(benchmark::kMicrosecond);

void BM_IdleUpdateStep(benchmark::State& state)
{
    BusyCover cover;
    const QuietSteps steps{cover};
    for (auto _ : state)
        cover.hud->update();
    steps.check(state, "an idle step repainted");
}
BENCHMARK(BM_IdleUpdateStep)->Unit(benchmark::kMicrosecond);

// A cover-sized buffer of colour without alpha, as GDI leaves it, and the
// check both passes answer to: every pixel of the item rectangles, and no
// other, has an alpha once the pass ran.
struct PassBuffer {
    Size size{kTable.width + 100, kTable.height + 100};
    std::vector<uint32_t> pixels = std::vector<uint32_t>(static_cast<size_t>(size.width) * size.height, 0x00336699);
    PixelView view{pixels.data(), size.width, size.height, true};

    bool passCoveredExactly(const std::vector<Rect>& rects) const
    {
        std::vector<bool> inItem(pixels.size(), false);
        for (const Rect& r : rects)
            for (int y = std::max(r.y, 0); y < std::min(r.bottom(), size.height); ++y)
                for (int x = std::max(r.x, 0); x < std::min(r.right(), size.width); ++x)
                    inItem[static_cast<size_t>(y) * size.width + x] = true;
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                if (inItem[static_cast<size_t>(y) * size.width + x] != ((view.at(x, y) >> 24) != 0))
                    return false;
        return !rects.empty();
    }
};

// The opacity pass over the busy cover's item rectangles...
void BM_OpacityPassBusyCover(benchmark::State& state)
{
    BusyCover cover;
    PassBuffer buffer;
    for (auto _ : state) {
        for (const Rect& r : cover.itemRects)
            applyOpacity(buffer.view, r, 10);
        benchmark::DoNotOptimize(buffer.pixels.data());
    }
    if (!buffer.passCoveredExactly(cover.itemRects))
        state.SkipWithError("the pass did not give exactly the item pixels an alpha");
}
BENCHMARK(BM_OpacityPassBusyCover)->Unit(benchmark::kMicrosecond);

// ...against a plain pass that only sets alpha on the same pixels.
void BM_PlainPassBusyCover(benchmark::State& state)
{
    BusyCover cover;
    PassBuffer buffer;
    const int width = buffer.size.width;
    const int height = buffer.size.height;
    for (auto _ : state) {
        for (const Rect& r : cover.itemRects) {
            for (int y = std::max(r.y, 0); y < std::min(r.bottom(), height); ++y) {
                uint32_t* row = buffer.view.row(y);
                for (int x = std::max(r.x, 0); x < std::min(r.right(), width); ++x)
                    row[x] |= 0xFF000000u;
            }
        }
        benchmark::DoNotOptimize(buffer.pixels.data());
    }
    if (!buffer.passCoveredExactly(cover.itemRects))
        state.SkipWithError("the pass did not give exactly the item pixels an alpha");
}
BENCHMARK(BM_PlainPassBusyCover)->Unit(benchmark::kMicrosecond);

} // namespace
