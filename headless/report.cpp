#include "headless/report.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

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
  return j.dump();
}

std::string ToJsonLine(const SimReport& r) {
  nlohmann::ordered_json j;
  j["races"] = r.races;
  j["threads"] = r.threads;
  j["wallSeconds"] = r.wallSeconds;
  j["simulatedSeconds"] = r.simulatedSeconds;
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
    j["levels"].push_back(e);
  }
  return j.dump();
}

void PrintRaceLine(const RaceResult& r) {
  std::printf("%s\n", ToJsonLine(r).c_str());
  std::fflush(stdout);
}

}  // namespace stilts
