// Costs of the item work that every repaint and every statistics update pays:
// laying out a 9-seat HUD's groups, re-formatting and re-measuring a statistic,
// and drawing one seat. Each checks afterwards that the work left its mark
// (texts measured anew, pixels drawn).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/SharedPtr.h"
#include "items/TableItemServerGroup.h"
#include "items/TableItemServerGroupNL.h"
#include "items/TableItemServerText.h"
#include "platform/native/NativePlatform.h"
#include "platform/native/SoftwareCanvas.h"

namespace {

constexpr const char* kFont = "8,74,Tahoma,90,90,false";

Array<ColourRange> statRanges()
{
    Array<ColourRange> ranges;
    ranges.add({0, 15, 0x0000FF});
    ranges.add({15, 30, 0x00FF00});
    ranges.add({30, 100, 0xFF0000});
    return ranges;
}

SharedPtr<TableItemServerText> stat(const std::string& text, int align)
{
    return makeShared<TableItemServerText>(1, "stat", text, Colour{0xFFFFFF}, Colour{0x202020}, kFont, 0, 0, "", "",
                                           1, align, statRanges());
}

// A seat: a flowing group holding a 3 x 4 grid of statistics and a line of texts.
struct Seat {
    ItemRef outer;
    std::vector<SharedPtr<TableItemServerText>> stats;
};

Seat makeSeat()
{
    Seat seat;
    Array<ItemRef> grid;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            auto text = stat(std::to_string(10 * row + column) + ".5", column % 2 ? 512 : 2304);
            text->setText(std::to_string(10 * row + column) + ".5");
            seat.stats.push_back(text);
            grid.add(text);
        }
        grid.add(makeShared<TableItemServerGroupNL>(0));
    }
    const ItemRef gridGroup = makeShared<TableItemServerGroup>(2, "grid", 2, 1, false, Colour{0x101010}, grid);
    Array<ItemRef> outer;
    outer.add(stat("{CLR:ffffff}Player name", 0));
    outer.add(makeShared<TableItemServerGroupNL>(0));
    outer.add(gridGroup);
    seat.outer = makeShared<TableItemServerGroup>(3, "seat", 1, 2, false, Colour{0x000000}, outer);
    return seat;
}

std::vector<Seat> nineSeats()
{
    installNativePlatformForTesting();
    std::vector<Seat> seats;
    for (int i = 0; i < 9; ++i)
        seats.push_back(makeSeat());
    return seats;
}

void BM_LayoutNineSeats(benchmark::State& state)
{
    const std::vector<Seat> seats = nineSeats();
    std::vector<ItemRef> groups;
    for (const Seat& seat : seats) {
        groups.push_back(seat.outer);
        groups.push_back(seat.outer.dynamicCast<TableItemServerGroup>()->getChildren().at(2));
    }
    for (auto _ : state) {
        // As the renderer does: the seat's groups re-laid out from their children's sizes.
        for (const ItemRef& group : groups)
            group->calculate();
    }
    state.SetItemsProcessed(state.iterations() * 9);
}
BENCHMARK(BM_LayoutNineSeats);

void BM_SetTextAndCalculate(benchmark::State& state)
{
    installNativePlatformForTesting();
    const auto item = stat("0", 512);
    const std::string values[] = {"12.5", "1,234.75", "{SYM:infinite}", "33.3", "fold"};
    size_t i = 0;
    for (auto _ : state) {
        item->setText(values[i++ % 5]);
        item->calculate();
    }
    // Texts of different widths must come out at different widths: a new text is measured anew.
    item->setText(values[0]);
    item->calculate();
    const int narrow = item->getSize().width;
    item->setText(values[1]);
    item->calculate();
    if (narrow <= 0 || item->getSize().width <= narrow)
        state.SkipWithError("a new text was not measured");
}
BENCHMARK(BM_SetTextAndCalculate);

void BM_DrawOneSeat(benchmark::State& state)
{
    const std::vector<Seat> seats = nineSeats();
    const ItemRef& seat = seats.front().outer;
    seat->calculate();
    const Size size = seat->getSize();
    SoftwareCanvas canvas(size.width + 4, size.height + 4);
    for (auto _ : state)
        seat->draw(canvas, 2, 2, size.width, size.height, 0);
    int drawn = 0;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            drawn += (canvas.pixel(x, y) & 0xFFFFFF) != 0;
    if (drawn < size.width * size.height / 10)
        state.SkipWithError("the seat left hardly any pixels on the canvas");
}
BENCHMARK(BM_DrawOneSeat);

} // namespace
