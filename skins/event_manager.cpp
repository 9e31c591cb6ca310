/*
 * Raises a world's two skin notifications in order: the new look first, then the bare
 * worn-skin-changed signal.
 */
#include "skins/event_manager.h"

#include "race/race_skins.h"

namespace stilts {

SkinChangeEvent& EventManager::OnSkinChange(World& world) {
  return world.Slot<SkinChangeEvent>();
}

void EventManager::ChangeSkin(World& world, const SkinData& skinData) {
  OnSkinChange(world).Raise(skinData);
  RaceSkins::OnWornSkinChanged(world).Raise();
}

}  // namespace stilts
