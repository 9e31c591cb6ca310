// `stilts events` over the log that headless races leave behind.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;

std::string Stilts(const std::string& args, int& exitCode) {
  stilts::ProgramOutcome r = stilts::RunStilts(args);
  exitCode = r.exitCode;
  return r.out;
}

TEST(EventsCommand, LevelFunnelMatchesTheRaceLines) {
  stilts::TempDir scratch("stilts-events");
  const fs::path& dir = scratch.path;
  int code = 0;
  std::string races =
      Stilts("--headless --autoplay --races 10 --data-dir " + (dir / "d").string(), code);
  ASSERT_EQ(code, 0);
  std::map<std::string, std::pair<long, long>> expected;  // level → wins, losses
  long lines = 0;
  std::istringstream in(races);
  for (std::string l; std::getline(in, l);) {
    auto r = nlohmann::json::parse(l);
    ++lines;
    if (r["result"] == "won") ++expected[r["level"]].first;
    if (r["result"] == "lost") ++expected[r["level"]].second;
  }
  ASSERT_EQ(lines, 10);

  auto summary =
      nlohmann::json::parse(Stilts("events --json --data-dir " + (dir / "d").string(), code));
  ASSERT_EQ(code, 0);
  long starts = 0;
  for (auto& [level, f] : summary["levels"].items()) {
    SCOPED_TRACE(level);
    starts += f["starts"].get<long>();
    EXPECT_EQ(f["completes"], expected[level].first);
    EXPECT_EQ(f["fails"], expected[level].second);
    long s = f["starts"];
    EXPECT_DOUBLE_EQ(f["completionRate"].get<double>(), s ? double(expected[level].first) / s : 0);
  }
  EXPECT_EQ(starts, 10);
  EXPECT_EQ(summary["unreadableLines"], 0);

  std::string text = Stilts("events --data-dir " + (dir / "d").string(), code);
  EXPECT_EQ(code, 0);
  EXPECT_NE(text.find("Level(1)"), std::string::npos) << text;
  Stilts("events --data-dir " + (dir / "nothing").string(), code);
  EXPECT_EQ(code, 1);
}

}  // namespace
