// The local event log: one JSON object per flushed line, rotation, and a bounded memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "sdk/event_log.h"

namespace stilts {
namespace {

namespace fs = std::filesystem;

// A missing file gives an empty list, while a cut-off line makes parse throw and so fails the
// calling test.
std::vector<nlohmann::json> ReadLines(const fs::path& p) {
  std::vector<nlohmann::json> out;
  std::ifstream in(p);
  for (std::string l; std::getline(in, l);) out.push_back(nlohmann::json::parse(l));
  return out;
}

TEST(EventLog, EachEventIsOneFlushedLineWithTimeServiceEventAndParameters) {
  char tmpl[] = "/tmp/stilts-eventlog-XXXXXX";
  fs::path dir = mkdtemp(tmpl);
  EventLog log((dir / "events.jsonl").string());
  log.Write("game_analytics", "progression", {{"status", "start"}, {"progression", "Level(1)"}});
  // Read while the log is still open: nothing waits in a buffer.
  auto lines = ReadLines(dir / "events.jsonl");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["service"], "game_analytics");
  EXPECT_EQ(lines[0]["event"], "progression");
  EXPECT_EQ(lines[0]["parameters"]["progression"], "Level(1)");
  // Milliseconds are padded to three digits, so the length stays the same at any moment.
  EXPECT_EQ(lines[0]["time"].get<std::string>().size(), 24u);  // 2024-01-02T03:04:05.678Z
  fs::remove_all(dir);
}

TEST(EventLog, RotatesPastItsSizeAndKeepsEveryLineWhole) {
  char tmpl[] = "/tmp/stilts-eventlog-XXXXXX";
  fs::path dir = mkdtemp(tmpl);
  fs::path path = dir / "events.jsonl";
  {
    EventLog log(path.string(), 2000);
    // Sixty lines of nearly a hundred bytes each exceed what two 2000-byte files can hold, so the
    // earliest lines are gone by the end.
    for (int i = 0; i < 60; ++i) log.Write("crash_log", "log", {{"line", std::to_string(i)}});
  }
  EXPECT_LE(fs::file_size(path), 2000u);
  EXPECT_LE(fs::file_size(EventLog::RotatedPath(path.string())), 2000u);
  auto older = ReadLines(EventLog::RotatedPath(path.string()));
  auto newer = ReadLines(path);
  ASSERT_FALSE(newer.empty());
  EXPECT_EQ(newer.back()["parameters"]["line"], "59");
  // The two files must join without a gap or a repeat: if the newer one holds 20 lines, 40 to 59,
  // the older one ends at 39.
  EXPECT_EQ(older.back()["parameters"]["line"].get<std::string>(),
            std::to_string(59 - static_cast<int>(newer.size())));
  fs::remove_all(dir);
}

TEST(EventLog, MemoryKeepsOnlyTheRecentEvents) {
  EventLog log;
  // Writing three times the capacity makes the log discard old events many times over, not just
  // once.
  for (size_t i = 0; i < 3 * EventLog::kRecentEvents; ++i) log.Write("s", std::to_string(i));
  auto events = log.Events();
  // An assertion, because back() on an empty list is undefined; the newest event comes last.
  ASSERT_EQ(events.size(), EventLog::kRecentEvents);
  EXPECT_EQ(events.back()["event"], std::to_string(3 * EventLog::kRecentEvents - 1));
}

}  // namespace
}  // namespace stilts
