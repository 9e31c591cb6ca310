// The many-device summary: who reached each level, where each log ends, and shards that add up.
#include "sdk/event_summary.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace stilts {
namespace {

std::string Progression(const std::string& status, int number, const std::string& file) {
  nlohmann::json p = {{"status", status}, {"progression", "Level(" + std::to_string(number) + ")"}};
  if (!file.empty()) p["level"] = file;
  return nlohmann::json{{"service", "game_analytics"}, {"event", "progression"}, {"parameters", p}}
             .dump() +
         "\n";
}

// One device wins the first level and loses the second; another loses the first and stops.
// Past the end of the list a number names another file: the second device's Level(25) is "b".
EventSummary TwoDevices() {
  EventSummary s;
  s.Read(Progression("start", 1, "a") + Progression("complete", 1, "a") +
         Progression("start", 2, "b") + Progression("fail", 2, "b"));
  s.EndDevice();
  s.Read(Progression("start", 25, "b") + Progression("fail", 25, "b") +
         Progression("start", 1, "a") + Progression("fail", 1, "a"));
  s.EndDevice();
  return s;
}

TEST(EventSummary, CountsPlayersReachedAndWhereEachLogEnds) {
  EventSummary s = TwoDevices();
  EXPECT_EQ(s.devices, 2);
  const auto& a = s.levelFiles.at("a");
  EXPECT_EQ(a.starts, 2);
  EXPECT_EQ(a.completes, 1);
  EXPECT_EQ(a.fails, 1);
  EXPECT_EQ(a.players, 2);
  EXPECT_EQ(a.endedHere, 1);
  const auto& b = s.levelFiles.at("b");
  EXPECT_EQ(b.starts, 2);
  EXPECT_EQ(b.players, 2);
  EXPECT_EQ(b.endedHere, 1);
  // By progression name the second device's Level(25) is a level of its own.
  EXPECT_EQ(s.levels.at("Level(25)").players, 1);
  EXPECT_EQ(s.levels.at("Level(1)").endedHere, 1);
  EXPECT_EQ(s.levels.at("Level(2)").endedHere, 1);
}

TEST(EventSummary, ShardsMergeIntoTheWholeThroughTheirJson) {
  EventSummary whole = TwoDevices();
  EventSummary first, second;
  first.Read(Progression("start", 1, "a") + Progression("complete", 1, "a") +
             Progression("start", 2, "b") + Progression("fail", 2, "b"));
  first.EndDevice();
  second.Read(Progression("start", 25, "b") + Progression("fail", 25, "b") +
              Progression("start", 1, "a") + Progression("fail", 1, "a"));
  second.EndDevice();
  EventSummary merged = EventSummary::FromJson(first.ToJson().dump(), "first");
  merged.Merge(EventSummary::FromJson(second.ToJson().dump(), "second"));
  EXPECT_EQ(merged.ToJson().dump(), whole.ToJson().dump());
}

TEST(EventSummary, EachDevicesTriesOnALevelAddUpAsSquares) {
  EventSummary s;
  std::string struggling;
  for (int i = 0; i < 3; ++i)
    struggling += Progression("start", 1, "a") + Progression("fail", 1, "a");
  // A start with no end (a race quit) is no try.
  s.Read(struggling + Progression("start", 1, "a") + Progression("start", 1, "a") +
         Progression("complete", 1, "a"));
  s.EndDevice();
  s.Read(Progression("start", 1, "a") + Progression("complete", 1, "a"));
  s.EndDevice();
  const auto& a = s.levelFiles.at("a");
  EXPECT_EQ(a.attemptsSquared, 4 * 4 + 1 * 1);
  EXPECT_EQ(a.winsSquared, 1 + 1);
  EXPECT_EQ(a.attemptsByWins, 4 * 1 + 1 * 1);
  EXPECT_EQ(s.levels.at("Level(1)").attemptsSquared, 17);
  // A summary written before the sums were kept reads with none.
  nlohmann::json old = s.ToJson();
  for (const char* key : {"attemptsSquared", "winsSquared", "attemptsByWins"})
    old["levelFiles"]["a"].erase(key);
  EXPECT_EQ(EventSummary::FromJson(old.dump(), "old.json").levelFiles.at("a").attemptsSquared, 0);
}

TEST(EventSummary, FromJsonRefusesWhatNoSummaryHolds) {
  const std::string good = TwoDevices().ToJson().dump();
  for (const auto& [what, patch] : std::vector<std::pair<std::string, nlohmann::json>>{
           {"negative count", {{"events", -1}}},
           {"fractional count", {{"devices", 1.5}}},
           {"text count", {{"unreadableLines", "3"}}},
           {"level row", {{"levelFiles", {{"a", {{"starts", -2}}}}}}},
           {"shard past its count", {{"shard", {{"index", 2}, {"count", 2}}}}},
       }) {
    SCOPED_TRACE(what);
    nlohmann::json j = nlohmann::json::parse(good);
    j.merge_patch(patch);
    EXPECT_THROW(EventSummary::FromJson(j.dump(), "s.json"), std::invalid_argument);
  }
  EXPECT_THROW(EventSummary::FromJson("[1, 2]", "s.json"), std::invalid_argument);
  EXPECT_NO_THROW(EventSummary::FromJson(good, "s.json"));
}

TEST(EventSummary, LevelNamesPastTheLimitAreCountedNotKept) {
  EventSummary s;
  std::string log;
  for (size_t i = 0; i <= EventSummary::kLevelsKept; ++i)
    log += Progression("start", static_cast<int>(i) + 1, "");
  s.Read(log);
  s.EndDevice();
  EXPECT_EQ(s.levels.size(), EventSummary::kLevelsKept);
  EXPECT_EQ(s.otherLevelEvents, 1);
}

}  // namespace
}  // namespace stilts
