// The race's feedback seen from the drawn frames of a real race: each moment shows its effect,
// "Reduce motion" keeps the view still, and none of it changes the race.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/composition.h"
#include "content/game.h"
#include "content/juice/pop.h"
#include "content/juice/speed_lines.h"
#include "content/particles.h"
#include "core/saved_progress.h"
#include "headless/simulator.h"
#include "platform/render.h"
#include "platform/settings_store.h"

namespace stilts {
namespace {

// What the drawn frames showed over a race.
struct Seen : FrameRenderer {
  int frames = 0;
  float shake = 0, kick = 0, lines = 0;
  int particles = 0, coinPops = 0, multiplierPops = 0;
  bool coinWasPopping = false, multiplierWasPopping = false;

  void Render(World& w) override {
    ++frames;
    if (auto* cam = w.FindComponent<Camera>()) {
      shake = std::max(shake, Length(cam->viewShake));
      kick = std::max(kick, cam->fovKick);
    }
    if (auto* l = w.FindComponent<SpeedLines>()) lines = std::max(lines, l->strength());
    if (auto* p = w.FindComponent<ParticleSystem>()) particles = std::max(particles, p->alive());
    Count(w, "CoinCountShown", coinPops, coinWasPopping);
    Count(w, "Multiplier", multiplierPops, multiplierWasPopping);
  }
  static void Count(World& w, const char* name, int& pops, bool& was) {
    GameObject* o = w.FindByName(name);
    const Pop* pop = o ? o->GetComponent<Pop>() : nullptr;
    bool now = pop && pop->playing();
    pops += now && !was;
    was = now;
  }
};

struct Drawn {
  RaceResult result;
  Seen seen;
};

Drawn Race(int level, bool reduceMotion, bool drawn = true) {
  Drawn run;
  RaceWorldSetUp setUp = [&](World& w, const std::string& dir, uint64_t seed) {
    SetUpSimulatedRace(w, dir, seed);
    if (reduceMotion) Prefs(w).SetInt(keys::ReduceMotion, 1);
    if (drawn) w.SetFrameRenderer(&run.seen);
  };
  run.result = SimulateRace(setUp, DefaultAssetDir(), level, 5);
  return run;
}

// "04-boost-run": overhead walls, a boost pad and coins in one short race.
constexpr int kBoostLevel = 3;

TEST(Juice, EachMomentOfARaceShowsItsEffect) {
  Drawn run = Race(kBoostLevel, false);
  ASSERT_GT(run.seen.frames, 600);
  ASSERT_GT(run.result.coins, 0) << "the race should take coins";
  EXPECT_GT(run.seen.particles, 0) << "sparks, bursts or confetti";
  EXPECT_GE(run.seen.coinPops, 1) << "the coin counter pops on a coin";
  EXPECT_GT(run.seen.shake, 0.01f) << "the view shakes when the legs meet a wall";
  EXPECT_GT(run.seen.kick, 1.0f) << "a boost widens the view";
  EXPECT_GT(run.seen.lines, 0.5f) << "speed lines on a boost";
  EXPECT_EQ(run.seen.multiplierPops, 1) << "the stairs' multiplier pops once";
}

// The effects run in presentation only: with or without them (and with the view held still)
// the race is the same one.
TEST(Juice, ReduceMotionKeepsTheViewStillAndTheRaceTheSame) {
  Drawn still = Race(kBoostLevel, true);
  EXPECT_EQ(still.seen.shake, 0);
  EXPECT_EQ(still.seen.kick, 0);
  EXPECT_GT(still.seen.lines, 0.5f) << "speed lines stay: they do not move the view";
  EXPECT_GE(still.seen.coinPops, 1);
  Drawn plain = Race(kBoostLevel, false, false);
  EXPECT_EQ(plain.seen.frames, 0);
  EXPECT_EQ(plain.result.result, still.result.result);
  EXPECT_EQ(plain.result.finishOrder, still.result.finishOrder);
  EXPECT_EQ(plain.result.raceSeconds, still.result.raceSeconds);
  EXPECT_EQ(plain.result.coinsPaid, still.result.coinsPaid);
  EXPECT_EQ(plain.result.coins, still.result.coins);
}

}  // namespace
}  // namespace stilts
