// The `stilts` command line, run as a separate process the way a player or a script runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;

using Outcome = stilts::ProgramOutcome;

// Runs the binary with one command line after another and checks its exit code, its stderr text
// and its JSON race lines. GoogleTest builds a new fixture for each test, so every test writes its
// scripts, levels and saved data under its own scratch directory. Tests that need a file write it
// first and pass its path as an option, or point STILTS_ASSETS at a changed copy of the assets.
// Progress is carried from one launch to the next by passing the same --data-dir again.
class Cli : public ::testing::Test {
 protected:
  // Must stay above dir: members are initialised in declaration order, and dir copies the path
  // from here.
  stilts::TempDir scratch{"stilts-cli"};
  fs::path dir = scratch.path;

  Outcome Stilts(const std::string& args, const std::string& env = {}) {
    return stilts::RunStilts(args, env);
  }
  fs::path Write(const std::string& name, const std::string& text) {
    fs::path p = dir / name;
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the program opens it.
    std::ofstream(p) << text;
    return p;
  }
};

TEST_F(Cli, BootsIntoTheGameSceneHeadless) {
  Outcome r = Stilts("--headless --frames 120 --verbose --data-dir " + (dir / "data").string());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // These are searched for as substrings, in no required order. The first ends in 0, so the
  // reported time must also begin with that digit.
  for (const char* line :
       {"ProgressionAnalytics initialized in: 0", "CloudServices initialized in:",
        "SocialSdk initialized in:", "scene \"SampleScene\" loaded"})
    EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
}

TEST_F(Cli, BadOptionsAndValuesAreOneLineErrors) {
  // The list mixes an unknown name, a value that isn't a number, a missing value and values out of
  // range. --screenshot-every 60 is refused as well in this call, which passes no --screenshot.
  for (const char* args : {"--bogus", "--frames zero", "--frames", "--seed -3", "--size 10x10",
                           "--screenshot-every 0", "--screenshot-every 60"}) {
    Outcome r = Stilts(std::string("--headless ") + args);
    EXPECT_EQ(r.exitCode, 2) << args;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args << ": " << r.err;
  }
  EXPECT_EQ(Stilts("--help").exitCode, 0);
}

TEST_F(Cli, ScriptedRacesReportAndCarryProgressOver) {
  // Each line is a time in seconds and a finger action, and '#' starts a comment. The finger is
  // held from 1 to 4, lifted for a second, held from 5 to 8, and so on until 20.
  fs::path script = Write("finger.txt",
                          "# pump the legs\n0.5 down\n0.6 up\n1 down\n4 up\n5 down\n"
                          "8 up\n9 down\n12 up\n13 down\n16 up\n17 down\n20 up\n");
  std::string data = (dir / "data").string();
  Outcome first = Stilts("--headless --races 3 --input " + script.string() + " --data-dir " + data);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  auto lines = first.OutLines();
  ASSERT_EQ(lines.size(), 3u) << first.out;
  nlohmann::json last;
  for (size_t i = 0; i < lines.size(); ++i) {
    nlohmann::json j = nlohmann::json::parse(lines[i]);
    // Races are numbered from one, so index 0 must report race 1.
    EXPECT_EQ(j["race"], i + 1);
    for (const char* key : {"level", "levelIndex", "result", "place", "finishOrder", "raceSeconds",
                            "stairsMultiplier", "coinsPaid", "coins", "keys"})
      EXPECT_TRUE(j.contains(key)) << key;
    last = j;
  }

  // The same data directory is used again, so this launch has to start from the coins and level
  // that the first one saved.
  Outcome second =
      Stilts("--headless --races 1 --input " + script.string() + " --data-dir " + data);
  ASSERT_EQ(second.exitCode, 0) << second.err;
  nlohmann::json next = nlohmann::json::parse(second.OutLines().at(0));
  // The balance carries over between launches (a chest room may add to the stairs' pay).
  EXPECT_GE(next["coins"].get<int>(), last["coins"].get<int>() + next["coinsPaid"].get<int>());
  // With 100 coins saved and 50 paid, 150 to 849 is accepted: the gap leaves room for a bonus but
  // still catches a balance that is far off.
  EXPECT_LT(next["coins"].get<int>(),
            last["coins"].get<int>() + next["coinsPaid"].get<int>() + 700);
  // A win moves the player on one level and any other result repeats it, so two wins in three
  // races make the next level "Level(3)".
  int wins = 0;
  for (const auto& l : lines) wins += nlohmann::json::parse(l)["result"] == "won";
  EXPECT_EQ(next["level"], "Level(" + std::to_string(wins + 1) + ")");
}

// Headless races of a level under design race that file, not the shipped list.
TEST_F(Cli, HeadlessRacesPlayTheLevelFileNamed) {
  std::ifstream shipped(std::string(STILTS_SOURCE_DIR) + "/assets/levels/01-first-steps.json");
  nlohmann::json level = nlohmann::json::parse(shipped);
  // Guards the test itself: on a level that had no coins to begin with, trackCoins would be 0 even
  // if --level were ignored.
  ASSERT_FALSE(level["coins"].empty()) << "the first level has coins to take";
  level["coins"] = nlohmann::json::array();
  fs::path file = Write("bare.json", level.dump());
  Outcome r = Stilts("--headless --autoplay --races 1 --level " + file.string());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  nlohmann::json race = nlohmann::json::parse(r.OutLines().at(0));
  EXPECT_EQ(race["trackCoins"], 0) << r.out;
}

TEST_F(Cli, BrokenInputScriptNamesFileAndLine) {
  fs::path bad = Write("bad.txt", "0.5 down\n1.0 sideways\n");
  Outcome r = Stilts("--headless --races 1 --input " + bad.string());
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find(bad.string() + ":2:"), std::string::npos) << r.err;
  Outcome missing = Stilts("--headless --races 1 --input " + (dir / "none.txt").string());
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.err.find("none.txt"), std::string::npos);
}

TEST_F(Cli, UnusableDataDirectoryStopsBeforePlay) {
  // The path leads through a regular file, so no directory can be created below it, whatever
  // rights the user running the test has.
  Write("file", "not a directory");
  std::string bad = (dir / "file" / "sub").string();
  Outcome r = Stilts("--headless --frames 10 --data-dir " + bad);
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find(bad), std::string::npos) << r.err;
}

TEST_F(Cli, BrokenLevelFileIsRefusedWithItsJsonPath) {
  fs::path assets = dir / "assets";
  // The whole tree is copied because the edit below must not touch the shipped assets;
  // STILTS_ASSETS then points the program at the copy.
  fs::copy(STILTS_ASSET_DIR, assets, fs::copy_options::recursive);
  fs::path level = assets / "levels" / "02-low-bars.json";
  nlohmann::json j;
  std::ifstream(level) >> j;
  // A string takes the place of a number, and the indexes used here are the ones the error must
  // repeat as /obstacles/0/size/1.
  j["obstacles"][0]["size"][1] = "tall";
  std::ofstream(level) << j.dump();
  Outcome r = Stilts("--headless --frames 10 --data-dir " + (dir / "data").string(),
                     "STILTS_ASSETS=" + assets.string());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("02-low-bars.json: /obstacles/0/size/1"), std::string::npos) << r.err;
}

}  // namespace
