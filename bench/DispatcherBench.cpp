// One full client area (262144 bytes) of the lines a busy HUD receives, run
// through the dispatcher without its pauses.
#include <benchmark/benchmark.h>

#include <string>

#include "app/CommandDispatcher.h"
#include "core/Format.h"
#include "platform/native/NativePlatform.h"

namespace {

constexpr size_t kAreaSize = 262144;
constexpr int kItems = 400;

std::string setupBatch()
{
    std::string batch;
    for (int id = 0; id < kItems; ++id)
        batch += formatText("GSKH:TableItem\t%d\tnew\tTableItemText\tstat%d\t12.5\t255\t0\t8,74,Arial,90,90,false\t"
                            "%d,%d\t\t%%\t1\t0\t0,10,255|10,30,65280|30,100,16711680\r\n",
                            id, id, id % 40 * 10, id / 40 * 12);
    return batch;
}

// The busy part: tooltips, moves, sizes and text changes across the items.
std::string busyBatch(int& lines)
{
    std::string batch;
    lines = 0;
    for (int n = 0;; ++n) {
        const int id = n * 7 % kItems;
        std::string line;
        switch (n % 4) {
        case 0:
            line = formatText("GSKH:TableItem\t%d\tsetToolTip\tVPIP {CLR:255}%d.%d%%{/CLR} over %d hands", id, n % 60,
                              n % 10, n % 900 + 10);
            break;
        case 1:
            line = formatText("GSKH:TableItem\t%d\tsetPosition\t%d,%d", id, n % 800, n % 600);
            break;
        case 2:
            line = formatText("GSKH:TableItem\t%d\tsetSize\t%d,%d", id, 30 + n % 20, 12);
            break;
        default:
            line = formatText("GSKH:TableItemText\t%d\tsetText\t%d.%d", id, n % 100, n % 10);
            break;
        }
        if (batch.size() + line.size() + 2 > kAreaSize)
            break;
        batch += line + "\r\n";
        ++lines;
    }
    return batch;
}

void DispatcherFullArea(benchmark::State& state)
{
    installNativePlatformForTesting();
    CommandDispatcher dispatcher;
    dispatcher.setSleeper([](int) {});
    bool executed = false;
    bool stop = false;
    dispatcher.executeText(setupBatch(), executed, stop);
    int lines = 0;
    const std::string batch = busyBatch(lines);
    for (auto _ : state) {
        dispatcher.executeText(batch, executed, stop);
        benchmark::ClobberMemory();
    }
    state.counters["lines/s"] = benchmark::Counter(double(lines) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["bytes/s"] =
        benchmark::Counter(double(batch.size()) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["lines"] = lines;
}
BENCHMARK(DispatcherFullArea)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
