#include "overlay/TableWatch.h"

void TableWatch::watch(uint32_t hudKey, WindowHandle table, uint32_t processId, CoverSchedulePlatform& platform)
{
    auto state = state_.lock();
    if (state->tables.count(hudKey))
        return;
    state->tables[hudKey] = {table, processId};
    if (processId == 0)
        return;
    // A process whose last table went since the last prune still holds its
    // hook: it is kept, not made again over the one not yet let go.
    Hook& hook = state->hooks[processId];
    ++hook.tables;
    if (hook.handle == 0)
        hook.handle = platform.hookProcessWindows(processId);
}

bool TableWatch::unwatch(uint32_t hudKey)
{
    auto state = state_.lock();
    auto found = state->tables.find(hudKey);
    if (found == state->tables.end())
        return false;
    if (auto hook = state->hooks.find(found->second.processId); hook != state->hooks.end())
        --hook->second.tables;
    state->tables.erase(found);
    return true;
}

void TableWatch::prune(CoverSchedulePlatform& platform)
{
    auto state = state_.lock();
    for (auto hook = state->hooks.begin(); hook != state->hooks.end();) {
        if (hook->second.tables > 0) {
            ++hook;
            continue;
        }
        if (hook->second.handle)
            platform.unhookProcessWindows(hook->second.handle);
        hook = state->hooks.erase(hook);
    }
}

std::vector<uint32_t> TableWatch::hudsFor(const ObservedWindowEvent& event) const
{
    std::vector<uint32_t> keys;
    // Carets, cursors, scroll bars and other objects inside the window report
    // location changes too; only the window itself matters to its cover.
    if (event.kind == ObservedWindowEvent::Kind::Other || event.objectId != 0 || event.childId != 0)
        return keys;
    auto state = state_.lock();
    for (const auto& [key, table] : state->tables)
        if (table.window == event.window)
            keys.push_back(key);
    return keys;
}

std::vector<uint32_t> TableWatch::hudsOn(WindowHandle table) const
{
    std::vector<uint32_t> keys;
    auto state = state_.lock();
    if (table == 0)
        return keys;
    for (const auto& [key, watched] : state->tables)
        if (watched.window == table)
            keys.push_back(key);
    return keys;
}

int TableWatch::hookCount() const
{
    auto state = state_.lock();
    int count = 0;
    for (const auto& [process, hook] : state->hooks)
        count += hook.handle != 0;
    return count;
}
