// The human model: its dice, and its races on the real levels.
#include <gtest/gtest.h>

#include <cmath>

#include "app/composition.h"
#include "content/game.h"
#include "headless/human_player.h"
#include "headless/simulator.h"

namespace stilts {
namespace {

// Compares a large sample of HumanDice draws with the mean and spread asked for, while a second
// generator on the same seed must give equal values draw by draw. The other test races the human
// player on each level with one seed and repeats level 0 to see that the result comes out the
// same.
TEST(HumanDice, NormalDrawsHaveTheirMeanAndSpreadAndRepeatPerSeed) {
  HumanDice dice(42), again(42);
  double sum = 0, squares = 0;
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    double x = dice.Normal(0.25, 0.05);
    EXPECT_EQ(x, again.Normal(0.25, 0.05));
    sum += x;
    squares += x * x;
  }
  double mean = sum / n;
  // With 20000 draws the mean's standard error is 0.05 / 141, about 0.00035, so 0.002 leaves more
  // than five of them.
  EXPECT_NEAR(mean, 0.25, 0.002);
  EXPECT_NEAR(std::sqrt(squares / n - mean * mean), 0.05, 0.002);
}

TEST(HumanPlayer, FinishesEveryLevelAndASeedReplaysItsRace) {
  const PlayerChoice human{PlayerKind::Human};
  for (int level = 0; level < LevelCount(DefaultAssetDir()); ++level) {
    SCOPED_TRACE(level);
    RaceResult r =
        SimulateRace(SetUpSimulatedRace, DefaultAssetDir(), level, 21, nullptr, false, human);
    EXPECT_TRUE(r.result == "won" || r.result == "lost") << r.result;
    EXPECT_FALSE(r.anyStuck);
    EXPECT_GT(r.coinsPaid, 0) << "the person climbs the stairs";
    if (level == 0) {
      RaceResult again =
          SimulateRace(SetUpSimulatedRace, DefaultAssetDir(), level, 21, nullptr, false, human);
      EXPECT_EQ(again.raceSeconds, r.raceSeconds);
      EXPECT_EQ(again.finishOrder, r.finishOrder);
    }
  }
}

}  // namespace
}  // namespace stilts
