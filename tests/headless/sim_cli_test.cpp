// `stilts sim --career` and `stilts sim merge` run as a separate process, as a designer runs them.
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

class SimCli : public ::testing::Test {
 protected:
  stilts::TempDir scratch{"stilts-sim"};
  fs::path dir = scratch.path;
  // From inside the scratch folder, so that relative report and plot paths land there.
  Outcome Stilts(const std::string& args) {
    return stilts::RunStilts(args, "cd " + dir.string() + " &&");
  }
};

TEST_F(SimCli, CareerReportsItsCurveAndDrawsIt) {
  Outcome r = Stilts("sim --career 4 --seed 2 --json --plot curve.svg");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["races"].size(), 4u);
  EXPECT_EQ(j["career"]["races"], 4);
  EXPECT_TRUE(j["summary"].contains("speedMaxedAtRace"));
  std::stringstream svg;
  svg << std::ifstream(dir / "curve.svg").rdbuf();
  const std::string text = svg.str();
  EXPECT_EQ(text.rfind("<svg", 0), 0u);
  for (const char* part : {"Coins", "Upgrade levels", "Win rate", "<polyline", "</svg>"})
    EXPECT_NE(text.find(part), std::string::npos) << part;
}

TEST_F(SimCli, HumanModelPlaysTheRunAndTheCareer) {
  Outcome sim = Stilts("sim --races 2 --level 0 --threads 2 --player human --json > h.json");
  ASSERT_EQ(sim.exitCode, 0) << sim.err;
  std::stringstream text;
  text << std::ifstream(dir / "h.json").rdbuf();
  auto j = nlohmann::json::parse(text.str());
  EXPECT_EQ(j["player"], "human");
  EXPECT_EQ(j["levels"][0]["stuckRaces"], 0);
  // A merge keeps whose run it was, and refuses a shard of another player's.
  for (const char* args : {"--player human --shard 0/2 > a.json", "--shard 1/2 > b.json"})
    ASSERT_EQ(Stilts(std::string("sim --races 1 --level 0 --threads 1 --json ") + args).exitCode,
              0);
  Outcome mixed = Stilts("sim merge a.json b.json");
  EXPECT_EQ(mixed.exitCode, 1);
  EXPECT_NE(mixed.err.find("player"), std::string::npos) << mixed.err;
  Outcome career = Stilts("sim --career 2 --seed 3 --player human --json");
  ASSERT_EQ(career.exitCode, 0) << career.err;
  EXPECT_EQ(nlohmann::json::parse(career.out)["races"].size(), 2u);
}

TEST_F(SimCli, ShardedRunsMergeAndMistakesAreOneLineErrors) {
  for (int i = 0; i < 2; ++i)
    ASSERT_EQ(Stilts("sim --races 1 --level 0 --threads 1 --json --shard " + std::to_string(i) +
                     "/2 > s" + std::to_string(i) + ".json")
                  .exitCode,
              0);
  // The shard that ran the race measured its throughput against the process's CPU time.
  std::stringstream shard0;
  shard0 << std::ifstream(dir / "s0.json").rdbuf();
  auto s0 = nlohmann::json::parse(shard0.str());
  EXPECT_GT(s0["cpuSeconds"].get<double>(), 0);
  EXPECT_NEAR(s0["gameSecondsPerCpuSecond"].get<double>(),
              s0["simulatedSeconds"].get<double>() / s0["cpuSeconds"].get<double>(), 1e-6);
  Outcome merged = Stilts("sim merge --json s0.json s1.json");
  ASSERT_EQ(merged.exitCode, 0) << merged.err;
  EXPECT_EQ(nlohmann::json::parse(merged.out)["races"], 1);

  struct Case {
    const char* args;
    int exitCode;
  } cases[] = {
      {"sim merge s0.json", 1},  // shard 1 missing
      {"sim merge s0.json nowhere.json", 1},
      {"sim merge", 2},
      {"sim --career 3 --shard 0/2", 2},
      {"sim --shard 2/2", 2},
      {"sim --plot x.svg", 2},
      {"sim --player robot", 2},
      {"sim --career 3 --player rhythms", 2},
  };
  for (const Case& c : cases) {
    Outcome r = Stilts(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << ": " << r.err;
  }
}

}  // namespace
