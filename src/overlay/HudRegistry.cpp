#include "overlay/HudRegistry.h"

#include "overlay/TableHud.h"
#include "platform/WindowObjects.h"

namespace HudRegistry {

uint32_t nextKey() { return WindowObjects::reserveKey(); }

void add(uint32_t key, const std::weak_ptr<TableHud>& hud) { WindowObjects::add(key, hud); }

void remove(uint32_t key) { WindowObjects::remove(key); }

std::shared_ptr<TableHud> find(uint32_t key) { return std::dynamic_pointer_cast<TableHud>(WindowObjects::find(key)); }

} // namespace HudRegistry
