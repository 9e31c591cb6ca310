#include "headless/human_player.h"

#include <algorithm>
#include <cmath>

#include "data/data_node.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "race/game_manager.h"
#include "race/player_script.h"

namespace stilts {

double HumanDice::Uniform() {
  // splitmix64: portable, so a seed plays the same race on every compiler.
  uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) * 0x1.0p-53;
}

double HumanDice::Normal(double mean, double sd) {
  double u = std::max(Uniform(), 1e-12), v = Uniform();
  return mean + sd * std::sqrt(-2 * std::log(u)) * std::cos(6.283185307179586 * v);
}

namespace {

// What a person can be: a reaction faster than 0.1 s is a guess, a look-ahead under 3 m sees no
// wall in time. Draws outside are brought to the edge.
constexpr double kReactionLo = 0.1, kReactionHi = 0.8, kNoiseHi = 1.0, kLookLo = 3, kLookHi = 80;

}  // namespace

HumanModel HumanProfile::Person(double zr, double zn, double zl) const {
  HumanModel m;
  m.reactionMean = std::clamp(reaction.mean + reaction.spread * zr, kReactionLo, kReactionHi);
  // The person's own reactions keep the clip around their mean.
  m.reactionMin = std::min(m.reactionMin, m.reactionMean);
  m.reactionMax = std::max(m.reactionMax, 2 * m.reactionMean);
  m.releaseNoise = std::clamp(timingNoise.mean + timingNoise.spread * zn, 0.0, kNoiseHi);
  m.horizon = std::clamp(lookAhead.mean + lookAhead.spread * zl, kLookLo, kLookHi);
  return m;
}

HumanModel HumanProfile::Person(uint64_t seed) const {
  // A stream of its own: the race's dice start from the same seed.
  HumanDice d(seed ^ 0x9d2c5680a5f3b1e7ull);
  double zr = d.Normal(0, 1), zn = d.Normal(0, 1), zl = d.Normal(0, 1);
  return Person(zr, zn, zl);
}

HumanProfile LoadHumanProfile(const std::string& path) {
  nlohmann::json doc = DataNode::LoadFile(path);
  DataNode root(&doc, path, "");
  // "fit" is what calibrate found out about the numbers; the game reads only the numbers.
  root.OnlyKeys({"reaction", "timingNoise", "lookAhead", "fit"});
  HumanProfile p;
  auto read = [&](const char* key, HumanProfile::Spread& out, float lo, float hi) {
    DataNode n = root[key];
    n.OnlyKeys({"mean", "spread", "interval", "spreadInterval"});
    // Checked as the loader checks, kept to the digit as written.
    n["mean"].Float(lo, hi);
    n["spread"].Float(0, hi - lo);
    out.mean = n["mean"].json().get<double>();
    out.spread = n["spread"].json().get<double>();
  };
  read("reaction", p.reaction, 0.1f, 0.8f);
  read("timingNoise", p.timingNoise, 0, 1);
  read("lookAhead", p.lookAhead, 3, 80);
  return p;
}

double HumanPlayer::Reaction() {
  return std::clamp(dice_.Normal(model_.reactionMean, model_.reactionSpread), model_.reactionMin,
                    model_.reactionMax);
}

double HumanPlayer::PlannedLead() {
  double lead = dice_.Normal(model_.releaseLead, model_.releaseNoise);
  if (dice_.Chance(model_.lateChance)) lead -= dice_.Uniform(model_.lateMin, model_.lateMax);
  return lead;
}

void HumanPlayer::OnRaceReady(World& world) {
  GameManager* gm = GameManager::Instance(world);
  player_ = gm && gm->player ? gm->player->GetComponent<PlayerScript>() : nullptr;
  walls_.clear();
  for (GameObject* wall : world.FindAllWithTag("upperObstacle")) {
    float z = wall->transform().position().z, depth = wall->transform().lossyScale().z;
    walls_.push_back({z - depth / 2, z + depth / 2});
  }
  std::sort(walls_.begin(), walls_.end(), [](Wall a, Wall b) { return a.zFront < b.zFront; });
  next_ = 0;
  lead_ = PlannedLead();
  touchedAt_ = -1;
  ducking_ = false;
  started_ = false;
  tapAt_ = dice_.Chance(model_.impatientChance)
               ? dice_.Uniform(model_.impatientMin, model_.impatientMax)
               : -1;
  wantDown_ = false;
  actAt_ = -1;
}

void HumanPlayer::Drive(World& world, double sinceReady, Vec2 point) {
  GameManager* gm = GameManager::Instance(world);
  PlayerScript* ps = player_.get();
  if (!gm || !ps) return;
  TouchInput& input = world.input();
  if (!started_) {
    // Watching the gauge: the pointer in the green is the cue, the tap comes a reaction later.
    if (tapAt_ < 0 && sinceReady > 0.5 && gm->isPerfectStart) tapAt_ = sinceReady + Reaction();
    if (tapAt_ < 0 && sinceReady > 6) tapAt_ = sinceReady;
    if (tapAt_ < 0 || sinceReady < tapAt_) return;
    input.Press(point);
    started_ = wantDown_ = true;
    return;
  }
  // Past the line the person holds on to climb the stairs.
  if (ps->finished) {
    if (!input.IsPrimaryHeld()) input.Press(point);
    return;
  }
  double now = world.time().time;
  float z = ps->transform().position().z;
  // The racer's front is its leg's tip: long legs meet a wall well before the body does.
  const float reach = 0.5f + 0.85f * ps->size;
  while (next_ < walls_.size() && walls_[next_].zBack < z - 1.5f) {
    ++next_;
    lead_ = PlannedLead();
    touchedAt_ = -1;
    ducking_ = false;
  }
  bool down = true;
  if (next_ < walls_.size()) {
    float distance = walls_[next_].zFront - z - reach;
    float speed = ps->rb ? ps->rb->velocity().z : 10.0f;
    // Held up against it is a touch too, wherever the legs met the wall.
    if (touchedAt_ < 0 && (distance <= 0.3f || (distance < 3 && speed < 2))) touchedAt_ = now;
    if (distance <= model_.horizon) {
      speed = std::max(speed, 1.0f);
      // A late lead (below zero) is a wall noticed only that long after the racer meets it.
      down = lead_ >= 0 ? distance / speed > lead_ : touchedAt_ < 0 || now - touchedAt_ < -lead_;
      // Just out from under a wall with the next one close: no point growing.
      if (down && !wantDown_ && next_ > 0 && distance < model_.stayLowWithin) down = false;
    }
    // Once the person has decided to duck this wall, they stay up until it is behind.
    if (!down) ducking_ = true;
    if (ducking_) down = false;
  }
  if (down != wantDown_) {
    wantDown_ = down;
    actAt_ = now + Reaction();
  }
  if (actAt_ >= 0 && now >= actAt_) {
    actAt_ = -1;
    if (wantDown_ && !input.IsPrimaryHeld()) input.Press(point);
    if (!wantDown_ && input.IsPrimaryHeld()) input.Release(point);
  }
}

}  // namespace stilts
