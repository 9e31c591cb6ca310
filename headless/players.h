// Who plays the player's racer in a headless race: the autopilot (the bots' own probes), the
// human model, or one of the fixed hold/release rhythms a person might try. Tools that race a
// level (the simulator, the career, a level tuner) make their player here.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "headless/race_driver.h"

namespace stilts {

enum class PlayerKind { Autopilot, Human, Rhythm };

struct HumanProfile;

struct PlayerChoice {
  PlayerKind kind = PlayerKind::Autopilot;
  int rhythm = 0;  // for Rhythm: an index into ScriptedRhythms()
  /// For Human: the population each race's person is drawn from; none plays the model as set.
  std::shared_ptr<const HumanProfile> profile = nullptr;
};

/// "autopilot", "human" or "human:PROFILE" (a profile file) into `out`; false with the reason in
/// `error` for anything else, or a profile that does not load.
bool ParsePlayerSpec(const std::string& text, PlayerChoice& out, std::string& error);

/// "autopilot", "human" or "rhythms" (every rhythm in turn); nullopt for anything else.
std::optional<PlayerKind> ParsePlayerKind(const std::string& name);
const char* PlayerKindName(PlayerKind kind);

/// A finger held for `hold` seconds and lifted for `release`, over and over, from the first tap
/// `start` seconds after the race is ready.
struct Rhythm {
  double hold, release, start;
};
/// The 54 rhythms: six hold times by nine release times, the first tap at 1 s.
const std::vector<Rhythm>& ScriptedRhythms();

class RhythmFinger : public RaceFinger {
 public:
  explicit RhythmFinger(Rhythm r) : r_(r) {}
  void Drive(World& world, double sinceReady, Vec2 point) override;

 private:
  Rhythm r_;
};

/// The profile's numbers in one short line ("reaction 0.3±0.05 noise 0.2±0.04 look 20±5"), which
/// tells two runs' populations apart; empty without a profile.
std::string ProfileName(const PlayerChoice& choice);

/// The player for one race; `seed` seeds the human model (the others draw from the world) and,
/// with a profile, picks the person from it.
std::unique_ptr<RaceFinger> MakePlayer(const PlayerChoice& choice, uint64_t seed);

}  // namespace stilts
