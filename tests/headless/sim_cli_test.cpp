// `stilts sim --career` and `stilts sim merge` run as a separate process, as a designer runs them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;

using Outcome = stilts::ProgramOutcome;

// Gives each test a scratch folder of its own and runs the built program there through a shell, so
// arguments may hold redirections such as > s0.json and a later command can name that file without
// a path. The tests check the JSON, the exit code and the error text: 1 for a run or merge that is
// refused, 2 for a command line that is wrong.
class SimCli : public ::testing::Test {
 protected:
  stilts::TempDir scratch{"stilts-sim"};
  // Declared after scratch because its initializer reads it; members are built in order of
  // declaration.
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
  // A missing file leaves text empty, and the prefix check below then fails.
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
  // b.json was run without --player, so it carries the default player and not human.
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
  // Recomputed from the other two printed fields: 60 simulated seconds in 0.5 CPU seconds would
  // give 120.
  EXPECT_NEAR(s0["gameSecondsPerCpuSecond"].get<double>(),
              s0["simulatedSeconds"].get<double>() / s0["cpuSeconds"].get<double>(), 1e-6);
  Outcome merged = Stilts("sim merge --json s0.json s1.json");
  ASSERT_EQ(merged.exitCode, 0) << merged.err;
  // One race over two shards leaves one of them empty; the merge still has to count 1.
  EXPECT_EQ(nlohmann::json::parse(merged.out)["races"], 1);

