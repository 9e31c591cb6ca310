/*
 * Ties a level's end section to the rest of the race: the line hands itself and the first racer
 * across it to the race manager, the ramp follows a remote flag, and the pads switch the player's
 * booster.
 */
#include "race/finish_line.h"

#include "core/scene_refs.h"
#include "core/tags.h"
#include "race/game_manager.h"
#include "race/player_script.h"
#include "services/cloud_services_helper.h"

namespace stilts {

void FinishLine::onFirstTick() {
  gM = FindTagged<GameManager>(world(), "GameManager");
  winnerReached = false;
  if (!gM) return;
  gM->finishLine = gameObject();
  if (GameObject* cubes = gM->finishCubes.get()) {
    // Only z comes from the line; the stairs keep their own x and y.
    Vec3 p = cubes->transform().position();
    cubes->transform().SetPosition({p.x, p.y, transform().position().z});
  }
}

void FinishLine::onZoneEnter(Collider& other) {
  GameObject& o = other.gameObject();
  // The first racer in closes this latch, so a later one returns here and cannot replace the
  // winner.
  if (winnerReached || !(o.CompareTag(tags::kPlayer) || o.CompareTag(tags::kBot))) return;
  winnerReached = true;
  if (gM) gM->winner = o;
}

void FinishPart::onCreated() {
  // Applied at once with the values known now, then again from the listener, since remote values
  // can arrive after the section is created.
  ToggleAlternativeRamp();
  Ref<FinishPart> self(this);
  // Owned by this section: once its level is removed it is never called again.
  CloudServicesHelper::Instance(world()).RemoteConfigReady.Add(
      [self] {
        if (self) self->RemoteConfigReady();
      },
      this);
}

void FinishPart::ToggleAlternativeRamp() {
  alternativeRampEnabled = CloudServicesHelper::Instance(world()).IsAlternativeRampEnabled();
  for (const auto& line : accelerateLines) Show(line, alternativeRampEnabled);
}

void FinishPart::RemoteConfigReady() {
  ToggleAlternativeRamp();
}

// Acts only on an object that has a PlayerScript; others cross the pad unchanged.
void SpeedBooster::onZoneEnter(Collider& other) {
  if (auto* p = other.gameObject().GetComponent<PlayerScript>()) p->ToggleBooster(true);
}

void SpeedBooster::onZoneExit(Collider& other) {
  if (auto* p = other.gameObject().GetComponent<PlayerScript>()) p->ToggleBooster(false);
}

}  // namespace stilts
