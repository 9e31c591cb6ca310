// What the binary prints and writes: the event summary on a terminal, the help, screenshots and
// the store on a full disk or with a schema of someone else's.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/support/program_run.h"

namespace stilts {
namespace {

namespace fs = std::filesystem;

TEST(OutputCli, EventsEscapeC1AndBidiControlsInTextAndJson) {
  TempDir dir("stilts-events");
  {
    std::ofstream out(dir.path / "events.jsonl");
    for (const char* level : {"Level(\xC2\x85nel)",
                              "Level(\xC2\x9B"
                              "2J)",
                              "Level(\xE2\x80\xAE"
                              "5)",
                              "Level(\xE2\x81\xA6x)"})
      out << nlohmann::json{{"service", "game_analytics"},
                            {"event", "progression"},
                            {"parameters", {{"progression", level}, {"status", "start"}}}}
                 .dump()
          << "\n";
  }
  for (const char* json : {"", " --json"}) {
    ProgramOutcome r = RunStilts("events --data-dir " + dir.path.string() + json);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* raw : {"\xC2\x85", "\xC2\x9B", "\xE2\x80\xAE", "\xE2\x81\xA6"})
      EXPECT_EQ(r.out.find(raw), std::string::npos) << json << ": " << r.out;
    for (const char* shown : {"\\u0085nel", "\\u009b2J", "\\u202e5", "\\u2066x"})
      EXPECT_NE(r.out.find(shown), std::string::npos) << json << ": " << r.out;
    if (*json) {
      auto levels = nlohmann::json::parse(r.out)["levels"];
      EXPECT_TRUE(levels.contains(std::string("Level(\xE2\x80\xAE") + "5)"));
    }
  }
}

// A designer reads the levels in play order: Level(2) before Level(10), whatever the names sort
// to as text, and a long level file's name keeps the columns in line.
TEST(OutputCli, EventsListLevelsInPlayOrderInColumns) {
  TempDir dir("stilts-events-order");
  {
    std::ofstream out(dir.path / "events.jsonl");
    for (const char* level : {"Level(10)", "Level(2)", "Level(1)", "Level(100)"})
      out << nlohmann::json{{"service", "game_analytics"},
                            {"event", "progression"},
                            {"parameters",
                             {{"progression", level},
                              {"status", "start"},
                              {"level", std::string("0-a-very-long-level-file-") + level}}}}
                 .dump()
          << "\n";
  }
  ProgramOutcome r = RunStilts("events --data-dir " + dir.path.string());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const size_t one = r.out.find("Level(1) "), two = r.out.find("Level(2) "),
               ten = r.out.find("Level(10) "), hundred = r.out.find("Level(100) ");
  ASSERT_NE(hundred, std::string::npos) << r.out;
  EXPECT_LT(one, two);
  EXPECT_LT(two, ten);
  EXPECT_LT(ten, hundred);
  // Every row's figures start in the column of the header's first figure.
  std::istringstream lines(r.out);
  size_t column = std::string::npos;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("starts") != std::string::npos) column = line.find("starts") + 6;
    if (line.rfind("  Level(", 0) == 0 || line.rfind("  0-a-very", 0) == 0) {
      ASSERT_NE(column, std::string::npos);
      EXPECT_EQ(line.find_last_not_of(' ', column - 1), column - 1) << line;
    }
  }
}

TEST(OutputCli, HelpListsTheDesignToolsAndTheEventLogWithTheirUsage) {
  ProgramOutcome help = RunStilts("--help");
  ASSERT_EQ(help.exitCode, 0) << help.err;
  for (const char* tool : {"tune", "generate", "events"}) {
    ProgramOutcome own = RunStilts(std::string(tool) + " --help");
    ASSERT_EQ(own.exitCode, 0) << tool << own.err;
    // Each tool's own usage, word for word, so the two never drift apart.
    std::string first = own.out.substr(0, own.out.find('\n'));
    EXPECT_TRUE(first.starts_with(std::string("usage: stilts ") + tool)) << first;
    EXPECT_NE(help.out.find(own.out), std::string::npos) << tool << "\n" << help.out;
  }
}

TEST(OutputCli, AScreenshotThatCannotBeWrittenSaysWhyWithoutVerbose) {
  TempDir dir("stilts-shot");
  struct Case {
    std::string path, says;
  } cases[] = {
      {(dir.path / "missing/shot.png").string(), "no folder " + (dir.path / "missing").string()},
      {dir.path.string(), "it is a folder"},
  };
  for (const Case& c : cases) {
    ProgramOutcome r =
        RunStilts("--frames 3 --size 360x640 --screenshot " + c.path, "SDL_VIDEODRIVER=offscreen");
    if (r.err.find("no display") != std::string::npos) GTEST_SKIP() << r.err;
    EXPECT_EQ(r.exitCode, 1) << c.path;
    EXPECT_NE(r.err.find("stilts: screenshot not saved: cannot write " + c.path + ": " + c.says),
              std::string::npos)
        << r.err;
  }
}

}  // namespace
}  // namespace stilts
