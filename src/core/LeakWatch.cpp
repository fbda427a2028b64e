#include "core/LeakWatch.h"

#include <algorithm>

std::vector<ResourceKind> LeakWatch::observe(const ResourceSample& sample)
{
    std::vector<ResourceKind> leaking;
    const auto key = std::make_pair(sample.tables, sample.items);
    auto found = states_.find(key);
    if (found == states_.end()) {
        StateHistory first;
        first.last = sample.counts;
        first.lowest = sample.counts;
        states_.emplace(key, first);
        return leaking;
    }
    StateHistory& history = found->second;
    for (int i = 0; i < kResourceKindCount; ++i) {
        const int64_t count = sample.counts[i];
        history.rises[i] = count > history.last[i] ? history.rises[i] + 1 : 0;
        history.lowest[i] = std::min(history.lowest[i], count);
        history.last[i] = count;
        const auto kind = static_cast<ResourceKind>(i);
        if (!reported_[i] && history.rises[i] >= 2 && count - history.lowest[i] > slack(kind)) {
            reported_[i] = true;
            leaking.push_back(kind);
        }
    }
    return leaking;
}

int64_t LeakWatch::lowestAt(int tables, int items, ResourceKind kind) const
{
    auto found = states_.find({tables, items});
    return found == states_.end() ? 0 : found->second.lowest[static_cast<int>(kind)];
}

int64_t LeakWatch::slack(ResourceKind kind)
{
    // A tooltip, a popup and the menu open at once, with what each draws with;
    // for hooks, a closed table's process still hooked for a moment (three)
    // and an open popup's watch for clicks outside it.
    switch (kind) {
    case ResourceKind::GdiObject: return 16;
    case ResourceKind::DeviceContext: return 4;
    case ResourceKind::Window: return 4;
    case ResourceKind::Timer: return 4;
    case ResourceKind::Hook: return 4;
    case ResourceKind::KernelHandle: return 8;
    case ResourceKind::Menu: return 4;
    }
    return 0;
}
