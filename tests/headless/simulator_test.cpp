// The autopilot and the balancing simulator on the real levels.
#include <gtest/gtest.h>

#include "app/composition.h"
#include "content/game.h"
#include "headless/simulator.h"

namespace stilts {
namespace {

TEST(Simulator, SameSeedSameReportWhateverTheThreads) {
  SimOptions o;
  o.racesPerLevel = 2;
  o.level = 0;
  o.seed = 5;
  o.setUp = SetUpSimulatedRace;
  o.assetDir = DefaultAssetDir();
  o.threads = 1;
  SimReport one = RunSimulation(o);
  o.threads = 2;
  SimReport two = RunSimulation(o);
  ASSERT_EQ(one.levels.size(), 1u);
  ASSERT_EQ(two.levels.size(), 1u);
  const LevelStats &a = one.levels[0], &b = two.levels[0];
  EXPECT_EQ(a.races, 2);
  EXPECT_EQ(a.playerWinRate, b.playerWinRate);
  EXPECT_EQ(a.meanRaceSeconds, b.meanRaceSeconds);
  EXPECT_EQ(a.botWinRates, b.botWinRates);
  EXPECT_EQ(a.meanCoinsPaid, b.meanCoinsPaid);
  EXPECT_EQ(one.simulatedSeconds, two.simulatedSeconds);
  EXPECT_EQ(a.stuckRaces, 0);
}

TEST(Simulator, AutopilotFinishesEveryLevelAndSomeoneWins) {
  for (int level = 0; level < LevelCount(DefaultAssetDir()); ++level) {
    RaceResult r = SimulateRace(SetUpSimulatedRace, DefaultAssetDir(), level, 11);
    SCOPED_TRACE(level);
    EXPECT_TRUE(r.result == "won" || r.result == "lost") << r.result;
    EXPECT_FALSE(r.anyStuck);
    EXPECT_EQ(r.levelIndex, level);
    EXPECT_GE(r.winnerIndex, 0);
    EXPECT_GT(r.coinsPaid, 0) << "the finish area brings the racer onto the stairs";
    EXPECT_GT(r.raceSeconds, 10);
  }
}

}  // namespace
}  // namespace stilts
