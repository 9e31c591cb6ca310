// `stilts events` over the log that headless races leave behind.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "sdk/event_summary.h"
#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;

// Runs the real binary on event logs kept in scratch folders, then compares its exit code and
// output with figures worked out in the test. The first log comes from real headless races; the
// later tests write JSON lines by hand, so they know the exact totals. Stilts returns standard
// output only and puts the exit code in its second argument. The next call overwrites that code,
// so it is checked before another run. Tests that need the error text call RunStilts directly.
std::string Stilts(const std::string& args, int& exitCode) {
  stilts::ProgramOutcome r = stilts::RunStilts(args);
  exitCode = r.exitCode;
  return r.out;
}

// The race lines printed on standard output serve as a second, independent count: wins and losses
// are tallied here and the summary of the log must agree.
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
    // A race with some other result still counts in lines, and the ten starts checked below
    // include it, but it adds to neither tally.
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
    // Looking up a level that no race line won or lost creates a pair of zeros, so the summary
    // must show no completes or fails for it.
    EXPECT_EQ(f["completes"], expected[level].first);
    EXPECT_EQ(f["fails"], expected[level].second);
    long s = f["starts"];
    // A level without starts must report 0 rather than divide by zero; 3 wins in 4 starts would
    // give 0.75.
    EXPECT_DOUBLE_EQ(f["completionRate"].get<double>(), s ? double(expected[level].first) / s : 0);
  }
  EXPECT_EQ(starts, 10);
  EXPECT_EQ(summary["unreadableLines"], 0);
  // The same races by the level file raced, one device that reached the first level at least.
  long fileStarts = 0;
  for (auto& [file, f] : summary["levelFiles"].items()) fileStarts += f["starts"].get<long>();
  EXPECT_EQ(fileStarts, 10);
  EXPECT_EQ(summary["levelFiles"]["01-first-steps"]["players"], 1);
  EXPECT_EQ(summary["devices"], 1);

  std::string text = Stilts("events --data-dir " + (dir / "d").string(), code);
  EXPECT_EQ(code, 0);
  EXPECT_NE(text.find("Level(1)"), std::string::npos) << text;
  // This folder was never created, so there is no log to read and the command must fail instead of
  // printing an empty summary.
  Stilts("events --data-dir " + (dir / "nothing").string(), code);
  EXPECT_EQ(code, 1);
}

}  // namespace

namespace {

TEST(EventsCommand, HostileLogsAreBoundedCountedAndEscaped) {
  stilts::TempDir scratch("stilts-events");
  const fs::path log = scratch.path / "events.jsonl";
  auto line = [](const std::string& service, const std::string& event,
                 const nlohmann::json& parameters) {
    return nlohmann::json{{"service", service}, {"event", event}, {"parameters", parameters}}
               .dump() +
           "\n";
  };
  auto earn = [&](const nlohmann::json& value) {
    return line("cloud_analytics", "earn_virtual_currency",
                {{"virtual_currency_name", "coins"}, {"value", value}});
  };
  auto revenue = [&](const std::string& r) {
    return line("cloud_analytics", "ad_impression_shown",
                {{"network_name", "net"}, {"publisher_revenue", r}});
  };
  {
    // The surrounding braces close the stream, which flushes the log to disk before the program
    // reads it.
    std::ofstream out(log);
    // The first amount already fills a signed 64-bit total, so the second and the 5 would overflow
    // it. The -2 would fit, but it is refused too: the total checked below is still INT64_MAX.
    out << earn(INT64_MAX) << earn(INT64_MAX) << earn(-2) << earn(5);  // only the first adds up
    // All four strings can be parsed as floating-point numbers, yet only 0.25 may count. A single
    // nan or inf let through would spoil the sum for the whole network.
    out << revenue("nan") << revenue("inf") << revenue("1e308") << revenue("0.25");
    // dump() writes the control bytes as JSON escapes, so the line is valid and the raw bytes only
    // come back once the program parses it.
    out << line("game_analytics", "progression",
                {{"progression", "Level(\x1b]0;owned\x07)"}, {"status", "start"}});
    // 50 << 10 is 51200 characters, far above the 4000 bytes allowed below for the whole printed
    // summary.
    out << line("crash_log", "line", {{"line", "\x1b[2J" + std::string(50 << 10, 'c')}});
  }
  stilts::ProgramOutcome r = stilts::RunStilts("events --data-dir " + scratch.path.string());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << "control bytes reached the terminal";
  EXPECT_EQ(r.out.find('\x07'), std::string::npos);
  // The doubled backslashes make this search for the printable text \x1b and \x07, so the name
  // stays readable.
  EXPECT_NE(r.out.find("Level(\\x1b]0;owned\\x07)"), std::string::npos) << r.out;
  EXPECT_LT(r.out.size(), 4000u) << "the long crash line was printed whole";
  // Ten lines were written. Three earnings and three revenues are refused, which makes 6; one
  // earning, one revenue, the progression and the crash line make the 4.
  EXPECT_NE(r.out.find("4 events, 6 unreadable lines"), std::string::npos) << r.out;

  r = stilts::RunStilts("events --json --data-dir " + scratch.path.string());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["currency"]["earned"]["coins"], INT64_MAX);
  EXPECT_EQ(j["impressions"]["net"]["impressions"], 1);
  EXPECT_EQ(j["impressions"]["net"]["revenue"], 0.25);
  EXPECT_EQ(j["unreadableLines"], 6);

