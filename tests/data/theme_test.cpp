// Themes as data: a level names its theme or is refused, and a theme file is checked like every
// other data file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "data/data_node.h"
#include "data/level_data.h"
#include "data/theme_data.h"

namespace stilts {
namespace {

// Parses a small level built in memory under various theme names, then loads damaged copies of the
// meadow theme from a temporary folder, and checks that each error points at the bad value. A null
// theme leaves the member out of the level altogether, which is how the default is tested.
nlohmann::json Level(const nlohmann::json& theme) {
  nlohmann::json j = {
      {"name", "T"},
      {"finishZ", 200},
      {"track", {{{"position", {0, -0.5, 100}}, {"size", {10, 1, 300}}}}},
      {"finishSection", {{"pieces", {{{"position", {0, -0.5, 40}}, {"size", {10, 1, 80}}}}}}}};
  if (!theme.is_null()) j["theme"] = theme;
  return j;
}

TEST(Themes, ALevelNamesAThemeThatExists) {
  EXPECT_EQ(ParseLevelData(Level(nullptr), "t.json").theme, "meadow");
  EXPECT_EQ(ParseLevelData(Level("glacier"), "t.json").theme, "glacier");
  for (const char* bad : {"nowhere", "../levels/01-first-steps", "Meadow", "", "meadow.json"}) {
    // Names are matched exactly: a path, a capital letter, an empty name and a file ending are
    // each turned down.
    SCOPED_TRACE(bad);
    try {
      ParseLevelData(Level(bad), "t.json");
      ADD_FAILURE() << "taken";
    } catch (const DataError& e) {
      EXPECT_NE(std::string(e.what()).find("/theme"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("names no theme"), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(ParseLevelData(Level(7), "t.json"), DataError);
}

TEST(Themes, ABrokenThemeFileIsRefusedAtTheBadValue) {
  const auto dir = std::filesystem::temp_directory_path() / "stilts-theme-test";
  std::filesystem::create_directories(dir);
  std::ifstream in(ThemeFile("meadow"));
  const nlohmann::json good = nlohmann::json::parse(in);
  struct Case {
    const char* path;
    nlohmann::json value;
  } cases[] = {
      {"/obstacle/stripes", nlohmann::json::array({{1, 0.8, 0.1}})},
      {"/scenery/kit", "castles"},
      {"/sun/direction", {0, -1, 0}},
      {"/palette/track", {2, 0, 0}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    nlohmann::json j = good;
    j[nlohmann::json::json_pointer(c.path)] = c.value;
    // Each case writes its own file, t0.json to t3.json, so none can load what another left.
    const std::string file = (dir / ("t" + std::to_string(n++) + ".json")).string();
    std::ofstream(file) << j.dump();
    try {
      SharedThemeData(file);
      ADD_FAILURE() << "taken";
    } catch (const DataError& e) {
      // The path may be just the start of the one reported, so an error at /palette/track/0 would
      // match /palette/track.
      EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace stilts
