// Headless races with skin rewards switched on remotely, run as a player's script would.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;

// Runs the program once as a separate process with the reward switched on in a config file, then
// reads its standard output as one JSON object per finished race. Exit code, race count and wins
// are checked after the run.
TEST(SkinCli, TwelveRacesWithWheelRewardOnAllReport) {
  stilts::TempDir scratch("stilts-skin-cli");
  const fs::path& dir = scratch.path;
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the program reads it.
  std::ofstream(dir / "remote.json") << R"({"wheelreward_enabled": true})";
  stilts::ProgramOutcome r =
      stilts::RunStilts("--headless --autoplay --races 12 --remote-config " +
                        (dir / "remote.json").string() + " --data-dir " + (dir / "data").string());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string& out = r.out;
  std::stringstream err;
  err << r.err;

  std::istringstream lines(out);
  int races = 0, wins = 0;
  for (std::string l; std::getline(lines, l);) {
    if (l.empty()) continue;
    auto j = nlohmann::json::parse(l);
    ++races;
    wins += j["result"] == "won";
    ASSERT_TRUE(j.contains("skin")) << l;
    EXPECT_EQ(j["skin"], 0) << "the careful player declines every skin offer";
  }
  EXPECT_EQ(races, 12) << out << err.str();
  EXPECT_GT(wins, 0);
}

}  // namespace
