/*
 * Logs what the process holds, at intervals and at exit. Ticks and the exit call both end in one
 * report, which takes a sample, logs it beside the system's figures and passes it to the watch,
 * whose findings become error lines. The sampler and figures are passed in as callables; the
 * process-wide ones are built here too.
 */
#include "app/ResourceReport.h"

#include "core/Format.h"
#include "core/Log.h"
#include "items/TableItemServer.h"
#include "overlay/HudRegistry.h"

namespace {

std::string figure(int64_t value) { return value < 0 ? std::string("unknown") : std::to_string(value); }

} // namespace

// The first report falls due one interval after start, not at start.
ResourceReport::ResourceReport(std::chrono::milliseconds interval, Clock::time_point start, Sampler sampler,
                               Figures figures)
    : interval_(interval), next_(start + interval), sampler_(std::move(sampler)), figures_(std::move(figures))
{
}

void ResourceReport::onTick(Clock::time_point now)
{
    // With a 10 s interval from 0, a tick at 35 s reports and makes 45 s the next due time.
    if (now < next_)
        return;
    // A tick held up for longer than an interval reports once, not once per interval missed.
    next_ = now + interval_;
    report("");
}

void ResourceReport::atExit() { report("At exit: "); }

void ResourceReport::report(const char* when)
{
    // One sample serves both the log line and the watch, so an error's counts match the line
    // before it.
    const ResourceSample sample = sampler_();
    writeLog("Resources", when + describe(sample, figures_()));
    for (ResourceKind kind : watch_.observe(sample)) {
        const int64_t lowest = watch_.lowestAt(sample.tables, sample.items, kind);
        writeLog("Resources (Error)",
                 formatText("Leak of %s: %lld held, up from %lld, while the tables (%d) and items (%d) stayed the "
                            "same",
                            resourceKindName(kind), static_cast<long long>(sample.counts[static_cast<int>(kind)]),
                            static_cast<long long>(lowest), sample.tables, sample.items));
    }
}

ResourceSample ResourceReport::processSample()
{
    ResourceSample sample;
    sample.tables = HudRegistry::count();
    sample.items = TableItemServer::liveCount();
    sample.counts = resourceCounts().tally();
    return sample;
}

ResourceReport::Figures ResourceReport::processFigures(ProcessControl* control)
{
    // The lambda keeps the bare pointer, so a non-null control must outlive it.
    return [control] { return control ? control->ownFigures() : ProcessFigures{}; };
}

std::string ResourceReport::describe(const ResourceSample& sample, const ProcessFigures& figures)
{
    std::string line = formatText("tables %d, items %d; held:", sample.tables, sample.items);
    // The kind's number indexes counts; only later entries get a comma, as in "held: a 3, b 5".
    for (int i = 0; i < kResourceKindCount; ++i)
        line += formatText("%s %s %lld", i == 0 ? "" : ",", resourceKindName(static_cast<ResourceKind>(i)),
                           static_cast<long long>(sample.counts[i]));
    line += "; the system: GDI objects " + figure(figures.gdiObjects) + ", USER objects " +
            figure(figures.userObjects) + ", handles " + figure(figures.handles) + ", private bytes " +
            figure(figures.privateBytes) + ", working set " + figure(figures.workingSet);
    return line;
}