  // Exit code 1 means the files do not make a whole run, 2 that the arguments are wrong. Shards
  // count from 0, so 2/2 lies just past the last one.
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

TEST_F(SimCli, MergeRefusesMixedRunsImpossibleCountsAndFilesThatAreNotReports) {
  for (const char* args :
       {"--shard 0/2 > s0.json", "--shard 1/2 > s1.json", "--shard 1/2 --watch-ads > ads1.json"})
    ASSERT_EQ(Stilts(std::string("sim --races 2 --level 0 --threads 1 --json ") + args).exitCode,
              0);
  auto read = [&](const char* name) {
    std::stringstream text;
    text << std::ifstream(dir / name).rdbuf();
    return nlohmann::json::parse(text.str());
  };
  const nlohmann::json s1 = read("s1.json");
  EXPECT_EQ(s1["watchAds"], false);
  EXPECT_EQ(s1["dataHash"].get<std::string>().size(), 16u);
  EXPECT_FALSE(s1["version"].get<std::string>().empty());
  ASSERT_EQ(Stilts("sim merge s0.json s1.json").exitCode, 0);

  auto tampered = [&](const char* name, const std::function<void(nlohmann::json&)>& edit) {
    nlohmann::json j = s1;
    edit(j);
    std::ofstream(dir / name) << j.dump();
    return std::string("sim merge s0.json ") + name;
  };
  auto level = [](nlohmann::json& j) -> nlohmann::json& { return j["levels"][0]; };
  struct Case {
    std::string args, error;
  } cases[] = {
      {"sim merge s0.json ads1.json", "--watch-ads on against off"},
      {tampered("hash.json", [](auto& j) { j["dataHash"] = "0123456789abcdef"; }), "data files"},
      {tampered("build.json", [](auto& j) { j["version"] = "0.9"; }), "build"},
      {tampered("wins.json", [&](auto& j) { level(j)["wins"] = -50; }), "negative count"},
      {tampered("bots.json", [&](auto& j) { level(j)["botWins"][1] = 999; }),
       "winners and 0 stuck races in 1 races"},
      {tampered("races.json", [&](auto& j) { level(j)["races"] = 7; }),
       "counts 7 races; its shard ran 1"},
      {tampered("frames.json", [](auto& j) { j["simulatedFrames"] = INT64_MAX; }),
       "frames; its 1 races take at most 18000"},
      {tampered("float.json", [](auto& j) { j["races"] = 1e300; }), "not a whole number"},
      {tampered("time.json", [&](auto& j) { level(j)["raceTimes"] = {-1}; }), "race time"},
      {tampered("ended.json",
                [](nlohmann::json& j) { j["endedAt"] = j["startedAt"].get<double>() - 1; }),
       "start, end or CPU time out of range"},
      {tampered("split.json",
                [](auto& j) {
                  j["shard"]["count"] = INT32_MAX;
                  j["shard"]["index"] = 1;
                }),
       "a run split 2147483647 ways; at most 10000"},
      {"sim merge s0.json /dev/zero", "cannot read /dev/zero: not a regular file"},
      {"sim merge s0.json .", "cannot read .: is a directory"},
  };
  for (const Case& c : cases) {
    Outcome r = Stilts(c.args);
    EXPECT_EQ(r.exitCode, 1) << c.args << ": " << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << c.args << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << ": " << r.err;
    EXPECT_TRUE(r.out.empty()) << c.args;
  }
  // A shard file left half-written is named, and so is the shard it leaves missing.
  std::ofstream(dir / "half.json") << s1.dump().substr(0, s1.dump().size() / 2);
  Outcome half = Stilts("sim merge s0.json half.json");
  EXPECT_EQ(half.exitCode, 1);
  EXPECT_NE(half.err.find("half.json is not a simulator report written with --json"),
            std::string::npos)
      << half.err;
  EXPECT_NE(half.err.find("; shard 1/2 is missing\n"), std::string::npos) << half.err;
  EXPECT_TRUE(half.out.empty());
  // A split of 2^31-1 is refused before anything is allocated for it, given alone too.
  tampered("huge.json", [](auto& j) { j["shard"]["count"] = INT32_MAX; });
  Outcome huge = Stilts("sim merge huge.json");
  EXPECT_EQ(huge.exitCode, 1);
  EXPECT_NE(huge.err.find("a run split 2147483647 ways; at most 10000"), std::string::npos)
      << huge.err;
  ASSERT_EQ(mkfifo((dir / "fifo.json").c_str(), 0644), 0);
  Outcome fifo =
      stilts::RunStilts("sim merge s0.json fifo.json", "cd " + dir.string() + " && timeout 20");
  EXPECT_EQ(fifo.exitCode, 1) << "a FIFO blocked the merge";
  std::ofstream(dir / "big.json") << std::string((64u << 20) + 1, ' ');
  EXPECT_NE(Stilts("sim merge s0.json big.json").err.find("larger than the limit"),
            std::string::npos);
}

TEST_F(SimCli, ThreadAndShardCountsAreBoundedAndAThreadThatCannotStartIsOneLine) {
  // Both values are one past their bound, 256 and 10000.
  struct Case {
    const char* args;
    const char* error;
  } bounds[] = {
      {"sim --threads 257", "bad value for --threads: '257' (a whole number from 1 to 256)"},
      {"sim --shard 0/10001", "bad value for --shard: '0/10001' (I/N with 0 <= I < N <= 10000)"},
  };
  for (const Case& c : bounds) {
    Outcome r = Stilts(c.args);
    EXPECT_EQ(r.exitCode, 2) << c.args;
    EXPECT_EQ(r.err, std::string("stilts: ") + c.error + "\n");
  }
  // Past the process limit on threads (root is not held to it: run as nobody then).
  std::string prefix =
      "bash -c 'ulimit -u $(( $(ps -L -u $(id -u) --no-headers | wc -l) + 20 )) && ";
  if (geteuid() == 0) {
    // uid 65534 may be unable to reach the build folder; then the test is skipped instead of
    // failing for a reason that has nothing to do with threads.
    if (std::system(("setpriv --reuid=65534 --regid=65534 --clear-groups test -x " +
                     std::string(STILTS_BINARY))
                        .c_str()) != 0)
      GTEST_SKIP() << "nobody cannot run the binary here";
    prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups " + prefix;
  }
  // prefix opens a single quote after bash -c and the one after --json closes it, so the limit and
  // the program share one bash. The limit is the user's current thread count plus 20, so 100
  // workers cannot all start.
  Outcome r =
      stilts::RunStilts("sim --races 10 --threads 100 --json'", "cd /tmp && " + prefix + "exec");
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("stilts: cannot start worker thread "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("pass a lower --threads"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

}  // namespace
