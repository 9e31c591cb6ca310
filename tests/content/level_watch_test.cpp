// The designer's live loop: a saved level file is laid in the running race, a broken save shows
// its error line and leaves the level on screen, and a fixed save clears the line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/composition.h"
#include "content/game.h"
#include "content/level_watch.h"
#include "data/data_node.h"
#include "platform/render.h"
#include "race/game_manager.h"

namespace stilts {
namespace {

void Save(const std::string& path, const std::string& text) {
  std::ofstream(path + ".tmp") << text;
  std::filesystem::rename(path + ".tmp", path);
}

std::string LevelNamed(const std::string& name) {
  nlohmann::json j = DataNode::LoadFile(DefaultAssetDir() + "/levels/04-boost-run.json");
  j["name"] = name;
  return j.dump();
}

std::string LiveLevel(World& w) {
  GameObject* level = w.FindWithTag("Level");
  return level ? level->name() : "";
}

// The HUD's title, where a level from the list shows its number.
std::string Title(World& w) {
  GameManager* gm = GameManager::Instance(w);
  return gm && gm->levelNumberText ? gm->levelNumberText->text : "";
}

TEST(LevelFileWatch, ReloadsASavedFileShowsABrokenOnesErrorAndKeepsPlaying) {
  std::string file = std::filesystem::temp_directory_path() /
                     ("stilts-watch-" + std::to_string(getpid()) + ".json");
  Save(file, LevelNamed("First Draft"));
  World w(WorldConfig{1, false});
  SetUpSimulatedRace(w, DefaultAssetDir(), 1);
  LevelFileWatch watch(file, true);
  double t = 0;
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      w.Frame(1.0f / 60);
      watch.AfterFrame(w, t += 1.0 / 60);
    }
  };
  frames(5);
  EXPECT_EQ(LiveLevel(w), "Level First Draft");
  EXPECT_EQ(Title(w), "FIRST DRAFT");

  Save(file, LevelNamed("Second Draft"));
  frames(40);
  EXPECT_EQ(LiveLevel(w), "Level Second Draft");
  EXPECT_EQ(Title(w), "SECOND DRAFT");
  EXPECT_EQ(watch.error(), "");

  Save(file, R"({"name": "Broken", "finishZ": 300, "obstacle": []})");
  frames(40);
  EXPECT_NE(watch.error().find("unknown member"), std::string::npos) << watch.error();
  GameObject* line = w.FindByName("LevelFileError");
  ASSERT_TRUE(line);
  EXPECT_TRUE(line->activeInHierarchy());
  EXPECT_EQ(line->GetComponent<UiText>()->text, watch.error());
  EXPECT_EQ(LiveLevel(w), "Level Second Draft");  // the last good level stays
  EXPECT_EQ(Title(w), "SECOND DRAFT");
  frames(60);  // and the game goes on

  Save(file, LevelNamed("Fixed"));
  frames(40);
  EXPECT_EQ(LiveLevel(w), "Level Fixed");
  EXPECT_FALSE(line->activeInHierarchy());
  EXPECT_EQ(watch.saves(), 3);
  std::filesystem::remove(file);
}

TEST(LevelFileWatch, RefusesAFileThatDoesNotLoadAtTheStart) {
  EXPECT_THROW(LevelFileWatch("/nonexistent/level.json", false), DataError);
}

// A level's theme is watched with it: a saved theme repaints the race, a broken one says why.
TEST(LevelFileWatch, ReloadsTheLevelWhenItsThemeIsSaved) {
  namespace fs = std::filesystem;
  const fs::path assets = fs::temp_directory_path() / ("stilts-theme-" + std::to_string(getpid()));
  fs::remove_all(assets);
  fs::copy(DefaultAssetDir(), assets, fs::copy_options::recursive);
  const char* was = std::getenv("STILTS_ASSETS");
  const std::string previous = was ? was : "";
  setenv("STILTS_ASSETS", assets.c_str(), 1);
  const std::string theme = (assets / "themes" / "coast.json").string();
  nlohmann::json coast = DataNode::LoadFile(theme);
  {
    World w(WorldConfig{1, false});
    SetUpSimulatedRace(w, assets.string(), 1);
    LevelFileWatch watch((assets / "levels" / "02-low-bars.json").string(), true);
    double t = 0;
    auto frames = [&](int n) {
      for (int i = 0; i < n; ++i) {
        w.Frame(1.0f / 60);
        watch.AfterFrame(w, t += 1.0 / 60);
      }
    };
    auto sky = [&] {
      GameObject* level = w.FindWithTag("Level");
      auto* e = level ? level->GetComponent<Environment>() : nullptr;
      return e ? e->skyTop : Color{};
    };
    frames(5);
    EXPECT_FLOAT_EQ(sky().g, 0.55f);
    coast["sky"]["top"] = {0.1, 0.2, 0.3};
    Save(theme, coast.dump());
    frames(40);
    EXPECT_EQ(watch.saves(), 1);
    EXPECT_FLOAT_EQ(sky().g, 0.2f);
    coast["scenery"]["kit"] = "castles";
    Save(theme, coast.dump());
    frames(40);
    EXPECT_NE(watch.error().find("/scenery/kit"), std::string::npos) << watch.error();
    EXPECT_FLOAT_EQ(sky().g, 0.2f);  // the last good look stays
  }
  if (was)
    setenv("STILTS_ASSETS", previous.c_str(), 1);
  else
    unsetenv("STILTS_ASSETS");
  fs::remove_all(assets);
}

}  // namespace
}  // namespace stilts
