/*
 * Turns a player's name or spec into a choice, and that choice into the finger that drives one
 * race. A spec is split at its first colon, its kind is looked up in one name table, and a human's
 * profile is loaded then, so a bad one is reported before any race. The maker later reads the
 * choice without changing it, so one choice can serve many races with different seeds.
 */
#include "headless/players.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "data/data_node.h"
#include "headless/autopilot.h"
#include "headless/human_player.h"
#include "platform/input.h"

namespace stilts {

namespace {

// The names reports and the command line use, both ways.
constexpr std::pair<PlayerKind, const char*> kPlayerKindNames[] = {
    {PlayerKind::Autopilot, "autopilot"},
    {PlayerKind::Human, "human"},
    {PlayerKind::Rhythm, "rhythms"},
};

}  // namespace

std::optional<PlayerKind> ParsePlayerKind(const std::string& name) {
  for (const auto& [kind, text] : kPlayerKindNames)
    if (name == text) return kind;
  return std::nullopt;
}

const char* PlayerKindName(PlayerKind kind) {
  for (const auto& [k, text] : kPlayerKindNames)
    if (k == kind) return text;
  // Reached only by a kind that has no row in the table.
  return "autopilot";
}

bool ParsePlayerSpec(const std::string& text, PlayerChoice& out, std::string& error) {
  const size_t colon = text.find(':');
  std::optional<PlayerKind> kind = ParsePlayerKind(text.substr(0, colon));
  // Rhythm has a name in the table but is refused here, and so is a colon after anything but
  // human, as in "autopilot:x".
  if (!kind || *kind == PlayerKind::Rhythm ||
      (colon != std::string::npos && *kind != PlayerKind::Human)) {
    error = "expected autopilot, human or human:PROFILE";
    return false;
  }
  // From here `out` is overwritten, so a profile that fails to load still leaves it as a human
  // without one.
  out = PlayerChoice{};
  out.kind = *kind;
  if (colon == std::string::npos) return true;
  const std::string file = text.substr(colon + 1);
  if (file.empty()) {
    error = "human: needs a profile file after the colon";
    return false;
  }
  try {
    out.profile = std::make_shared<const HumanProfile>(LoadHumanProfile(file));
  } catch (const DataError& e) {
    error = e.what();
    return false;
  }
  return true;
}

std::string ProfileName(const PlayerChoice& choice) {
  if (!choice.profile) return "";
  const HumanProfile& p = *choice.profile;
  char buf[160];
  // Six significant digits: profiles that differ only beyond that get the same name.
  std::snprintf(buf, sizeof buf, "reaction %.6g±%.6g noise %.6g±%.6g look %.6g±%.6g",
                p.reaction.mean, p.reaction.spread, p.timingNoise.mean, p.timingNoise.spread,
                p.lookAhead.mean, p.lookAhead.spread);
  return buf;
}

const std::vector<Rhythm>& ScriptedRhythms() {
  static const std::vector<Rhythm> rhythms = [] {
    std::vector<Rhythm> r;
    // The order fixes what an index means, hold * 9 + release: index 10 is hold 0.8, release 0.25.
    for (double hold : {0.5, 0.8, 1.2, 1.6, 2.2, 3.0})
      for (double release : {0.15, 0.25, 0.35, 0.5, 0.65, 0.8, 1.0, 1.3, 1.7})
        r.push_back({hold, release, 1.0});
    return r;
  }();
  return rhythms;
}

void RhythmFinger::Drive(World& world, double sinceReady, Vec2 point) {
  if (sinceReady < r_.start) return;
  // Worked out from the clock, so uneven polling adds no drift. With hold 0.5, release 0.15 and
  // start 1, 1.6 s gives phase 0.6 (up) and 1.7 s gives 0.05 (down again).
  double phase = std::fmod(sinceReady - r_.start, r_.hold + r_.release);
  bool down = phase < r_.hold;
  TouchInput& input = world.input();
  if (down && !input.IsPrimaryHeld()) input.Press(point);
  if (!down && input.IsPrimaryHeld()) input.Release(point);
}

std::unique_ptr<RaceFinger> MakePlayer(const PlayerChoice& choice, uint64_t seed) {
  switch (choice.kind) {
    case PlayerKind::Human:
      return choice.profile ? std::make_unique<HumanPlayer>(seed, choice.profile->Person(seed))
                            : std::make_unique<HumanPlayer>(seed);
    case PlayerKind::Rhythm:
      // An index outside the list, negative ones included, throws std::out_of_range.
      return std::make_unique<RhythmFinger>(
          ScriptedRhythms().at(static_cast<size_t>(choice.rhythm)));
    case PlayerKind::Autopilot:
      break;
  }
  return std::make_unique<Autopilot>();
}

}  // namespace stilts
