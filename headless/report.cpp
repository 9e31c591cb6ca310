#include "headless/report.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace stilts {

std::string ToJsonLine(const RaceResult& r) {
  nlohmann::ordered_json j;
  j["race"] = r.race;
  j["level"] = r.level;
  j["levelIndex"] = r.levelIndex;
  j["result"] = r.result;
  j["place"] = r.place;
  j["finishOrder"] = r.finishOrder;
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

std::string ToJsonLine(const SimReport& r) {
  nlohmann::ordered_json j;
  j["seed"] = r.seed;
  j["player"] = PlayerKindName(r.player);
  j["racesPerLevel"] = r.racesPerLevel;
  j["shard"] = {{"index", r.shardIndex}, {"count", r.shardCount}};
  j["races"] = r.races;
  j["threads"] = r.threads;
  j["wallSeconds"] = r.wallSeconds;
  j["simulatedSeconds"] = r.simulatedSeconds;
  j["simulatedFrames"] = r.simulatedFrames;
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
    e["wins"] = l.wins;
    e["botWins"] = l.botWins;
    e["coinsPaid"] = l.coinsPaid;
    e["raceTimes"] = l.raceTimes;
    j["levels"].push_back(e);
  }
  return j.dump();
}

SimReport SimReportFromJson(const std::string& text, const std::string& source) {
  SimReport r;
  try {
    nlohmann::json j = nlohmann::json::parse(text);
    r.seed = j.at("seed").get<uint64_t>();
    // Reports from before the human model were all the autopilot's.
    std::string player = j.value("player", std::string("autopilot"));
    if (std::optional<PlayerKind> kind = ParsePlayerKind(player)) r.player = *kind;
    r.racesPerLevel = j.at("racesPerLevel").get<int>();
    r.shardIndex = j.at("shard").at("index").get<int>();
    r.shardCount = j.at("shard").at("count").get<int>();
    r.races = j.at("races").get<int>();
    r.threads = j.at("threads").get<int>();
    r.wallSeconds = j.at("wallSeconds").get<double>();
    r.simulatedFrames = j.at("simulatedFrames").get<long long>();
    r.simulatedSeconds = j.at("simulatedSeconds").get<double>();
    for (const auto& e : j.at("levels")) {
      LevelStats l;
      l.index = e.at("index").get<int>();
      l.races = e.at("races").get<int>();
      l.stuckRaces = e.at("stuckRaces").get<int>();
      l.wins = e.at("wins").get<int>();
      l.botWins = e.at("botWins").get<std::array<int, 3>>();
      l.coinsPaid = e.at("coinsPaid").get<long long>();
      l.raceTimes = e.at("raceTimes").get<std::vector<double>>();
      if (l.races < 0 || l.wins > l.races || l.raceTimes.size() > static_cast<size_t>(l.races))
        throw std::invalid_argument("level " + std::to_string(l.index) +
                                    " counts more wins or times than races");
      DeriveLevelFigures(l);
      r.levels.push_back(std::move(l));
    }
  } catch (const nlohmann::json::exception& e) {
    throw std::invalid_argument(source + " is not a simulator report written with --json (" +
                                e.what() + ")");
  } catch (const std::invalid_argument& e) {
    throw std::invalid_argument(source + ": " + e.what());
  }
  return r;
}

void PrintRaceLine(const RaceResult& r) {
  std::printf("%s\n", ToJsonLine(r).c_str());
  std::fflush(stdout);
}

}  // namespace stilts
