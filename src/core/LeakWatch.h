#pragma once

#include <map>
#include <utility>
#include <vector>

#include "core/ResourceCounts.h"

// What the process holds at one moment: its own counts and what the client
// asked it to show.
struct ResourceSample {
    int tables = 0;
    int items = 0;
    ResourceTally counts{};
};

// Judges a series of samples: a kind whose count keeps growing while the
// tables and items stay the same is leaking.
//
// Samples are compared only with earlier samples of the same state (the same
// number of tables and of items), so a table opening or closing between two
// samples is never taken for a leak. A tooltip, popup or menu open at one
// sample and closed at the next is not either: a kind leaks only when its
// count rose at two samples of that state in a row, and by then stands more
// than its slack (what the open windows of the moment hold at most) above the
// lowest count that state has shown.
class LeakWatch {
public:
    // The kinds judged leaking at this sample for the first time; each kind is
    // reported once in the life of the watch.
    std::vector<ResourceKind> observe(const ResourceSample& sample);

    // The lowest count of the kind seen at this state so far, for the log line.
    int64_t lowestAt(int tables, int items, ResourceKind kind) const;

    static int64_t slack(ResourceKind kind);

private:
    struct StateHistory {
        ResourceTally last{};
        ResourceTally lowest{};
        std::array<int, kResourceKindCount> rises{};
    };

    std::map<std::pair<int, int>, StateHistory> states_;
    std::array<bool, kResourceKindCount> reported_{};
};
