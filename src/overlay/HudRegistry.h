#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class TableHud;

// The live HUDs by key. A HUD is the window object of its cover, so its key is
// a WindowObjects key: the cover's link, queued work and the hand retry carry
// it and look the HUD up again when they run.
namespace HudRegistry {

uint32_t nextKey();
void add(uint32_t key, const std::weak_ptr<TableHud>& hud);
void remove(uint32_t key);
// The HUD, or null when it is gone.
std::shared_ptr<TableHud> find(uint32_t key);
// How many HUDs are live.
int count();
// Every live HUD.
void forEach(const std::function<void(TableHud&)>& visit);

} // namespace HudRegistry
