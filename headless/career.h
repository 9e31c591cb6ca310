// A career: many races in a row on one saved progress, in one world with the real scenes, as a
// careful player plays them. The autopilot races; between races the race driver works the
// popups; before each race the player buys the cheapest upgrade it can afford by pressing the
// upgrades menu's own buttons (speed first when both cost the same). The result is the
// economy's curve: what a player earns, when each upgrade tops out, how often the player wins.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "headless/players.h"
#include "platform/engine.h"

namespace stilts {

struct CareerOptions {
  /// Sets up the one world of the career (the composition root's game set-up, memory store).
  std::function<void(World&)> setUp;
  int races = 100;
  uint64_t seed = 1;
  /// Accept every video offer met (popups, chest keys, free upgrades); off: decline them.
  bool watchAds = false;
  /// Who plays the player's racer (the human model is seeded from `seed`).
  PlayerChoice player;
  /// Called as races complete (done, total); may be empty.
  std::function<void(int, int)> progress;
};

/// One race of the career, as seen from the player's wallet.
struct CareerRace {
  int race = 0;  // 1-based
  int levelIndex = -1;
  std::string result;  // "won", "lost" or "stuck"
  int place = 0;
  /// The balance before this race's purchase, what the purchase cost, and the balance once the
  /// race and its menus (finish bonus, chests) are over.
  int coinsBefore = 0;
  int spent = 0;
  int coinsAfter = 0;
  /// What was bought before the race: "speed", "growth" or "" (nothing); taken for a video:
  /// "speed-video", "growth-video".
  std::string bought;
  /// Levels the race was run with (speed 1..14, growth 1..7).
  int speedLevel = 1;
  int growthLevel = 1;
  /// "ReachedLevel" after the race.
  int reachedLevel = 0;
  int keys = 0;
  int chestsOpened = 0;
  int skinsOwned = 0;
  /// The stored "Skin_Progression" after the race (0..5; a bar that completes draws a skin).
  int skinProgression = 0;
  /// Coins the race brought in: coinsAfter - (coinsBefore - spent).
  int Earned() const { return coinsAfter - coinsBefore + spent; }
};

struct CareerReport {
  int races = 0;
  uint64_t seed = 0;
  bool watchAds = false;
  std::vector<CareerRace> perRace;
  double simulatedSeconds = 0;
  double wallSeconds = 0;
};

/// The figures a designer reads off a career, derived from its races.
struct CareerSummary {
  static constexpr int kBlock = 10;
  double meanCoinsPerRace = 0;
  int totalEarned = 0;
  int totalSpent = 0;
  /// The race run first with the top level, or -1 when the career never got there.
  int speedMaxedAtRace = -1;
  int growthMaxedAtRace = -1;
  /// For each level bought, in order, the race it was bought before (speed: levels 2..14).
  std::vector<int> speedUpgradeRaces, growthUpgradeRaces;
  int reachedLevel = 0;
  double winRate = 0;
  /// Win rate per block of kBlock races (the last block may be shorter).
  std::vector<double> winRateByBlock;
  int chestsOpened = 0;
  /// Skins owned at the end beyond those owned before the first race.
  int skinsUnlocked = 0;
  /// Completed progression bars, each offering a locked skin for a video.
  int skinsOffered = 0;
  int stuckRaces = 0;
};

CareerReport RunCareer(const CareerOptions& options);
CareerSummary Summarize(const CareerReport& report);

/// The career as one JSON object on one line: parameters, summary and every race.
std::string ToJsonLine(const CareerReport& report);

/// Win rate over the `window` races ending at each race (fewer at the start).
std::vector<double> RollingWinRate(const CareerReport& report, int window);

}  // namespace stilts
