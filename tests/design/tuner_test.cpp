// The tuner on a level made too hard: a short copy of the trenches level whose first bar was
// moved 7 m nearer the start, where the player wins about one race in seven.
#include <gtest/gtest.h>

#include "app/composition.h"
#include "content/game.h"
#include "data/data_node.h"
#include "design/tuner.h"

namespace stilts {
namespace {

using Json = nlohmann::ordered_json;

TuneOptions SmallCase() {
  TuneOptions o;
  o.bench = {SetUpSimulatedRace, DefaultAssetDir(), 2};
  o.targets.front().band.seconds = {10, 40};  // a short level: some 17 s a race
  o.batch = 32;
  o.maxRaces = 96;
  o.confirmRaces = 96;
  o.budget = 3000;
  return o;
}

TEST(Tuner, BringsALevelMadeTooHardBackIntoTheBandAndConfirmsItOnFreshSeeds) {
  const std::string file = std::string(STILTS_SOURCE_DIR) + "/tests/design/too-hard-trenches.json";
  Json level = Json::parse(DataNode::LoadFile(file).dump());
  TuneOptions o = SmallCase();
  TuneResult r = TuneLevel(level, file, 1, o);
  ASSERT_FALSE(r.start.stats.empty());
  EXPECT_LT(r.start.stats[0][0].playerWinRate, 0.2);
  ASSERT_TRUE(r.accepted) << r.why << "\n" << TuneReportText(r, o);
  EXPECT_TRUE(Inside(o.targets[0].band, r.confirm.stats[0][0]));
  EXPECT_EQ(r.confirm.stats[0][0].races, 96);
  EXPECT_FALSE(r.path.empty());
  EXPECT_NE(r.before, r.after);
  // The output is the level with the moved values, and the loader takes it.
  LevelData tuned = ParseLevelData(nlohmann::json::parse(r.output.dump()), file);
  EXPECT_EQ(tuned.obstacles.size(), 2u);
  EXPECT_EQ(r.output["name"], level["name"]);
  EXPECT_EQ(TuneReportJson(r, o)["accepted"], true);
}

TEST(Tuner, ShortensARaceThatRunsTooLongByMovingItsFinishAndKeepsTheLevelFair) {
  // A flat run with one pinned bar: only the level's length can shorten its races.
  Json level =
      Json::parse(R"({"name": "Long Run", "finishZ": 300, "move": {"z": 0, "y": 0, "finish": 50},
      "track": [{"position": [0, -0.5, 150], "size": [10, 1, 340]}],
      "obstacles": [{"position": [0, 7, 100], "size": [10, 7, 1.5]}],
      "coins": [{"row": {"from": [1, 1.2, 40], "count": 5, "step": [0, 0, 4]}}],
      "finishSection": {"pieces": [{"position": [0, -0.5, 40], "size": [10, 1, 80]}]}})");
  TuneOptions o = SmallCase();
  Band& band = o.targets.front().band;
  band.win = {0, 1};
  band.botMax = 1;
  band.seconds = {10, 19.5};  // some 21.6 s a race as given
  TuneResult r = TuneLevel(level, "long-run.json", 1, o);
  ASSERT_FALSE(r.start.stats.empty());
  EXPECT_GT(r.start.stats[0][0].meanRaceSeconds, band.seconds.hi);
  ASSERT_TRUE(r.accepted) << r.why << "\n" << TuneReportText(r, o);
  ASSERT_EQ(r.knobs.size(), 1u);
  EXPECT_EQ(r.knobs[0].kind, KnobKind::FinishZ);
  EXPECT_LT(r.output["finishZ"].get<double>(), 300);
  LevelData tuned = ParseLevelData(nlohmann::json::parse(r.output.dump()), "long-run.json");
  EXPECT_TRUE(FairnessProblems(tuned, LoadTuning(DefaultAssetDir())).empty());
  // The track still runs 20 m past the line, under the finish section's start.
  EXPECT_EQ(tuned.track.back().position.z + tuned.track.back().size.z / 2, tuned.finishZ + 20);
}

TEST(Tuner, ALevelRacesTheDriveItIsGivenAndNoMoreRacesThanTheBudget) {
  const std::string file = std::string(STILTS_SOURCE_DIR) + "/tests/design/too-hard-trenches.json";
  Json level = Json::parse(DataNode::LoadFile(file).dump());
  TuneOptions o = SmallCase();
  o.batch = o.maxRaces = o.confirmRaces = 8;
  o.budget = MinimumBudget(o, 1) + 7;  // the start, its confirmation and less than a candidate
  TuneResult own = TuneLevel(level, file, 1, o);
  EXPECT_LE(own.racesEvaluated, o.budget);
  EXPECT_EQ(own.candidates, 1) << "a candidate that could pass the budget was raced";
  o.drive = PlayerDrive{40, 4, 0.07f};  // a drive far weaker than the shipped one
  TuneResult weak = TuneLevel(level, file, 1, o);
  ASSERT_FALSE(own.start.stats.empty());
  ASSERT_FALSE(weak.start.stats.empty());
  EXPECT_GT(weak.start.stats[0][0].meanRaceSeconds, own.start.stats[0][0].meanRaceSeconds + 1);
}

TEST(RaceBench, ACandidateRacesTheSameWhateverTheThreadCount) {
  const std::string file = std::string(STILTS_SOURCE_DIR) + "/tests/design/too-hard-trenches.json";
  auto level = std::make_shared<LevelData>(LoadLevelData(file));
  Candidate c{{{1, level}}, PlayerDrive{140, 12, 0.07f}};
  std::vector<RaceJob> jobs;
  for (int i = 0; i < 4; ++i) jobs.push_back({0, {}, RaceSeed(3, 1, i)});
  BenchOptions one{SetUpSimulatedRace, DefaultAssetDir(), 1}, three = one;
  three.threads = 3;
  std::vector<RaceResult> a = RunRaces(one, c, jobs), b = RunRaces(three, c, jobs);
  for (size_t i = 0; i < jobs.size(); ++i) {
    EXPECT_EQ(a[i].raceSeconds, b[i].raceSeconds);
    EXPECT_EQ(a[i].finishOrder, b[i].finishOrder);
    EXPECT_NE(a[i].result, "stuck");
  }
}

}  // namespace
}  // namespace stilts
