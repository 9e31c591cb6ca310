// What the fit weighs a level by, and the race a simulated career begins with.
#include "design/calibrate.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/composition.h"
#include "content/game.h"
#include "headless/race_driver.h"
#include "race/game_manager.h"

namespace stilts {
namespace {

TEST(DesignEffect, ALevelsPlayersNotItsTriesSetHowSureItsRateIs) {
  struct Case {
    const char* what;
    int64_t attempts, wins;
    Clustered c;
    double expected;
  };
  const Case cases[] = {
      // One player won at the first try, another at the ninth: rate 0.2, and each player's
      // wins off the rate times their tries by 0.8, so the rate varies 1.6 times as much as ten
      // independent tries would let it.
      {"one quick, one struggling", 10, 2, {2, 1 + 81, 2, 1 + 9}, 1.6},
      // Every player tried once: independent tries, up to the small-sample correction of four
      // players (4/3).
      {"one try each", 4, 2, {4, 4, 2, 2}, 4.0 / 3},
      {"a summary without the sums", 10, 2, {}, 1},
      {"never won", 10, 0, {2, 50, 0, 0}, 1},
      {"never lost", 10, 10, {2, 50, 50, 50}, 1},
      {"one player", 10, 1, {1, 100, 1, 10}, 1},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(DesignEffect(c.attempts, c.wins, c.c), c.expected, 1e-9) << c.what;
}

// Held down from the start, the racer meets the first wall on long legs: in an install's first
// race the game slows there to teach letting go; in any later race it does not.
float SlowestTimeScale(const RaceWorldSetUp& setUp) {
  World w(WorldConfig{5, false});
  w.log().SetCapture(false);
  setUp(w, DefaultAssetDir(), 5);
  GameManager::Instance(w)->LoadLevelOverride = 0;
  ScriptFinger finger({{1.0, true}});
  bool done = false;
  RaceDriver driver(finger, [&](const RaceResult&) { done = true; });
  w.SetInputSource(&driver);
  float slowest = 1;
  for (int n = 0; n < 60 * 60 && !done; ++n) {
    w.Frame(1.0f / 60.0f);
    slowest = std::min(slowest, w.timeScale());
  }
  return slowest;
}

TEST(Calibrate, ACareersFirstRaceIsAFreshInstallsAndOnlyItSlowsAtTheFirstWall) {
  EXPECT_LT(SlowestTimeScale(FreshInstall(SetUpSimulatedRace)), 1.0f);
  EXPECT_EQ(SlowestTimeScale(SetUpSimulatedRace), 1.0f);
}

}  // namespace
}  // namespace stilts
