/*
 * Keeps the skins, their owner and the worn-skin listeners together in one slot of the world.
 */
#include "race/race_skins.h"

namespace stilts {

namespace {
struct RaceSkinsSlot {
  Ref<Behaviour> owner;
  RaceSkins* skins = nullptr;
  ListenerList<> wornSkinChanged;
};
}  // namespace

RaceSkins* RaceSkins::Of(World& world) {
  RaceSkinsSlot& slot = world.Slot<RaceSkinsSlot>();
  // The raw pointer is only as good as its owner, so an empty owner handle yields nullptr.
  return slot.owner ? slot.skins : nullptr;
}

void RaceSkins::Install(World& world, RaceSkins& skins, Behaviour& owner) {
  RaceSkinsSlot& slot = world.Slot<RaceSkinsSlot>();
  slot.owner = &owner;
  slot.skins = &skins;
}

ListenerList<>& RaceSkins::OnWornSkinChanged(World& world) {
  return world.Slot<RaceSkinsSlot>().wornSkinChanged;
}

}  // namespace stilts
