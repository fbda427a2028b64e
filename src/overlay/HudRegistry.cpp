/*
 * Keeps the keys of the live HUDs in a set under its own mutex, while lookups go through
 * WindowObjects. add and remove change the two one after the other, so a listed key may briefly
 * find no HUD.
 */
#include "overlay/HudRegistry.h"

#include <mutex>
#include <set>
#include <vector>

#include "overlay/TableHud.h"
#include "platform/WindowObjects.h"

namespace {

// The keys of the live HUDs, for visiting them all; the objects themselves are
// found through the window objects' registry.
std::mutex keysMutex;
std::set<uint32_t>& liveKeys()
{
    static std::set<uint32_t> keys;
    return keys;
}

} // namespace

namespace HudRegistry {

uint32_t nextKey() { return WindowObjects::reserveKey(); }

void add(uint32_t key, const std::weak_ptr<TableHud>& hud)
{
    WindowObjects::add(key, hud);
    std::lock_guard lock(keysMutex);
    liveKeys().insert(key);
}

void remove(uint32_t key)
{
    WindowObjects::remove(key);
    std::lock_guard lock(keysMutex);
    liveKeys().erase(key);
}

std::shared_ptr<TableHud> find(uint32_t key) { return std::dynamic_pointer_cast<TableHud>(WindowObjects::find(key)); }

int count()
{
    std::lock_guard lock(keysMutex);
    return static_cast<int>(liveKeys().size());
}

void forEach(const std::function<void(TableHud&)>& visit)
{
    // The keys are copied and the mutex released first, so visit may itself add or remove HUDs.
    // One gone meanwhile is skipped, and the shared pointer keeps the visited one alive.
    std::vector<uint32_t> keys;
    {
        std::lock_guard lock(keysMutex);
        keys.assign(liveKeys().begin(), liveKeys().end());
    }
    for (uint32_t key : keys)
        if (const std::shared_ptr<TableHud> hud = find(key))
            visit(*hud);
}

} // namespace HudRegistry
