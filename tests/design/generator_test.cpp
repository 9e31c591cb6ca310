// Composed levels: what the loader takes, fair by every rule, one level per seed.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "app/composition.h"
#include "content/game.h"
#include "design/generator.h"
#include "design/race_bench.h"

namespace stilts {
namespace {

TEST(Generator, EverySeedComposesAFairLevelTheLoaderTakesAndRepeatsIt) {
  Tuning tuning = LoadTuning(DefaultAssetDir());
  std::set<std::string> docs;
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    nlohmann::ordered_json j = ComposeLevel(seed, tuning);
    LevelData level = ParseLevelData(nlohmann::json::parse(j.dump()), "composed.json");
    EXPECT_EQ(FairnessProblems(level, tuning), std::vector<std::string>{});
    // Every coin can be taken: ahead of the start, before the line, over the floor within a
    // racer's reach and clear of the bars.
    // A step, a hill or a trench floor stands out from the ground it rises from.
    for (const PieceData& p : level.track) {
      const Color& a = p.color;
      const Color& g = level.groundColor;
      float d = std::hypot(a.r - g.r, a.g - g.g, a.b - g.b);
      EXPECT_TRUE(d == 0 || d > 0.3f) << "piece at z " << p.position.z << " is " << d << " off";
    }
    for (const Vec3& c : level.coins) {
      float floor = 0;
      ASSERT_TRUE(FloorAt(level, c.z, floor)) << c.z;
      EXPECT_GT(c.z, 5) << c.z;
      EXPECT_LT(c.z, level.finishZ) << c.z;
      EXPECT_GT(c.y - floor, 0.3f) << c.z;
      EXPECT_LT(c.y - floor, 2.5f) << c.z;
      for (const PieceData& bar : level.obstacles)
        EXPECT_GT(std::abs(c.z - bar.position.z), bar.size.z / 2 + 0.5f) << c.z;
    }
    EXPECT_FALSE(level.obstacles.empty());
    EXPECT_EQ(level.name, LevelName(seed));
    EXPECT_EQ(ComposeLevel(seed, tuning).dump(), j.dump());
    docs.insert(j.dump());
  }
  EXPECT_EQ(docs.size(), 40u);
}

TEST(Generator, AComposedLevelIsRacedToTheFinish) {
  Tuning tuning = LoadTuning(DefaultAssetDir());
  auto level = std::make_shared<LevelData>(
      ParseLevelData(nlohmann::json::parse(ComposeLevel(5, tuning).dump()), "composed.json"));
  Candidate c{{{1, level}}, std::nullopt};
  BenchOptions bench{SetUpSimulatedRace, DefaultAssetDir(), 2};
  std::vector<RaceResult> r = RunRaces(bench, c, {{0, {}, 11}, {0, {PlayerKind::Human}, 12}});
  for (const RaceResult& race : r) {
    EXPECT_TRUE(race.result == "won" || race.result == "lost") << race.result;
    EXPECT_FALSE(race.anyStuck);
  }
}

}  // namespace
}  // namespace stilts
