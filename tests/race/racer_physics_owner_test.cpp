// The racers' physics is their drive and the obstacle rule: no screen, helper or tool pushes a
// racer's rigid body. A lesson may slow the world and an effect may shake the view, but a body's
// velocity is written only by the scripts that drive it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace stilts {
namespace {

namespace fs = std::filesystem;

// The files that may move a rigid body: the racers' own scripts, and the scenery spinner that
// turns its own body.
const std::set<std::string> kDrivers = {"race/player_script.cpp", "race/racer.h", "bots/bot_ai.cpp",
                                        "core/decorations.cpp"};

TEST(RacerPhysics, OnlyTheRacersScriptsWriteARigidBodysMotion) {
  const std::regex write(R"(\b(SetVelocity|SetAngularVelocity|AddForce|AddTorque)\s*\()");
  const fs::path root = STILTS_SOURCE_DIR;
  int scanned = 0;
  std::string writers;
  for (const char* folder : {"core", "services", "ads", "skins", "race", "bots", "progression",
                             "content", "headless", "design", "app"}) {
    for (const auto& e : fs::recursive_directory_iterator(root / folder)) {
      const std::string ext = e.path().extension().string();
      if (ext != ".cpp" && ext != ".h" && ext != ".cxx") continue;
      const std::string rel = fs::relative(e.path(), root).generic_string();
      std::ifstream in(e.path());
      std::stringstream text;
      text << in.rdbuf();
      ++scanned;
      if (!kDrivers.count(rel) && std::regex_search(text.str(), write)) writers += rel + " ";
    }
  }
  EXPECT_GT(scanned, 100);
  EXPECT_EQ(writers, "") << "these write a rigid body's motion outside the racers' scripts";
}

}  // namespace
}  // namespace stilts
