// The command thread's exchange through the shared areas (in-memory fake): an
// idle poll, a poll that takes a full client area, and one that writes a full
// server area of outgoing lines. The two full ones check after every poll that
// the whole text went across.
#include <benchmark/benchmark.h>

#include <string>

#include "app/IPCServerConnection.h"
#include "core/Format.h"
#include "platform/native/FakeSharedArea.h"

namespace {

struct Channel {
    FakeSharedAreas areas;
    std::shared_ptr<FakeSharedAreas::Region> client =
        areas.create(IPCServerConnection::clientAreaName, IPCServerConnection::areaSize);
    IPCServerConnection connection{areas};

    Channel()
    {
        connection.setTiming({0, 1, 0});
        connection.pollCommands();
    }
    std::shared_ptr<FakeSharedAreas::Region> server() { return areas.find(IPCServerConnection::serverAreaName); }
};

void BM_IdlePoll(benchmark::State& state)
{
    Channel channel;
    for (auto _ : state)
        benchmark::DoNotOptimize(channel.connection.pollCommands());
    // The same poll takes text once there is some: the empty answers were looks, not a poll that never looks.
    FakeSharedAreas::setText(*channel.client, "GSKH:Base\t0\r\n");
    if (channel.connection.pollCommands() != "GSKH:Base\t0\r\n")
        state.SkipWithError("the poll does not take the client's text");
}
BENCHMARK(BM_IdlePoll);

void BM_PollFullClientArea(benchmark::State& state)
{
    Channel channel;
    std::string batch;
    while (batch.size() < IPCServerConnection::areaSize - 64)
        batch += "GSKH:TableItemText\t17\tsetText\t12.5\r\n";
    for (auto _ : state) {
        state.PauseTiming();
        FakeSharedAreas::setText(*channel.client, batch);
        state.ResumeTiming();
        const std::string taken = channel.connection.pollCommands();
        if (taken.size() != batch.size()) {
            state.SkipWithError("a poll did not take the whole client area");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(batch.size()));
}
BENCHMARK(BM_PollFullClientArea);

void BM_WriteFullServerArea(benchmark::State& state)
{
    Channel channel;
    const std::string line = "12\tTableItem\tsetPosition\t130,245";
    const int lines = IPCServerConnection::areaSize / static_cast<int>(line.size() + 2);
    const size_t written = static_cast<size_t>(lines) * (line.size() + 2);
    // Every line left in the one write, none kept back for a later poll.
    const auto wroteAll = [&] {
        return channel.connection.pendingForTesting().empty() &&
               FakeSharedAreas::text(*channel.server()).size() == written;
    };
    for (auto _ : state) {
        state.PauseTiming();
        if (state.iterations() > 0 && !wroteAll()) {
            state.SkipWithError("a poll did not write every pending line");
            break;
        }
        FakeSharedAreas::setText(*channel.server(), "");
        for (int i = 0; i < lines; ++i)
            channel.connection.queueOutgoing(line);
        state.ResumeTiming();
        channel.connection.pollCommands();
    }
    if (!state.error_occurred() && !wroteAll())
        state.SkipWithError("a poll did not write every pending line");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * lines);
}
BENCHMARK(BM_WriteFullServerArea);

} // namespace
