#include "headless/autopilot.h"

#include "bots/obstacle_probes.h"
#include "platform/input.h"
#include "race/player_script.h"
#include "race/race_state.h"

namespace stilts {

void Autopilot::OnRaceReady(World& world) {
  started_ = false;
  scaleUp_ = false;
  player_ = world.FindComponent<PlayerScript>();
  nextRhythm_ = world.time().time;
}

void Autopilot::Drive(World& world, double sinceReady, Vec2 point) {
  const RaceState* race = RaceState::Of(world);
  if (!race || !player_) return;
  TouchInput& input = world.input();
  double now = world.time().time;
  if (!started_) {
    // Wait a moment for the gauge, then take the first perfect moment (or give up waiting).
    if (sinceReady < 0.5 || (!race->isPerfectStart && sinceReady < 4.0)) return;
    input.Press(point);
    started_ = true;
    scaleUp_ = true;
    return;
  }
  if (now >= nextRhythm_) {
    randomInt_ = world.random().Range(0, 8);
    nextRhythm_ = now + world.random().Range(0.5f, 1.0f);
  }
  PlayerScript* ps = player_.get();
  if (!ps || ps->finished) return;
  // Like a bot, decide once per physics step: the racer has not moved in between.
  if (world.time().physicsStepCount != probedAtStep_) {
    probedAtStep_ = world.time().physicsStepCount;
    scaleUp_ = ProbeScaleUp(ps->world(), ps->transform().position(), scaleUp_, randomInt_);
  }
  if (scaleUp_ && !input.IsPrimaryHeld()) input.Press(point);
  if (!scaleUp_ && input.IsPrimaryHeld()) input.Release(point);
}

}  // namespace stilts
