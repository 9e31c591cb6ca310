// Saved progress through the real binary: a skip past the last level never pins the player to one
// level, a store that holds one is brought back, and a level file leaves the level counters alone.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "core/saved_progress.h"
#include "data/tuning.h"
#include "tests/support/program_run.h"

namespace stilts {
namespace {

// Plays races through the real binary in a private data folder, then checks both the JSON race
// lines it prints and the counters it leaves in the settings store. Two tests seed the store
// before the run to start from a chosen state. The store is opened afresh after a run, so the
// values read are those the program saved. The level count comes from the tuning in the asset
// folder, so the expectations follow the number of levels there.
int LevelCount() {
  return static_cast<int>(LoadTuning(STILTS_ASSET_DIR).levels.size());
}

// Parsing throws on a line that is not JSON, so stray text on standard output fails the test.
std::vector<nlohmann::json> RaceLines(const ProgramOutcome& r) {
  std::vector<nlohmann::json> lines;
  for (const std::string& l : r.OutLines()) lines.push_back(nlohmann::json::parse(l));
  return lines;
}

TEST(ProgressCli, RacesWithVideosStayWithinTheLevelsAndDrawAtRandomAfterTheLast) {
  TempDir dir;
  const std::string data = (dir.path / "data").string();
  ProgramOutcome r =
      RunStilts("--headless --autoplay --watch-ads --races 150 --seed 3 --data-dir " + data);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const int n = LevelCount();
  std::vector<nlohmann::json> races = RaceLines(r);
  ASSERT_EQ(races.size(), 150u);
  std::set<int> after;
  // substr(6) drops "Level(" and stoi stops at the bracket, so "Level(12)" gives 12.
  for (const nlohmann::json& race : races) {
    // The funnel names at most the level after the last.
    EXPECT_LE(std::stoi(race["level"].get<std::string>().substr(6)), n + 1) << race;
    // Past the end the label stays at n + 1 while levelIndex tells which level was really drawn;
    // the set keeps the distinct ones.
    if (race["level"] == "Level(" + std::to_string(n + 1) + ")")
      after.insert(race["levelIndex"].get<int>());
  }
  EXPECT_GT(after.size(), 5u) << "the races after the last level draw their levels at random";
  // The saved counter starts at zero, so n means one past the last index, n - 1. The default of -1
  // would expose a missing key.
  EXPECT_EQ(OpenSettingsStore(data, nullptr)->GetInt(keys::ReachedLevel, -1), n);
}

TEST(ProgressCli, AStorePastTheLastLevelPlaysOnAtRandomShowingItsLevel) {
  TempDir dir;
  const std::string data = (dir.path / "data").string();
  const int n = LevelCount();
  OpenSettingsStore(data, nullptr)->SetInt(keys::ReachedLevel, n + 21);
  ProgramOutcome r = RunStilts("--headless --autoplay --races 12 --seed 3 --data-dir " + data);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::set<int> played;
  for (const nlohmann::json& race : RaceLines(r)) played.insert(race["levelIndex"].get<int>());
  EXPECT_GT(played.size(), 3u);
  auto store = OpenSettingsStore(data, nullptr);
  EXPECT_EQ(store->GetInt(keys::ReachedLevel, -1), n);
  // Only ReachedLevel was seeded, so the displayed number must be taken from it before it is cut
  // back to n; twelve races could not climb from n to n + 21.
  EXPECT_GE(store->GetInt(keys::DisplayedLevel, -1), n + 21) << "the HUD's number never drops";
}

TEST(ProgressCli, ALevelFileLeavesTheSavedLevelCountersAlone) {
  TempDir dir;
  const std::string data = (dir.path / "data").string();
  {
    // The braces release this handle before the program opens the same folder.
    auto store = OpenSettingsStore(data, nullptr);
    store->SetInt(keys::ReachedLevel, 4);
    store->SetInt(keys::DisplayedLevel, 4);
  }
  const std::string level = std::string(STILTS_ASSET_DIR) + "/levels/01-first-steps.json";
  // Both runs share the folder, so the second also starts from whatever the first left behind.
  for (const char* videos : {"", " --watch-ads"}) {
    ProgramOutcome r = RunStilts("--headless --autoplay --races 2 --level " + level +
                                 " --data-dir " + data + videos);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto store = OpenSettingsStore(data, nullptr);
    EXPECT_EQ(store->GetInt(keys::ReachedLevel, -1), 4) << videos;
    EXPECT_EQ(store->GetInt(keys::DisplayedLevel, -1), 4) << videos;
  }
  // The next game plays the saved level and says so.
  ProgramOutcome r = RunStilts("--headless --autoplay --races 1 --data-dir " + data);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The saved value is a zero-based index and the label counts from one: 4 is shown as Level(5).
  EXPECT_EQ(RaceLines(r).at(0)["levelIndex"], 4);
  EXPECT_EQ(RaceLines(r).at(0)["level"], "Level(5)");
}

}  // namespace
}  // namespace stilts
