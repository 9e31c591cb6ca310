// Fits a population of human players to what real players did: each level's observed attempts
// and wins (from the devices' event logs) against the same figures from simulated players.
//
// Real attempts are not a sample of people: a weak player retries a level many times and a
// strong one wins it at once, so a level's observed win rate leans towards the players who
// struggle there, and only players good enough to get there play the late levels at all. The
// simulation therefore plays what the devices played: careers of the same length, each a person
// drawn from the candidate profile, from the first level on, moving on with each win. The fit is
// the maximum of the binomial likelihood of the observed wins given the simulated rates (each
// level's divided by its design effect: a quasi-likelihood that weighs a level by how much its
// players, not its tries, say), found
// by a simplex climb (design/simplex_search.h) on common random numbers (every candidate plays the
// same people and race seeds, so a difference between two candidates is theirs and not the dice's).
// Intervals come from the Fisher information of the binomial model, widened for the simulation's
// own error.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "headless/human_player.h"
#include "headless/simulator.h"

namespace stilts {

/// How one level's tries spread over the players who made them: over players, the sums of each
/// one's attempts squared, wins squared and attempts times wins. A level's rate then varies as
/// much as its players differ, not as independent tries would: a struggling player's many
/// failures move it together.
struct Clustered {
  int64_t players = 0, attemptsSquared = 0, winsSquared = 0, attemptsByWins = 0;
};

/// The variance of wins/attempts over players who are independent of each other, divided by
/// what as many independent tries would give (the design effect); never below 1. Without the
/// sums (an older summary) or a rate of 0 or 1 it is 1.
double DesignEffect(int64_t attempts, int64_t wins, const Clustered& c);

/// The world of an install's first race, on `setUp`'s: the first wall's slowed lesson is still to
/// come (the simulator's races leave it out, as it is over after one race). A device's log
/// starts with that race, so a simulated career does too: it is easier than any later one.
RaceWorldSetUp FreshInstall(RaceWorldSetUp setUp);

struct ObservedLevel {
  std::string file;  // the level file's name ("05-narrow-gaps")
  int slot = 0;      // its place in the level list
  int64_t attempts = 0, wins = 0;
  /// Left out of the fit and only predicted: a check of the model on levels it never saw.
  bool heldOut = false;
  Clustered clustered;
};

struct CalibrateOptions {
  RaceWorldSetUp setUp;
  std::string assetDir;
  int threads = 1;
  uint64_t seed = 1;
  /// Simulated careers per candidate, and races in each (the devices' mean).
  int people = 200, racesPerPerson = 40;
  /// Where the search starts; its spreads set the shape the fitted spread scale multiplies.
  HumanProfile start;
  /// Candidates raced at most in the search.
  int maxEvaluations = 150;  // a simplex in four parameters takes about 100 to settle
  /// Told of each step of the search; may be empty.
  std::function<void(const std::string&)> log;
};

struct ParameterFit {
  std::string name;
  double value = 0, lo = 0, hi = 0;  // the estimate and its 95% interval
};

struct LevelFit {
  ObservedLevel observed;
  double rate = 0, rateLo = 0, rateHi = 0;                 // observed, 95% (Wilson, clustered)
  double predicted = 0, predictedLo = 0, predictedHi = 0;  // the fitted model's, 95%
  int64_t simulatedAttempts = 0;
  /// The observed and the simulated design effects (DesignEffect).
  double designEffect = 1, simulatedDesignEffect = 1;
  /// The observed rate lies outside the model's 95% band: the model cannot explain the level.
  bool unexplained = false;
};

struct CalibrateResult {
  HumanProfile profile;
  /// The three means and the spread scale (1: the starting profile's spreads).
  std::vector<ParameterFit> parameters;
  std::vector<LevelFit> levels;
  double logLikelihood = 0;
  int evaluations = 0;
  long long races = 0;
  double wallSeconds = 0;
};

/// Throws std::invalid_argument when no level is left to fit.
CalibrateResult Calibrate(const std::vector<ObservedLevel>& levels, const CalibrateOptions& o);

/// The profile as the file `--player human:PROFILE` reads, with the fit's intervals beside it.
nlohmann::ordered_json ProfileJson(const CalibrateResult& r);

}  // namespace stilts
