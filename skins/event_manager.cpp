/*
 * Keeps one skin change event per World and raises it with the given skin.
 */
#include "skins/event_manager.h"

namespace stilts {

SkinChangeEvent& EventManager::OnSkinChange(World& world) {
  return world.Slot<SkinChangeEvent>();
}

void EventManager::ChangeSkin(World& world, const SkinData& skinData) {
  OnSkinChange(world).Raise(skinData);
}

}  // namespace stilts
