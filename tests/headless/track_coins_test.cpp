// Track coins in headless races: what the player picks up reaches the balance during the race,
// and each race line's coins add up.
#include <gtest/gtest.h>

#include "app/composition.h"
#include "content/game.h"
#include "headless/autopilot.h"
#include "headless/race_driver.h"
#include "race/game_manager.h"
#include "race/player_script.h"

namespace stilts {
namespace {

TEST(TrackCoins, RaceLinesAddUpWithTheCoinsPickedUp) {
  World w{WorldConfig{3, false}};
  GameConfig config;
  config.seed = 3;
  SetUpGame(w, config);
  Autopilot pilot;
  std::vector<RaceResult> lines;
  RaceDriver driver(pilot, [&](const RaceResult& r) { lines.push_back(r); });
  w.SetInputSource(&driver);
  int balanceMidRace = -1;
  while (lines.size() < 3 && w.time().time < 900) {
    w.Frame(1.0f / 60.0f);
    GameManager* gm = GameManager::Instance(w);
    if (lines.empty() && gm && gm->onPlay && !gm->_playerScript->finished)
      balanceMidRace = std::max(balanceMidRace, gm->coinCount);
  }
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_GT(balanceMidRace, 0) << "track coins reach the counter before the finish";

  int previous = 0, previousKeys = 0, picked = 0;
  for (const RaceResult& r : lines) {
    SCOPED_TRACE(r.race);
    EXPECT_GE(r.trackCoins, 0);
    picked += r.trackCoins;
    // Only a chest room (a win that brings three keys) pays between races here; without one
    // the sum is exact.
    bool chestRoom = r.result == "won" && previousKeys + 1 >= 3;
    previousKeys = r.keys;
    if (!chestRoom)
      EXPECT_EQ(r.coins, previous + r.coinsPaid + r.trackCoins);
    else
      EXPECT_GE(r.coins, previous + r.coinsPaid + r.trackCoins);
    previous = r.coins;
  }
  EXPECT_GT(picked, 0) << "the autopilot rolls through coins on the first levels";
}

}  // namespace
}  // namespace stilts
