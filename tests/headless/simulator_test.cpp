// The autopilot and the balancing simulator on the real levels.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "app/composition.h"
#include "content/game.h"
#include "data/tuning.h"
#include "headless/human_player.h"
#include "headless/players.h"
#include "headless/report.h"
#include "headless/simulator.h"
#include "race/game_manager.h"
#include "race/speed_pointer.h"

namespace stilts {
namespace {

// Reports are read back by `sim merge`: every kind's name must parse to that kind again.
TEST(PlayerKinds, NamesReadBackAsTheirKind) {
  for (PlayerKind kind : {PlayerKind::Autopilot, PlayerKind::Human, PlayerKind::Rhythm})
    EXPECT_EQ(ParsePlayerKind(PlayerKindName(kind)), kind) << PlayerKindName(kind);
  EXPECT_STREQ(PlayerKindName(PlayerKind::Rhythm), "rhythms");
  // Matching is case-sensitive: human parses, Human does not.
  EXPECT_EQ(ParsePlayerKind("Human"), std::nullopt);
}

// Runs one level with one worker and again with two. The doubles are compared for exact equality,
// so the means must not depend on which worker finishes first; adding in another order could
// change the last bits.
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

// Race 51 of level 13 on seed 1: the player crosses first, and a bot's collider then reaches the
// finish line's trigger first, so `winner` names the bot. The race still has one winner.
TEST(Simulator, ARaceCountsTheFirstInTheFinishingOrderAsItsOneWinner) {
  RaceResult r = SimulateRace(SetUpSimulatedRace, DefaultAssetDir(), 13, RaceSeed(1, 13, 51));
  ASSERT_EQ(r.result, "won");
  ASSERT_FALSE(r.finishOrder.empty());
  EXPECT_EQ(r.winnerIndex, 0);
  EXPECT_EQ(r.place, 1);
  LevelStats level;
  level.index = 13;
  AddRace(level, r);
  EXPECT_EQ(level.wins, 1);
  EXPECT_EQ(level.botWins, (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(LevelCountsError(level), "");

  // A level whose winners and stuck races do not add up to its races is never written.
  SimReport report;
  report.levels = {level};
  report.levels[0].botWins[1] = 1;
  EXPECT_THROW(ToJsonLine(report), std::runtime_error);
  report.levels[0].botWins[1] = 0;
  report.levels[0].stuckRaces = 1;
  EXPECT_THROW(ToJsonLine(report), std::runtime_error);
}

// Each race counts once: for its winner, or as stuck, never both.
TEST(Simulator, EachRaceCountsOneWinnerOrIsStuck) {
  struct Case {
    const char* what;
    const char* result;
    int winner;
    bool anyStuck;
    int wins, bot2Wins, stuck;
  } cases[] = {
      {"the player first", "won", 0, false, 1, 0, 0},
      {"bot 2 first", "lost", 2, false, 0, 1, 0},
      {"won while a bot fell off", "won", 0, true, 0, 0, 1},
      {"the player stuck, a bot in", "stuck", 1, true, 0, 0, 1},
      {"nobody in", "stuck", -1, false, 0, 0, 1},
  };
  for (const Case& c : cases) {
    RaceResult race;
    race.result = c.result;
    race.winnerIndex = c.winner;
    race.anyStuck = c.anyStuck;
    LevelStats level;
    AddRace(level, race);
    EXPECT_EQ(level.wins, c.wins) << c.what;
    EXPECT_EQ(level.botWins[1], c.bot2Wins) << c.what;
    EXPECT_EQ(level.stuckRaces, c.stuck) << c.what;
    EXPECT_EQ(LevelCountsError(level), "") << c.what;
  }
}

// The same run for every caller but for its thread count. Merging relies on this: a shard with
// another seed is refused.
SimOptions SmallRun(int threads) {
  SimOptions o;
  o.racesPerLevel = 2;
  o.level = -1;
  o.seed = 7;
  o.setUp = SetUpSimulatedRace;
  o.assetDir = DefaultAssetDir();
  o.threads = threads;
  return o;
}

std::string WithoutWallTimeAndThreads(const SimReport& r) {
  auto j = nlohmann::json::parse(ToJsonLine(r));
  for (const char* time :
       {"wallSeconds", "startedAt", "endedAt", "cpuSeconds", "gameSecondsPerCpuSecond", "threads"})
    j.erase(time);
  return j.dump();
}

// The start gauge is never reset: on a device each race's needle begins where the last start tap
// stopped it. A race reports that angle, and a simulated race handed it starts there.
class GaugeWatcher : public RaceFinger {
 public:
  explicit GaugeWatcher(uint64_t seed) : human_(seed) {}
  std::vector<float> atReady;
  void OnRaceReady(World& w) override {
    GameManager* gm = GameManager::Instance(w);
    atReady.push_back(gm->pointer->GetComponentInChildren<SpeedPointer>(true)->angle);
    human_.OnRaceReady(w);
  }
  void Drive(World& w, double t, Vec2 p) override { human_.Drive(w, t, p); }

 private:
  HumanPlayer human_;
};

TEST(Simulator, TheNextRaceStartsTheGaugeWhereTheLastStartTapStoppedIt) {
  World w(WorldConfig{4, false});
  SetUpSimulatedRace(w, DefaultAssetDir(), 4);
  GaugeWatcher finger(4);
  std::vector<RaceResult> races;
  RaceDriver driver(finger, [&](const RaceResult& r) { races.push_back(r); });
  w.SetInputSource(&driver);
  for (int n = 0; driver.completedRaces() < 2 && n < 60 * 200; ++n) w.Frame(1.0f / 60.0f);
  ASSERT_EQ(races.size(), 2u);
  ASSERT_EQ(finger.atReady.size(), 2u);
  EXPECT_GT(races[0].gaugeAngle, finger.atReady[0]) << "the needle swung until the tap";
  // As far past the stop as a fresh gauge is past its rest when the race is ready.
  EXPECT_NEAR(finger.atReady[1] - races[0].gaugeAngle, finger.atReady[0], 1e-3);
}

TEST(Simulator, ASimulatedRaceStartsItsGaugeWhereItIsTold) {
  PlayerChoice human;
  human.kind = PlayerKind::Human;
  const std::string assets = DefaultAssetDir();
  const float swing = 2 * LoadTuning(assets).gaugeMaxAngle;  // there and back
  // Seed 6 is a person who waits for the band rather than tapping at a whim.
  auto race = [&](float gauge) {
    return SimulateRace(SetUpSimulatedRace, assets, 2, 6, nullptr, false, human, gauge);
  };
  RaceResult fresh = race(0), round = race(3 * swing), half = race(swing / 2);
  ASSERT_GT(fresh.gaugeAngle, 0);
  // Whole swings on, the needle stands where a fresh one does: the same race.
  EXPECT_NEAR(round.gaugeAngle - 3 * swing, fresh.gaugeAngle, 1e-2);
  EXPECT_EQ(round.result, fresh.result);
  EXPECT_EQ(round.raceSeconds, fresh.raceSeconds);
  // Half a swing on, the needle starts at the far end and meets the band at another moment.
  EXPECT_GT(std::abs(half.gaugeAngle - swing / 2 - fresh.gaugeAngle), 1.0f);
}

TEST(Simulator, ShardsMergeIntoExactlyTheWholeRun) {
  const SimReport whole = RunSimulation(SmallRun(4));
  std::vector<SimReport> shards;
  int races = 0;
  for (int i = 0; i < 3; ++i) {
    SimOptions o = SmallRun(i + 1);  // thread counts differ on purpose
    o.shardIndex = i;
    o.shardCount = 3;
    // Through the JSON a shard writes, as `sim merge` reads it.
    shards.push_back(SimReportFromJson(ToJsonLine(RunSimulation(o)), "shard"));
    races += shards.back().races;
  }
  EXPECT_EQ(races, whole.races);
  EXPECT_GT(shards[2].races, 0);
  // Given in any order.
  std::swap(shards[0], shards[2]);
  EXPECT_EQ(WithoutWallTimeAndThreads(MergeShards(shards)), WithoutWallTimeAndThreads(whole));

  // Shards that ran one after another: the merge's wall time is the whole span, not the
  // longest shard, and its CPU time the sum.
  for (int i = 0; i < 3; ++i) {
    shards[i].startedAt = 1000 + 4 * i;
    shards[i].endedAt = 1000 + 4 * i + 3.5;
    shards[i].cpuSeconds = 2 + i;
  }
  const SimReport merged = MergeShards(shards);
  EXPECT_DOUBLE_EQ(merged.wallSeconds, 11.5);
  EXPECT_DOUBLE_EQ(merged.startedAt, 1000);
  EXPECT_DOUBLE_EQ(merged.cpuSeconds, 9);
  auto j = nlohmann::json::parse(ToJsonLine(merged));
  EXPECT_DOUBLE_EQ(j["gameSecondsPerCpuSecond"].get<double>(), merged.simulatedSeconds / 9);

  // Shards that do not make one run are refused.
  SimReport otherSeed = shards[1];
  otherSeed.seed = 8;
  struct Case {
    const char* what;
    std::vector<SimReport> given;
  } cases[] = {
      {"missing", {shards[0], shards[1]}},
      {"twice", {shards[0], shards[1], shards[1]}},
      {"other run", {shards[0], otherSeed, shards[2]}},
  };
  for (const Case& c : cases) EXPECT_THROW(MergeShards(c.given), std::invalid_argument) << c.what;
  EXPECT_THROW(SimReportFromJson("{\"races\": 3}", "old.json"), std::invalid_argument);
}

}  // namespace
}  // namespace stilts
