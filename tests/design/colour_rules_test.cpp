// The colour rules: every shipped level reads in its theme, every theme's own palette reads, the
// generator keeps to them, and the measure tells the faults it is meant to catch.
#include <gtest/gtest.h>

#include <set>

#include "content/game.h"
#include "data/theme_data.h"
#include "data/tuning.h"
#include "design/colour_rules.h"
#include "design/generator.h"

namespace stilts {
namespace {

std::vector<std::string> ShippedLevels() {
  const Tuning tuning = LoadTuning(DefaultAssetDir());
  std::vector<std::string> files = tuning.levels;
  files.insert(files.end(), tuning.alternativeLevels.begin(), tuning.alternativeLevels.end());
  return files;
}

TEST(ColourRules, EveryShippedLevelAndThemeReads) {
  const std::vector<std::string> ids = ThemeIds();
  EXPECT_GE(ids.size(), 6u);
  for (const std::string& id : ids)
    EXPECT_EQ(ThemeColourProblems(*SharedThemeData(ThemeFile(id))), std::vector<std::string>{});
  std::set<std::string> used;
  std::string previous;
  for (const std::string& f : ShippedLevels()) {
    SCOPED_TRACE(f);
    LevelData level = LoadLevelData(DefaultAssetDir() + "/" + f);
    EXPECT_EQ(ColourProblems(level, *SharedThemeData(ThemeFile(level.theme))),
              std::vector<std::string>{});
    // The career travels: each level in the list looks unlike the one before.
    EXPECT_NE(level.theme, previous);
    previous = level.theme;
    used.insert(level.theme);
  }
  EXPECT_GE(used.size(), 6u);
}

TEST(ColourRules, ComposedLevelsReadInTheThemeTheirSeedPicks) {
  const Tuning tuning = LoadTuning(DefaultAssetDir());
  std::set<std::string> themes;
  for (uint64_t seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE(seed);
    LevelData level =
        ParseLevelData(nlohmann::json::parse(ComposeLevel(seed, tuning).dump()), "composed.json");
    EXPECT_EQ(ColourProblems(level, *SharedThemeData(ThemeFile(level.theme))),
              std::vector<std::string>{});
    themes.insert(level.theme);
  }
  EXPECT_GE(themes.size(), 5u);
}

TEST(ColourRules, TellTheFaultsApart) {
  ThemeData sky = *SharedThemeData(ThemeFile("meadow"));
  auto level = [](Color floor) {
    LevelData l;
    l.groundColor = floor;
    PieceData p;
    p.position = {0, -0.5f, 100};
    p.size = {10, 1, 200};
    p.color = floor;
    l.track.push_back(p);
    return l;
  };
  // A light blue floor under a light blue sky, as Low Bars had.
  EXPECT_EQ(ColourProblems(level({0.55f, 0.72f, 0.9f, 1}), sky).size(), 1u);
  EXPECT_EQ(ColourProblems(level({0.47f, 0.78f, 0.42f, 1}), sky), std::vector<std::string>{});

  struct Case {
    const char* what;
    Color piece;
    Vec3 position;
    size_t problems;
  } cases[] = {
      {"a step a shade off the floor", {0.42f, 0.66f, 0.47f, 1}, {0, 0.5f, 50}, 1},
      {"a step in a colour of its own", {0.85f, 0.6f, 0.4f, 1}, {0, 0.5f, 50}, 0},
      {"a flat stretch a shade off the floor", {0.42f, 0.66f, 0.47f, 1}, {0, -0.5f, 50}, 0},
      {"a trench floor a shade off", {0.36f, 0.5f, 0.33f, 1}, {0, -1.9f, 50}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LevelData l = level({0.5f, 0.75f, 0.55f, 1});
    PieceData p = l.track[0];
    p.position = c.position;
    p.size = {10, 1, 20};
    p.color = c.piece;
    l.track.push_back(p);
    EXPECT_EQ(ColourProblems(l, sky).size(), c.problems);
  }
  // Stripes that melt into each other, or both into the floor.
  ThemeData grey = sky;
  grey.stripeA = {0.5f, 0.5f, 0.5f, 1};
  grey.stripeB = {0.55f, 0.55f, 0.55f, 1};
  EXPECT_EQ(ColourProblems(level({0.52f, 0.52f, 0.52f, 1}), grey).size(), 1u);
  EXPECT_FALSE(ThemeColourProblems(grey).empty());
  EXPECT_NEAR(ColourDistance(Color::White(), Color::Black()), 100, 0.5f);
}

}  // namespace
}  // namespace stilts
