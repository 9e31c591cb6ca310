// A player modelled on a person who has read the hint and nothing more: the start tap and every
// wall come late by a reaction time, walls are seen only within a look-ahead, letting go is a
// little early or late, and now and then a wall is noticed too late. It drives the player's racer
// through the touch interface, like the autopilot, and is seeded: the same seed plays the same
// race. The figures are what people measure on simple visual reaction tasks and what a playtest
// of the first races showed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "headless/race_driver.h"

namespace stilts {

class PlayerScript;

struct HumanModel {
  /// Seconds from seeing a cue to the finger moving: mean and spread (normal, clipped to
  /// [reactionMin, reactionMax]).
  double reactionMean = 0.25, reactionSpread = 0.05;
  double reactionMin = 0.15, reactionMax = 0.5;
  /// A wall further ahead than this (m) is not noticed yet.
  double horizon = 25;
  /// The person means to lift this many seconds before the racer's legs reach a wall, with a
  /// normal error of `releaseNoise` seconds (early or late); the finger moves a reaction later.
  /// Set so that the model's first race takes what the playtest's did (about 32 s, bots 28 s).
  double releaseLead = 0.55, releaseNoise = 0.25;
  /// The chance that a wall is noticed late, and by how much (uniform, seconds): a late enough
  /// one is let go of only after the legs have met it.
  double lateChance = 0.2, lateMin = 0.3, lateMax = 0.8;
  /// Once a wall is behind, the finger goes down again a reaction time later, unless the next
  /// wall is nearer than this (m): under a row of bars a person stays low.
  double stayLowWithin = 15;
  /// At the start the person waits for the gauge's pointer to enter the green band and taps a
  /// reaction time later; with `impatientChance` they tap at a moment between these instead.
  double impatientChance = 0.3, impatientMin = 0.6, impatientMax = 2.0;
};

/// A population of players: each person's mean reaction time, timing noise (`releaseNoise`) and
/// look-ahead (`horizon`) is drawn from a normal of this mean and spread across players, the
/// rest of the model as above. Calibrated from device logs by `stilts calibrate`.
struct HumanProfile {
  struct Spread {
    double mean = 0, spread = 0;
    bool operator==(const Spread&) const = default;
  };
  Spread reaction{0.25, 0.04}, timingNoise{0.25, 0.06}, lookAhead{25, 5};

  /// The person a seed stands for: the same seed is the same person.
  HumanModel Person(uint64_t seed) const;
  /// Standard normal scores (z) turned into a person: callers that compare profiles on the same
  /// people hold the scores and vary the profile.
  HumanModel Person(double zReaction, double zNoise, double zLookAhead) const;
  bool operator==(const HumanProfile&) const = default;
};

/// Reads a profile file (what `stilts calibrate --out` writes); throws DataError naming the file
/// and the JSON path of a bad value.
HumanProfile LoadHumanProfile(const std::string& path);

/// A small seeded generator of its own, so the model's draws leave the world's stream alone.
class HumanDice {
 public:
  explicit HumanDice(uint64_t seed) : state_(seed) {}
  double Uniform();  // [0, 1)
  double Uniform(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
  double Normal(double mean, double sd);
  bool Chance(double p) { return Uniform() < p; }

 private:
  uint64_t state_;
};

class HumanPlayer : public RaceFinger {
 public:
  explicit HumanPlayer(uint64_t seed, HumanModel model = {}) : model_(model), dice_(seed) {}
  void OnRaceReady(World& world) override;
  void Drive(World& world, double sinceReady, Vec2 point) override;

  const HumanModel& model() const { return model_; }

 private:
  struct Wall {
    float zFront, zBack;
  };
  double Reaction();
  /// When the finger is to lift for the next wall, in seconds before the racer reaches it.
  double PlannedLead();

  HumanModel model_;
  HumanDice dice_;
  Ref<PlayerScript> player_;
  std::vector<Wall> walls_;
  size_t next_ = 0;        // the first wall not yet cleared
  double lead_ = 0;        // the planned lead for walls_[next_]
  double touchedAt_ = -1;  // when the racer met walls_[next_]
  bool ducking_ = false;   // decided to let go for walls_[next_]
  bool started_ = false;
  double tapAt_ = -1;
  bool wantDown_ = false;
  // The finger follows the decision a reaction time later.
  double actAt_ = -1;
  bool actDown_ = false;
};

}  // namespace stilts
