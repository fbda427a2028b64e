#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "core/Geometry.h"
#include "core/Guarded.h"
#include "platform/CoverSchedulePlatform.h"

// Which tables the system's window events concern. One hook per poker-client
// process (the hooks are per process, so other programs' windows never wake
// us), shared by all of that process's covered tables, and a filter that
// keeps only events about a covered table's window itself.
class TableWatch {
public:
    // GUI thread: the HUD's table is covered; its process is hooked if no
    // other covered table hooked it already. A process id of 0 is not hooked.
    void watch(uint32_t hudKey, WindowHandle table, uint32_t processId, CoverSchedulePlatform& platform);
    // Any thread: the HUD's cover went. The process's hook is released by the
    // next prune on the GUI thread, where it was made.
    // True when the HUD was watched.
    bool unwatch(uint32_t hudKey);
    // GUI thread: unhooks processes with no covered table left.
    void prune(CoverSchedulePlatform& platform);

    // The HUDs whose table the event is about; empty for anything else.
    std::vector<uint32_t> hudsFor(const ObservedWindowEvent& event) const;
    // The HUDs covering this table window.
    std::vector<uint32_t> hudsOn(WindowHandle table) const;

    int hookCount() const;

private:
    struct Table {
        WindowHandle window = 0;
        uint32_t processId = 0;
    };
    struct Hook {
        uintptr_t handle = 0;
        int tables = 0;
    };

    struct State {
        std::map<uint32_t, Table> tables; // by HUD key
        std::map<uint32_t, Hook> hooks;   // by process id
    };
    Guarded<State> state_;
};
