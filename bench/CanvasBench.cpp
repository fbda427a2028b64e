// What a separator line costs on a cover-sized canvas as the client makes it
// longer: drawing visits only the part on the canvas, so a line of a billion
// pixels costs what one across the canvas does.
#include <benchmark/benchmark.h>

#include "platform/native/SoftwareCanvas.h"

namespace {

void BM_SeparatorLine(benchmark::State& state)
{
    SoftwareCanvas canvas(740, 580);
    const int width = static_cast<int>(state.range(0));
    for (auto _ : state) {
        canvas.drawLine(Point{20, 300}, Point{20 + width, 300}, Colour{0xFFFFFF});
        benchmark::DoNotOptimize(canvas.pixels().base);
    }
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
}
BENCHMARK(BM_DiagonalLine)->Arg(600)->Arg(1000000000);

} // namespace
