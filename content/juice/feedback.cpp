/*
 * Watches the race and the chests and sets off an effect when a value changes. Each tick compares
 * the current flags and coin count with copies kept from the tick before, so a state that lasts
 * fires once, at its start. Wall hits arrive as events instead, subscribed on the first tick.
 * References may be unset, and an effect whose target is missing is skipped.
 */
#include "content/juice/feedback.h"

#include "content/juice/pop.h"
#include "content/juice/speed_lines.h"
#include "content/juice/ui_burst.h"
#include "content/juice/view_fx.h"
#include "content/particles.h"
#include "content/wall_coach.h"
#include "progression/chests.h"
#include "race/player_script.h"
#include "race/race_state.h"

namespace stilts {

namespace {
constexpr Color kCoinGold{1.0f, 0.84f, 0.2f, 1};
constexpr Color kConfetti[] = {{1.0f, 0.3f, 0.3f, 1},   {1.0f, 0.84f, 0.2f, 1},
                               {0.3f, 0.85f, 0.4f, 1},  {0.3f, 0.6f, 1.0f, 1},
                               {0.75f, 0.4f, 0.95f, 1}, {1, 1, 1, 1}};
constexpr Color kGoldBurst[] = {
    {1.0f, 0.84f, 0.2f, 1}, {1.0f, 0.95f, 0.6f, 1}, {1.0f, 0.62f, 0.15f, 1}, {1, 1, 1, 1}};
}  // namespace

// Takes the current coin count as the baseline, so coins already counted do not burst on the first
// tick.
void FeedbackDirector::onFirstTick() {
  if (player) {
    coins_ = player->trackCoinsCollected;
    player->OnWallHit.Add([this] { ShakeView(); }, this);
  }
  // The bump after a second held at a wall shakes the view too: the wall's only push now.
  if (auto* coach = world().FindComponent<WallCoach>())
    coach->onHeldAtWall.Add([this] { ShakeView(); }, this);
  // Sized once, so the chests must be listed before the first tick; Chests() ignores later
  // additions.
  opened_.assign(chests.size(), false);
}

// Checks for drawing itself, since the events that call it do not pass through the drawn-only
// tick.
void FeedbackDirector::ShakeView() {
  if (view && world().isRendered()) view->Shake();
}

void FeedbackDirector::onTick() {
  // RaceMoments uses these three unchecked. Chests need none of them, so they are watched even
  // without a race.
  if (race && player && particles) RaceMoments(world().time().deltaTime);
  Chests();
}

void FeedbackDirector::RaceMoments(float dt) {
  const Vec3 at = player->transform().position();
  ParticleSystem& ps = *particles;

  // A drop in the count is stored without an effect: after 5 falls to 0, the next coin still
  // bursts. Several coins in one tick share one burst.
  if (player->trackCoinsCollected != coins_) {
    if (player->trackCoinsCollected > coins_) {
      ps.Emit({.at = at + Vec3{0, 1.2f, 1.0f},
               .count = 12,
               .color = kCoinGold,
               .speed = 3.5f,
               .lift = 5,
               .drift = {0, 0, 6},
               .life = 0.55f,
               .size = 0.2f});
      if (coinCounterPop) coinCounterPop->Play();
    }
    coins_ = player->trackCoinsCollected;
  }
  // The perfect-start flag has to be set by the tick on which play begins; set later, it is
  // missed.
  if (race->onPlay && !onPlay_ && race->isPerfectStart)
    ps.Emit({.at = at + Vec3{0, 0.5f, 0},
             .count = 36,
             .color = {1.0f, 0.62f, 0.15f, 1},
             .speed = 7,
             .lift = 5,
             .drift = {0, 0, 4},
             .life = 0.8f,
             .size = 0.28f});
  onPlay_ = race->onPlay;

  if (player->isBoosted && !boosted_) {
    if (view) view->Kick();
    ps.Emit({.at = at,
             .count = 20,
             .color = {1.0f, 0.9f, 0.35f, 1},
             .speed = 5,
             .lift = 3,
             .drift = {0, 0, -3},
             .life = 0.6f,
             .size = 0.22f});
  }
  boosted_ = player->isBoosted;
  if (speedLines) speedLines->SetOn(boosted_ && race->onPlay);
  // The timer runs down only during a boost and starts at zero, so the first boosted tick leaves
  // sparks at once, then about every 0.05 s.
  if (boosted_ && (trail_ -= dt) <= 0) {
    trail_ = 0.05f;
    ps.Emit({.at = at + Vec3{0, -0.4f, -0.6f},
             .count = 2,
             .color = {1.0f, 0.55f, 0.1f, 1},
             .speed = 1,
             .lift = 1.5f,
             .drift = {0, 0, -2},
             .life = 0.4f,
             .size = 0.18f});
  }

  // The stairs pay once a race: the multiplier swells in its popup and gold bursts from it.
  if (race->touchedStairs && !stairs_) {
    ps.Emit({.at = at + Vec3{0, 1, 0},
             .count = 30,
             .palette = kGoldBurst,
             .paletteSize = 4,
             .speed = 6,
             .lift = 8,
             .life = 0.9f,
             .size = 0.26f});
    if (multiplierPop) {
      multiplierPop->Play();
      if (uiBurst) uiBurst->Emit(CanvasCentre(multiplierPop->gameObject()), 26, kGoldBurst, 4);
    }
  }
  stairs_ = race->touchedStairs;

  if (player->finished && !finished_ && player->isWonLevel) confetti_ = 1.2f;
  finished_ = player->finished;
  if (confetti_ > 0) {
    // A burst fires when the countdown crosses its mark. A 0.02 s tick from 1.2 to 1.18 fires the
    // first, and the others follow about 0.4 s apart. A 0.5 s tick from 1.2 to 0.7 passes two
    // marks and fires both.
    float before = confetti_;
    confetti_ -= dt;
    // Three bursts over a second, thrown up over the winner.
    for (float mark : {1.2f, 0.8f, 0.4f})
      if (before >= mark && confetti_ < mark)
        ps.Emit({.at = at + Vec3{0, 4, 2},
                 .count = 40,
                 .palette = kConfetti,
                 .paletteSize = 6,
                 .speed = 6,
                 .lift = 7,
                 .life = 1.6f,
                 .size = 0.3f});
  }
}

void FeedbackDirector::Chests() {
  for (size_t i = 0; i < chests.size() && i < opened_.size(); ++i) {
    const ChestScript* chest = chests[i].get();
    bool open = chest && chest->rewardGived;
    if (open && !opened_[i] && uiBurst)
      uiBurst->Emit(CanvasCentre(chest->gameObject()), 30, kConfetti, 6);
    // Stored even without a burst target, so no late burst follows; a chest that closes again can
    // burst again.
    opened_[i] = open;
  }
}

}  // namespace stilts
