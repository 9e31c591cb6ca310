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
