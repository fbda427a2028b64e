/*
 * Keeps two maps under one mutex: tables_ ties each HUD to its window and process, and hooks_
 * counts the watched tables of each process. Unwatching removes the table and lowers that count,
 * and pruning unhooks the processes whose count is zero. The lookups return their own list of
 * keys, so a caller can use it without the lock.
 */
#include "overlay/TableWatch.h"

void TableWatch::watch(uint32_t hudKey, WindowHandle table, uint32_t processId, CoverSchedulePlatform& platform)
{
    std::lock_guard lock(mutex_);
    if (tables_.count(hudKey))
        return;
    // Recorded even when the process id is 0, so the lookups still find the HUD by its window.
    tables_[hudKey] = {table, processId};
    if (processId == 0)
        return;
    Hook& hook = hooks_[processId];
    if (hook.tables++ == 0 || hook.handle == 0)
        hook.handle = platform.hookProcessWindows(processId);
}

bool TableWatch::unwatch(uint32_t hudKey)
{
    std::lock_guard lock(mutex_);
    auto found = tables_.find(hudKey);
    if (found == tables_.end())
        return false;
    // A table watched with process id 0 has no entry here, hence the search.
    if (auto hook = hooks_.find(found->second.processId); hook != hooks_.end())
        --hook->second.tables;
    tables_.erase(found);
    return true;
}

void TableWatch::prune(CoverSchedulePlatform& platform)
{
    std::lock_guard lock(mutex_);
    for (auto hook = hooks_.begin(); hook != hooks_.end();) {
        if (hook->second.tables > 0) {
            ++hook;
            continue;
        }
        if (hook->second.handle)
            platform.unhookProcessWindows(hook->second.handle);
        // erase returns the next entry, as the erased iterator can't be advanced.
        hook = hooks_.erase(hook);
    }
}

std::vector<uint32_t> TableWatch::hudsFor(const ObservedWindowEvent& event) const
{
    std::vector<uint32_t> keys;
    // Carets, cursors, scroll bars and other objects inside the window report
    // location changes too; only the window itself matters to its cover.
    if (event.kind == ObservedWindowEvent::Kind::Other || event.objectId != 0 || event.childId != 0)
        return keys;
    // Taken after the filter, so unrelated events never wait for the lock.
    std::lock_guard lock(mutex_);
    for (const auto& [key, table] : tables_)
        if (table.window == event.window)
            keys.push_back(key);
    return keys;
}

std::vector<uint32_t> TableWatch::hudsOn(WindowHandle table) const
{
    std::vector<uint32_t> keys;
    std::lock_guard lock(mutex_);
    if (table == 0)
        return keys;
    for (const auto& [key, watched] : tables_)
        if (watched.window == table)
            keys.push_back(key);
    return keys;
}

int TableWatch::hookCount() const
{
    std::lock_guard lock(mutex_);
    int count = 0;
    for (const auto& [process, hook] : hooks_)
        count += hook.handle != 0;
    return count;
}
