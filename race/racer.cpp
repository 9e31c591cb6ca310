/*
 * Looks up gM and race together, so a missing manager leaves both null.
 */
#include "race/racer.h"

#include "core/scene_refs.h"
#include "race/game_manager.h"

namespace stilts {

void Racer::FindRaceManager() {
  gM = FindTagged<GameManager>(world(), "GameManager");
  race = gM ? &gM->race() : nullptr;
}

}  // namespace stilts
