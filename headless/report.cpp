/*
 * Turns race results and simulator summaries into single-line JSON, and reads a summary back so
 * that shards can be merged. Writing a summary starts with a check of its counts, so an
 * inconsistent one produces no text. Reading pulls the fields out with strict type checks, has
 * CheckShardCounts judge them together, and then lets DeriveLevelFigures recompute rates and means
 * from the raw counts and times. Writer and reader share their key names only by convention, so a
 * key the reader needs must be changed in both.
 */
#include "headless/report.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "data/limits.h"

namespace stilts {

std::string ToJsonLine(const RaceResult& r) {
  nlohmann::ordered_json j;
  j["race"] = r.race;
  j["level"] = r.level;
  j["levelIndex"] = r.levelIndex;
  j["result"] = r.result;
  j["place"] = r.place;
  j["finishOrder"] = r.finishOrder;
  // Rounds to hundredths: 12.3456 becomes 1234.56, then 1235, then 12.35.
  j["raceSeconds"] = std::round(r.raceSeconds * 100) / 100;
  j["stairsMultiplier"] = r.stairsMultiplier;
  j["coinsPaid"] = r.coinsPaid;
  j["trackCoins"] = r.trackCoins;
  j["coins"] = r.coins;
  j["keys"] = r.keys;
  j["skin"] = r.skin;
  j["videos"] = r.videos;
  // Names come from the store and may hold any bytes; the line must still be written.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void CheckReportCounts(const SimReport& r) {
  for (const LevelStats& l : r.levels)
    if (std::string why = LevelCountsError(l); !why.empty())
      throw std::runtime_error("the report is not written: " + why);
}

std::string ToJsonLine(const SimReport& r) {
  CheckReportCounts(r);
  nlohmann::ordered_json j;
  j["seed"] = r.seed;
  j["player"] = PlayerKindName(r.player);
  // Left out when empty; the reader treats a missing key as no profile.
  if (!r.profile.empty()) j["profile"] = r.profile;
  j["racesPerLevel"] = r.racesPerLevel;
  j["watchAds"] = r.watchAds;
  j["dataHash"] = r.dataHash;
  j["version"] = r.version;
  j["shard"] = {{"index", r.shardIndex}, {"count", r.shardCount}};
  j["races"] = r.races;
  j["threads"] = r.threads;
  j["wallSeconds"] = r.wallSeconds;
  j["startedAt"] = r.startedAt;
  j["endedAt"] = r.endedAt;
  j["simulatedSeconds"] = r.simulatedSeconds;
  j["simulatedFrames"] = r.simulatedFrames;
  // Set up front so that a report without levels still holds an empty list, not a null.
  j["levels"] = nlohmann::json::array();
  for (const LevelStats& l : r.levels) {
    nlohmann::ordered_json e;
    e["index"] = l.index;
    e["races"] = l.races;
    e["playerWinRate"] = l.playerWinRate;
    e["meanRaceSeconds"] = l.meanRaceSeconds;
    e["p90RaceSeconds"] = l.p90RaceSeconds;
    e["botWinRates"] = l.botWinRates;
    e["meanCoinsPaid"] = l.meanCoinsPaid;
    e["stuckRaces"] = l.stuckRaces;
    // From here on come the raw sums a merge adds up. The rates and means above are for people and
    // tools; SimReportFromJson does not read them.
    e["wins"] = l.wins;
    e["botWins"] = l.botWins;
    e["coinsPaid"] = l.coinsPaid;
    e["raceTimes"] = l.raceTimes;
    j["levels"].push_back(e);
  }
  j["cpuSeconds"] = r.cpuSeconds;
  // The floor keeps the division finite when the CPU clock has not advanced. 600 simulated seconds
  // in 2 CPU seconds give 300.
  j["gameSecondsPerCpuSecond"] = r.simulatedSeconds / std::max(r.cpuSeconds, 1e-9);
  return j.dump();
}

namespace {

// Whole numbers only, within what a report can hold: a float or a huge value is refused rather
// than converted.
long long WholeValue(const nlohmann::json& v, const char* key) {
  // The parser stores a non-negative literal as unsigned, so the upper bound is tested before the
  // cast: 9223372036854775807 passes, one more does not.
  if (v.is_number_unsigned() && v.get<uint64_t>() <= uint64_t{INT64_MAX})
    return static_cast<long long>(v.get<uint64_t>());
  // is_number_integer is also true for unsigned values. Excluding them sends one that failed the
  // bound above to the throw instead of wrapping it to a negative number.
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<int64_t>();
  throw std::invalid_argument(std::string("\"") + key + "\" is not a whole number of 64 bits");
}

long long Whole(const nlohmann::json& j, const char* key) {
  return WholeValue(j.at(key), key);
}

// Narrows to int only after the range check, so 2147483648 is refused. Negative counts pass here
// and are left to CheckShardCounts.
int CountValue(const nlohmann::json& j, const char* key) {
  long long v = WholeValue(j, key);
  if (v < INT32_MIN || v > INT32_MAX)
    throw std::invalid_argument(std::string("\"") + key + "\" is out of range");
  return static_cast<int>(v);
}

int Count(const nlohmann::json& j, const char* key) {
  return CountValue(j.at(key), key);
}

// Accepts whole numbers as well, so a time written as 3 reads as 3.0.
double Real(const nlohmann::json& j, const char* key) {
  const nlohmann::json& v = j.at(key);
  if (!v.is_number()) throw std::invalid_argument(std::string("\"") + key + "\" is not a number");
  return v.get<double>();
}

}  // namespace

SimReport SimReportFromJson(const std::string& text, const std::string& source) {
  SimReport r;
  try {
    nlohmann::json j = nlohmann::json::parse(text);
    if (!j.is_object()) throw std::invalid_argument("not a report object");
    const nlohmann::json& seed = j.at("seed");
    // Whole is not used here because it stops at INT64_MAX, while a seed may use all 64 unsigned
    // bits.
    if (!seed.is_number_unsigned() && !(seed.is_number_integer() && seed.get<int64_t>() >= 0))
      throw std::invalid_argument("\"seed\" is not a whole number");
    r.seed = seed.get<uint64_t>();
    // Reports from before the human model were all the autopilot's.
    std::string player = j.value("player", std::string("autopilot"));
    if (std::optional<PlayerKind> kind = ParsePlayerKind(player))
      r.player = *kind;
    else
      throw std::invalid_argument("\"player\" names no player");
    if (j.contains("profile")) {
      if (!j["profile"].is_string()) throw std::invalid_argument("\"profile\" is not text");
      r.profile = j["profile"].get<std::string>();
    }
    r.racesPerLevel = Count(j, "racesPerLevel");
    r.watchAds = j.at("watchAds").get<bool>();
    r.dataHash = j.at("dataHash").get<std::string>();
    r.version = j.at("version").get<std::string>();
    const nlohmann::json& shard = j.at("shard");
    r.shardIndex = Count(shard, "index");
    r.shardCount = Count(shard, "count");
    r.races = Count(j, "races");
    r.threads = Count(j, "threads");
    r.wallSeconds = Real(j, "wallSeconds");
    r.startedAt = Real(j, "startedAt");
    r.endedAt = Real(j, "endedAt");
    r.cpuSeconds = Real(j, "cpuSeconds");
    r.simulatedFrames = Whole(j, "simulatedFrames");
    // Derived from the frame count at 60 frames a second, as RunSimulation and MergeShards do, so
    // 7200 frames are 120 seconds whatever the text says.
    r.simulatedSeconds = static_cast<double>(r.simulatedFrames) / 60.0;
    const nlohmann::json& levels = j.at("levels");
    if (!levels.is_array() || levels.size() > limits::kLevels)
      throw std::invalid_argument("\"levels\" is not a list of at most " +
                                  std::to_string(limits::kLevels) + " levels");
    for (const auto& e : levels) {
      LevelStats l;
      l.index = Count(e, "index");
      l.races = Count(e, "races");
      l.stuckRaces = Count(e, "stuckRaces");
      l.wins = Count(e, "wins");
      const nlohmann::json& bots = e.at("botWins");
      // The size is checked before the loop below indexes the list, since reading past the end of
      // a const JSON array is undefined.
      if (!bots.is_array() || bots.size() != 3)
        throw std::invalid_argument("\"botWins\" is not three counts");
      for (size_t b = 0; b < 3; ++b) l.botWins[b] = CountValue(bots[b], "botWins");
      l.coinsPaid = Whole(e, "coinsPaid");
      const nlohmann::json& times = e.at("raceTimes");
      if (!times.is_array()) throw std::invalid_argument("\"raceTimes\" is not a list");
      for (const auto& t : times) {
        if (!t.is_number()) throw std::invalid_argument("a race time is not a number");
        l.raceTimes.push_back(t.get<double>());
      }
      std::sort(l.raceTimes.begin(), l.raceTimes.end());
      r.levels.push_back(std::move(l));
    }
    // Runs inside the try block, so its message also gets the source name in front.
    CheckShardCounts(r);
    for (LevelStats& l : r.levels) DeriveLevelFigures(l);
  } catch (const nlohmann::json::exception& e) {
    // The library's exceptions do not derive from std::invalid_argument, so they need their own
    // handler. Syntax errors, missing keys and wrong types end up here.
    throw std::invalid_argument(source + " is not a simulator report written with --json (" +
                                e.what() + ")");
  } catch (const std::invalid_argument& e) {
    throw std::invalid_argument(source + ": " + e.what());
  }
  return r;
}

void PrintRaceLine(const RaceResult& r) {
  std::printf("%s\n", ToJsonLine(r).c_str());
  // A line that cannot be written stops the run: nobody would read the races after it.
  errno = 0;
  // ferror also catches a failure during printf itself, which a successful flush would not show.
  // errno was cleared after that printf, so it may be 0 here and the text falls back to a general
  // one.
  if (std::fflush(stdout) != 0 || std::ferror(stdout))
    throw std::runtime_error(std::string("cannot write the race line to standard output: ") +
                             (errno ? std::strerror(errno) : "write error"));
}

}  // namespace stilts
