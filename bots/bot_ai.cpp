/*
 * Drives a racer without player input. The physics tick applies spin and forward push, then probes
 * for obstacles; the frame tick turns the resulting scaleUp into growing or shrinking legs and
 * watches for the finish line. Both do nothing until race is set, and finished keeps a bot from
 * being recorded twice until ResetForRace clears it.
 */
#include "bots/bot_ai.h"

#include "bots/obstacle_probes.h"
#include "core/saved_progress.h"
#include "core/scene_refs.h"
#include "platform/render.h"
#include "race/race_skins.h"
#include "race/race_state.h"

namespace stilts {

void BotAI::onCreated() {
  firstTransform = transform().position();
  firstRotation = transform().rotation();
  if (legsMainObject) firstSize = legsMainObject->transform().localScale();
}

void BotAI::onFirstTick() {
  rb = gameObject().GetComponent<Rigidbody>();
  FindRaceManager();
  StartRoutine(RandomChanger(0));
  SetMaxSpeed(Prefs(world()).GetInt(keys::MaxSpeed, defaults::MaxSpeed));
  SetScaleUpSpeedPlus(Prefs(world()).GetInt(keys::ScaleUpSpeed, 0));
}

void BotAI::SetMaxSpeed(int i) {
  if (!rb) rb = gameObject().GetComponent<Rigidbody>();
  // Whole numbers: 145 gives 7, not 7.25 (the player's racer keeps the fraction).
  if (rb) rb->SetMaxAngularVelocity(static_cast<float>(i / 20));
  Prefs(world()).SetInt(keys::MaxSpeed, i);
}

void BotAI::SetScaleUpSpeedPlus(int i) {
  Prefs(world()).SetInt(keys::ScaleUpSpeed, i);
  scaleUpSpeed = progress::GrowthStep(Prefs(world()).GetInt(keys::ScaleUpSpeed, 0));
}

void BotAI::ResetForRace() {
  BackToStart();
  ChangeSkin();
  size = 1.0f;
  meshSize = minSizeMesh;
  if (legsMeshContainerObject)
    legsMeshContainerObject->transform().SetLocalScale({meshSize, meshSize, meshSize});
  finished = false;
}

void BotAI::ChangeSkin() {
  if (RaceSkins* skins = RaceSkins::Of(world())) skins->WearBotSkin(*this);
}

// Draws a value from 0 to 7, waits, then starts its own successor with a wait of 0.5 to 1 second,
// so one call keeps the rhythm going. The probes read it: above height 3 with nothing ahead, a 1
// lowers the legs.
Routine BotAI::RandomChanger(float waitTime) {
  randomInt = world().random().Range(0, 8);
  co_await WaitSeconds{waitTime};
  StartRoutine(RandomChanger(world().random().Range(0.5f, 1.0f)));
}

void BotAI::onTick() {
  // Past the line a bot that still wants to grow shrinks, at its growth step.
  if (race && race->onPlay) GrowLegs(scaleUp && !finished, scaleUp ? scaleUpSpeed : scaleDownSpeed);
  if (finished || !race || !race->Crossed(transform().position().z)) return;
  // The first racer across claims the win; later ones are still recorded below.
  if (!race->winnerReached) {
    race->winnerReached = true;
    race->winner = gameObject();
  }
  race->RecordFinish(playerName);
  finished = true;
}

void BotAI::onPhysicsTick() {
  if (!race || !race->onPlay || !rb) return;
  if (rb->isKinematic()) rb->SetKinematic(false);
  if (legsMainObject) legsMainObject->transform().SetLocalScale({1, size, size});
  if (legsMeshContainerObject)
    legsMeshContainerObject->transform().SetLocalScale({1, meshSize, meshSize});
  if (!finished) {
    rb->AddTorque(Vec3::Right() * (acceleration * pace));
    // Longer legs weaken the push: at size 2 it is half that at size 1.
    rb->AddForce(Vec3::Forward() * (force * pace / size));
  }
  // Runs last, so the new decision takes effect in a later onTick.
  Sense();
}

void BotAI::Sense() {
  scaleUp = ProbeScaleUp(world(), transform().position(), scaleUp, randomInt);
}

void BotAI::onZoneEnter(Collider& other) {
  GameObject& coin = other.gameObject();
  if (!coin.CompareTag("Money")) return;
  if (auto* anim = coin.GetComponent<Animation>()) anim->Play();
  // Without its collider the coin cannot trigger again while its animation plays.
  other.SetEnabled(false);
}

}  // namespace stilts
