// Brings a level, or the player's drive across every level, into a balance band by racing
// candidates on the simulator. Every candidate races the same seeds, so the noise between two
// candidates cancels and a small difference is a real one; a candidate gets more races only
// while one of its figures is too close to a band's edge to tell which side it is on. The search
// moves the knobs (design/knobs.h), skips candidates that break a fairness rule, and stops once
// every figure is settled inside its band; the result is then raced again on fresh seeds and
// accepted only if it holds there.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "design/band.h"
#include "design/fairness.h"
#include "design/knobs.h"
#include "design/race_bench.h"

namespace stilts {

enum class SearchKind {
  /// One knob at a time, both ways, the step halved after a sweep that found nothing.
  Coordinate,
  /// A (1+1) evolution strategy: every knob moved at once by a normal step whose size follows
  /// the one-fifth success rule.
  Evolution
};

struct TuneOptions {
  BenchOptions bench;
  /// The first target's band is the level's balance band; others add floors for other players.
  std::vector<Target> targets{Target{}};
  SearchKind search = SearchKind::Evolution;
  uint64_t seed = 1;
  /// Races per candidate and level at first, in further batches of this size near an edge, and
  /// at most.
  int batch = 64, maxRaces = 256;
  /// Races on fresh seeds that accept the result.
  int confirmRaces = 200;
  /// The most races a run takes, the races on fresh seeds included: a candidate is raced only
  /// while its most races and a confirmation still fit (MinimumBudget for the first).
  long budget = 60000;
  /// The player's drive the levels race with; none: the one in the asset folder.
  std::optional<PlayerDrive> drive;
  MoveDefaults moves;
  FairnessRules rules;
  /// Told of each accepted step as it happens; may be empty.
  std::function<void(const std::string&)> log;
};

/// One candidate's figures: per raced level, per target.
struct Measured {
  std::vector<std::vector<LevelStats>> stats;  // [level][target]
  double loss = 0;
  bool inside = false, settled = false;
  int races = 0;
};

struct PathStep {
  int candidate = 0;  // how many candidates had been raced
  std::string change;
  Measured measured;
};

struct TuneResult {
  bool accepted = false;
  std::string why;  // why not, when not accepted
  std::vector<Knob> knobs;
  std::vector<double> before, after;
  std::vector<int> slots;  // the levels raced
  Measured start, best, confirm;
  std::vector<PathStep> path;
  long racesEvaluated = 0;
  int candidates = 0;
  double wallSeconds = 0;
  /// The tuned document: the level, or the whole tuning file.
  nlohmann::ordered_json output;
};

/// The smallest budget that races the starting point and confirms it on `levels` levels.
long MinimumBudget(const TuneOptions& options, int levels);

/// Tunes the level document `level` (named `file` in errors), raced in level slot `slot`.
TuneResult TuneLevel(const nlohmann::ordered_json& level, const std::string& file, int slot,
                     const TuneOptions& options);

/// Tunes the player's drive in the tuning document against every level in its list.
TuneResult TuneDrive(const nlohmann::ordered_json& tuning, const TuneOptions& options);

/// The result as a JSON report: before and after, the knobs that moved, the path.
nlohmann::ordered_json TuneReportJson(const TuneResult& result, const TuneOptions& options);
/// The same as a short table for a terminal.
std::string TuneReportText(const TuneResult& result, const TuneOptions& options);

}  // namespace stilts
