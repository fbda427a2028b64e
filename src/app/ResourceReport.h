#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "core/LeakWatch.h"
#include "platform/ProcessControl.h"

// The process's account of what it holds: at a fixed interval (10 minutes)
// and at exit one log line with its own counts by kind, the system's figures
// where the system answers, and the tables and items it shows; a kind whose
// count keeps growing while tables and items stay the same is logged as a
// leak, once. Runs on the GUI thread's tick.
class ResourceReport {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kDefaultInterval{10 * 60 * 1000};

    // What is counted now; the program passes the process's own, tests their own.
    using Sampler = std::function<ResourceSample()>;
    using Figures = std::function<ProcessFigures()>;

    ResourceReport(std::chrono::milliseconds interval, Clock::time_point start, Sampler sampler, Figures figures);

    // Each tick: reports once the interval has passed since the last report.
    void onTick(Clock::time_point now);
    // The last line, at exit.
    void atExit();

    // The counts of the process: its tables, its items and its owners' tallies.
    static ResourceSample processSample();
    // The system's figures of this process, asked of control (none without one).
    static Figures processFigures(ProcessControl* control);

    static std::string describe(const ResourceSample& sample, const ProcessFigures& figures);

private:
    void report(const char* when);

    std::chrono::milliseconds interval_;
    Clock::time_point next_;
    Sampler sampler_;
    Figures figures_;
    LeakWatch watch_;
};
