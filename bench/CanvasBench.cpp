// What a separator line costs on a cover-sized canvas as the client makes it
// longer: drawing visits only the part on the canvas, so a line of a billion
// pixels costs what one across the canvas does. Each checks that the line is
// on the canvas where it should be: clipping that gave up on a long line would
// otherwise look fastest of all.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "platform/native/SoftwareCanvas.h"

namespace {

bool lit(const SoftwareCanvas& canvas, int x, int y) { return (canvas.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF; }

void BM_SeparatorLine(benchmark::State& state)
{
    SoftwareCanvas canvas(740, 580);
    const int width = static_cast<int>(state.range(0));
    for (auto _ : state) {
        canvas.drawLine(Point{20, 300}, Point{20 + width, 300}, Colour{0xFFFFFF});
        benchmark::DoNotOptimize(canvas.pixels().base);
    }
    // Its last pixel on the canvas (the end point itself is never painted).
    const int last = std::min(20 + width - 1, canvas.width() - 1);
    if (!lit(canvas, 20, 300) || !lit(canvas, last, 300))
        state.SkipWithError("the line is not on the canvas");
}
BENCHMARK(BM_SeparatorLine)->Arg(640)->Arg(1000000)->Arg(1000000000)->Arg(2147483647 - 20);

void BM_DiagonalLine(benchmark::State& state)
{
    SoftwareCanvas canvas(740, 580);
    const int reach = static_cast<int>(state.range(0));
    for (auto _ : state) {
        canvas.drawLine(Point{-reach, -reach}, Point{reach, reach}, Colour{0xFFFFFF});
        benchmark::DoNotOptimize(canvas.pixels().base);
    }
    if (!lit(canvas, 0, 0) || !lit(canvas, 300, 300) || !lit(canvas, 579, 579))
        state.SkipWithError("the line is not on the canvas");
}
BENCHMARK(BM_DiagonalLine)->Arg(600)->Arg(1000000000);

} // namespace
