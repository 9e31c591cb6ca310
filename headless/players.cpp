/*
 * Translates player kinds to and from their names and makes the finger that plays a race.
 * MakePlayer picks the class from the choice; a rhythm is looked up by its index in the fixed
 * table.
 */
#include "headless/players.h"

#include <cmath>
#include <utility>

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
  return "autopilot";
}

// Built on the first call and kept, so the reference stays valid. Release varies fastest: index 10
// is hold 0.8, release 0.25.
const std::vector<Rhythm>& ScriptedRhythms() {
  static const std::vector<Rhythm> rhythms = [] {
    std::vector<Rhythm> r;
    for (double hold : {0.5, 0.8, 1.2, 1.6, 2.2, 3.0})
      for (double release : {0.15, 0.25, 0.35, 0.5, 0.65, 0.8, 1.0, 1.3, 1.7})
        r.push_back({hold, release, 1.0});
    return r;
  }();
  return rhythms;
}

void RhythmFinger::Drive(World& world, double sinceReady, Vec2 point) {
  if (sinceReady < r_.start) return;
  // The phase comes from the clock alone, so no state is kept between calls. With hold 0.5,
  // release 0.15 and start 1, the finger is up at 1.6 (phase 0.6) and down again at 1.7.
  double phase = std::fmod(sinceReady - r_.start, r_.hold + r_.release);
  bool down = phase < r_.hold;
  TouchInput& input = world.input();
  if (down && !input.IsPrimaryHeld()) input.Press(point);
  if (!down && input.IsPrimaryHeld()) input.Release(point);
}

std::unique_ptr<RaceFinger> MakePlayer(const PlayerChoice& choice, uint64_t seed) {
  switch (choice.kind) {
    case PlayerKind::Human:
      return std::make_unique<HumanPlayer>(seed);
    case PlayerKind::Rhythm:
      // at() throws on an index outside the table; a negative one becomes a huge size_t and throws
      // too.
      return std::make_unique<RhythmFinger>(
          ScriptedRhythms().at(static_cast<size_t>(choice.rhythm)));
    case PlayerKind::Autopilot:
      break;
  }
  return std::make_unique<Autopilot>();
}

}  // namespace stilts
