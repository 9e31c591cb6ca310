// `stilts tune`, `stilts generate` and `stilts levels` from the shell: mistakes are one line and
// exit 2, a run writes its file only when the result is accepted.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/program_run.h"

namespace stilts {
namespace {

TEST(DesignCli, MistakesAreOneLineErrorsWithTheUsage) {
  for (const char* args :
       {"tune", "tune --tuning a.json", "tune a.json --win 0.6..0.2",
        "tune a.json --also robot:0.2..", "tune a.json --search grid", "tune a.json --threads 0",
        "generate --seed 1", "generate --seed 1 --out d --shard 3/2", "--watch", "levels --all"}) {
    ProgramOutcome r = RunStilts(args);
    EXPECT_EQ(r.exitCode, 2) << args << "\n" << r.err;
    EXPECT_NE(r.err.find("stilts"), std::string::npos) << args;
  }
}

TEST(DesignCli, ATuneThatIsNotAcceptedLeavesTheFileAlone) {
  TempDir dir;
  std::string file = (dir.path / "level.json").string();
  std::filesystem::copy_file(
      std::string(STILTS_SOURCE_DIR) + "/tests/design/too-hard-trenches.json", file);
  std::string before = [&] {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  // One candidate's worth of races: the search stops before the band.
  ProgramOutcome r = RunStilts("tune " + file + " --budget 1 --races 8..8 --threads 2 --json");
  EXPECT_EQ(r.exitCode, 1) << r.err;
  nlohmann::json report = nlohmann::json::parse(r.out);
  EXPECT_EQ(report["accepted"], false);
  EXPECT_EQ(report["before"]["levels"][0]["targets"][0]["races"], 8);
  std::ifstream in(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
}

TEST(DesignCli, LevelsListsEveryShippedLevelsBarsAndRefusesABrokenFile) {
  ProgramOutcome r = RunStilts("levels");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  int rows = 0;
  for (size_t at = 0; (at = r.out.find("m over the floor\n", at)) != std::string::npos; ++at)
    ++rows;
  EXPECT_EQ(rows, 24) << r.out;
  EXPECT_NE(r.out.find("every bar: "), std::string::npos) << r.out;

  ProgramOutcome one = RunStilts("levels " + std::string(STILTS_SOURCE_DIR) +
                                 "/tests/design/too-hard-trenches.json");
  EXPECT_EQ(one.exitCode, 0) << one.err;
  EXPECT_NE(one.out.find("  1  "), std::string::npos) << one.out;

  TempDir dir;
  const std::string broken = (dir.path / "broken.json").string();
  std::ofstream(broken) << "{ \"name\": ";
  ProgramOutcome bad = RunStilts("levels " + broken);
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.err.find("broken.json"), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace stilts
