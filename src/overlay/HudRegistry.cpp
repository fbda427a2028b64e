#include "overlay/HudRegistry.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace {
std::mutex registryMutex;
std::unordered_map<uint32_t, std::weak_ptr<TableHud>>& registry()
{
    static std::unordered_map<uint32_t, std::weak_ptr<TableHud>> table;
    return table;
}
std::atomic<uint32_t> lastKey{0};
} // namespace

namespace HudRegistry {

uint32_t nextKey()
{
    uint32_t key = ++lastKey;
    // 0 means "no HUD" in a window link.
    while (key == 0)
        key = ++lastKey;
    return key;
}

void add(uint32_t key, const std::weak_ptr<TableHud>& hud)
{
    std::lock_guard lock(registryMutex);
    registry()[key] = hud;
}

void remove(uint32_t key)
{
    std::lock_guard lock(registryMutex);
    registry().erase(key);
}

std::shared_ptr<TableHud> find(uint32_t key)
{
    std::lock_guard lock(registryMutex);
    auto it = registry().find(key);
    return it == registry().end() ? nullptr : it->second.lock();
}

} // namespace HudRegistry
