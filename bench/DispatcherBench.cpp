// One full client area (262144 bytes) of the lines a busy HUD receives, run
// through the dispatcher without its pauses. It fails unless every line of
// every batch was carried out: a batch that an error cut short, or lines that
// were refused, would otherwise pass for a fast dispatcher.
#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>

#include "app/CommandDispatcher.h"
#include "app/HudWindowMain.h"
#include "core/Format.h"
#include "items/TableItemServerText.h"
#include "overlay/CoverSchedule.h"
#include "platform/native/FakeOverlayPlatform.h"
#include "platform/native/FakePointerPlatform.h"
#include "platform/native/FakePopupMenu.h"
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

// What the busy batch leaves behind: each item's last position and text.
struct BatchOutcome {
    int lines = 0;
    std::map<int, Point> positions;
    std::map<int, std::string> texts;
};

// The busy part: tooltips, moves, sizes and text changes across the items.
std::string busyBatch(BatchOutcome& outcome)
{
    std::string batch;
    for (int n = 0;; ++n) {
        const int id = n * 7 % kItems;
        std::string line;
        std::string text;
        std::optional<Point> position;
        switch (n % 4) {
        case 0:
            line = formatText("GSKH:TableItem\t%d\tsetToolTip\tVPIP {CLR:255}%d.%d%%{/CLR} over %d hands", id, n % 60,
                              n % 10, n % 900 + 10);
            break;
        case 1:
            line = formatText("GSKH:TableItem\t%d\tsetPosition\t%d,%d", id, n % 800, n % 600);
            position = Point{n % 800, n % 600};
            break;
        case 2:
            line = formatText("GSKH:TableItem\t%d\tsetSize\t%d,%d", id, 30 + n % 20, 12);
            break;
        default:
            text = formatText("%d.%d", n % 100, n % 10);
            line = formatText("GSKH:TableItemText\t%d\tsetText\t%s", id, text.c_str());
            break;
        }
        if (batch.size() + line.size() + 2 > kAreaSize)
            break;
        batch += line + "\r\n";
        ++outcome.lines;
        if (position)
            outcome.positions[id] = *position;
        if (!text.empty())
            outcome.texts[id] = text;
    }
    return batch;
}

// One pass of the busy batch, in a function of its own so that callgrind can
// count it alone (--toggle-collect), without the setup batch.
[[gnu::noinline]] void runBusyBatch(CommandDispatcher& dispatcher, const std::string& batch, bool& executed, bool& stop)
{
    dispatcher.executeText(batch, executed, stop);
}

// Whether the items ended as the batch left them.
bool itemsMatch(const CommandDispatcher& dispatcher, const BatchOutcome& outcome)
{
    for (const auto& [id, position] : outcome.positions) {
        const ItemRef item = dispatcher.tableItem(id);
        if (!item || item->getPosition() != position)
            return false;
    }
    for (const auto& [id, text] : outcome.texts) {
        const auto item = dispatcher.tableItem(id).dynamicCast<TableItemServerText>();
        if (!item)
            return false;
        // The item shows the number after the colour code of its range.
        const std::string shown = item->getText();
        if (shown.substr(shown.rfind('}') + 1) != text)
            return false;
    }
    return !outcome.positions.empty() && !outcome.texts.empty();
}

void DispatcherFullArea(benchmark::State& state)
{
    // Text changes pause on any thread but the GUI thread, and asking which
    // thread this is needs the overlay platform.
    FakeOverlayPlatform platform;
    installNativePlatformForTesting({.overlay = &platform});
    CoverSchedule covers(platform, platform);
    HudWindowMain frame(nullptr, &covers);
    CoverFrameRequests itemChanges(covers);
    FakePointerPlatform pointer(platform);
    FakePopupMenu menus;
    CommandDispatcher dispatcher(HudPorts{frame, frame, itemChanges, covers, platform, pointer, menus, testFontText(), platform});
    dispatcher.setSleeper([](int) {});
    bool executed = false;
    bool stop = false;
    dispatcher.executeText(setupBatch(), executed, stop);
    if (dispatcher.tableItemCount() < kItems) {
        state.SkipWithError("the setup batch did not make every item");
        return;
    }
    BatchOutcome outcome;
    const std::string batch = busyBatch(outcome);
    const int64_t countBefore = dispatcher.executedCount();
    for (auto _ : state) {
        runBusyBatch(dispatcher, batch, executed, stop);
        benchmark::ClobberMemory();
    }
    const int lines = outcome.lines;
    state.counters["lines/s"] = benchmark::Counter(double(lines) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["bytes/s"] =
        benchmark::Counter(double(batch.size()) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["lines"] = lines;
    if (dispatcher.executedCount() - countBefore != int64_t(lines) * int64_t(state.iterations()))
        state.SkipWithError("a batch ended before its last line");
    else if (!itemsMatch(dispatcher, outcome))
        state.SkipWithError("the items do not show the batch's last positions and texts");
    installNativePlatformForTesting();
}
BENCHMARK(DispatcherFullArea)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