  // Only a regular file is read: a device never ends, a FIFO never starts.
  fs::remove(log);
  fs::create_symlink("/dev/zero", log);
  r = stilts::RunStilts("events --data-dir " + scratch.path.string());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "stilts: events: cannot read " + log.string() + ": not a regular file\n");
  // mkfifo fails if the name exists, so the link has to go first.
  fs::remove(log);
  ASSERT_EQ(mkfifo(log.c_str(), 0644), 0);
  // Opening a FIFO for reading waits for a writer that never comes. The timeout command ends a
  // hung run with a status other than 1, so the check fails instead of stalling the suite.
  r = stilts::RunStilts("events --data-dir " + scratch.path.string(), "timeout 20");
  EXPECT_EQ(r.exitCode, 1) << "a FIFO blocked the command";
  // Opening the FIFO for writing would block this test as well, so it is removed before a plain
  // file takes its name.
  fs::remove(log);
  // One byte over the limit. The temporary stream closes at the end of the statement, so the file
  // is complete before the run.
  std::ofstream(log) << std::string(stilts::EventSummary::kFileBytes + 1, '\n');
  r = stilts::RunStilts("events --data-dir " + scratch.path.string());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("larger than the limit"), std::string::npos) << r.err;
}

}  // namespace

namespace {

// Devices' data folders side by side, as a fleet's logs are collected: the summary over the
// folder, and over its shards merged, are the same; a shard missing or given twice is refused.
TEST(EventsCommand, ManyDevicesSplitIntoShardsMergeIntoTheWhole) {
  stilts::TempDir scratch("stilts-events");
  const fs::path& dir = scratch.path;
  // One line carries both the progression name and the level file's name, so it feeds both the
  // levels and the levelFiles tables.
  auto event = [](const std::string& status, int level) {
    nlohmann::json p = {{"status", status},
                        {"progression", "Level(" + std::to_string(level) + ")"},
                        {"level", "level-" + std::to_string(level)}};
    return nlohmann::json{
               {"service", "game_analytics"}, {"event", "progression"}, {"parameters", p}}
               .dump() +
           "\n";
  };
  for (int d = 0; d < 7; ++d) {
    fs::create_directories(dir / "fleet" / ("device" + std::to_string(d)));
    std::ofstream log(dir / "fleet" / ("device" + std::to_string(d)) / "events.jsonl");
    // Device d wins the first d levels and loses the next one.
    for (int l = 1; l <= d; ++l) log << event("start", l) << event("complete", l);
    log << event("start", d + 1) << event("fail", d + 1);
  }
  // A lone log file counts as one more device.
  std::ofstream(dir / "lone.jsonl") << event("start", 1) << event("fail", 1);
  // A folder of device folders and a single file are given together: seven devices plus the lone
  // log make the 8 expected below.
  const std::string logs = (dir / "fleet").string() + " " + (dir / "lone.jsonl").string();
  int code = 0;
  auto whole = nlohmann::json::parse(Stilts("events --json " + logs, code));
  ASSERT_EQ(code, 0);
  EXPECT_EQ(whole["devices"], 8);
  EXPECT_EQ(whole["levelFiles"]["level-1"]["players"], 8);
  EXPECT_EQ(whole["levelFiles"]["level-1"]["endedHere"], 2);  // device0 and the lone log
  // Devices 2 to 6 start level 3, which makes 5 players; device 2 loses there, so 4 complete it.
  EXPECT_EQ(whole["levelFiles"]["level-3"]["players"], 5);
  EXPECT_EQ(whole["levelFiles"]["level-3"]["completes"], 4);

  std::string shards;
  for (int i = 0; i < 3; ++i) {
    const fs::path out = dir / ("shard" + std::to_string(i) + ".json");
    // Shards are numbered from zero, 0/3 to 2/3, and each run gets the same full list of logs.
    std::ofstream(out) << Stilts("events --json --shard " + std::to_string(i) + "/3 " + logs, code);
    ASSERT_EQ(code, 0);
    shards += " " + out.string();
  }
  auto merged = nlohmann::json::parse(Stilts("events merge --json" + shards, code));
  ASSERT_EQ(code, 0);
  // These tables include players and endedHere, which count devices, so merging must combine those
  // figures correctly as well as the plain event counts.
  EXPECT_EQ(merged["levelFiles"], whole["levelFiles"]);
  EXPECT_EQ(merged["levels"], whole["levels"]);
  EXPECT_EQ(merged["devices"], 8);

  const std::string first = (dir / "shard0.json").string(), second = (dir / "shard1.json").string();
  // Three files for three shards: the number of files looks right, so the repeat itself has to be
  // noticed.
  Stilts("events merge " + first + " " + first + " " + second, code);
  EXPECT_EQ(code, 1) << "a shard given twice";
  Stilts("events merge " + first + " " + second, code);
  EXPECT_EQ(code, 1) << "a shard missing";
  // With three shards the last index is 2. A bad argument exits with 2, while refused input files
  // exit with 1.
  Stilts("events --shard 3/3 " + logs, code);
  EXPECT_EQ(code, 2);
}

}  // namespace
