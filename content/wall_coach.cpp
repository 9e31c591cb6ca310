#include "content/wall_coach.h"

#include <algorithm>

#include "core/saved_progress.h"
#include "core/scene_refs.h"
#include "platform/audio.h"
#include "platform/haptics.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "race/player_script.h"
#include "race/race_state.h"

namespace stilts {

void WallCoach::onFirstTick() {
  SettingsStore& prefs = Prefs(world());
  taught_ = prefs.GetInt(keys::FirstWallTaught, 0) != 0;
  gaugeExplained_ = prefs.GetInt(keys::GaugeExplained, 0) != 0;
  Show(prompt, false);
  Show(gaugeNote, false);
}

void WallCoach::ReadWalls() {
  walls_.clear();
  for (GameObject* wall : world().FindAllWithTag("upperObstacle")) {
    float z = wall->transform().position().z, depth = wall->transform().lossyScale().z;
    walls_.push_back({z - depth / 2, z + depth / 2});
  }
  std::sort(walls_.begin(), walls_.end(), [](Wall a, Wall b) { return a.front < b.front; });
}

float WallCoach::DistanceToNextWall() const {
  float z = player->transform().position().z;
  // The legs' tips reach ahead of the racer's middle by about their length.
  float reach = 0.5f + 0.85f * player->size;
  for (const Wall& w : walls_)
    if (w.back > z - 1.0f) return w.front - z - reach;
  return 1e9f;
}

void WallCoach::SetSlow(bool slow) {
  if (slow == slowed_) return;
  slowed_ = slow;
  world().SetTimeScale(slow ? kSlowMotion : 1.0f);
}

void WallCoach::Lesson(bool held, float distance) {
  if (taught_) return;
  float speed = player->rb ? std::max(player->rb->velocity().z, 1.0f) : 1.0f;
  if (!slowed_ && held && player->size >= kLongLegs && distance > -0.5f &&
      distance < speed * kLessonLead) {
    SetSlow(true);
    Show(prompt, true);
  }
  // Every wall of the first race is a lesson while the finger stays down at it: one lift at the
  // first wall is not yet a habit. The race's end marks the lesson learnt.
  if (slowed_ && !held) {
    SetSlow(false);
    Show(prompt, false);
  }
}

void WallCoach::Bumps(bool held, float distance) {
  double now = world().time().time;
  float z = player->transform().position().z;
  // Held up: the finger down, a wall just ahead of the legs, and for a second no way on (the
  // legs flicker against it, so the test is progress, not a contact).
  bool atWall = held && distance < 1.5f;
  if (!atWall || (againstSince_ >= 0 && z > againstZ_ + 0.5f)) {
    againstSince_ = -1;
  } else if (againstSince_ < 0) {
    againstSince_ = now;
    againstZ_ = z;
  } else if (now - againstSince_ >= kBumpAfterSeconds) {
    againstSince_ = -1;
    ++bumps_;
    PlaySound(world(), Sound::Bump);
    Vibrate(world(), Haptic::WallHit);
    onHeldAtWall.Raise();
    Show(prompt, true);
    promptUntil_ = now + kBumpPromptSeconds;
  }
  if (!slowed_ && promptUntil_ >= 0 && now >= promptUntil_) {
    promptUntil_ = -1;
    Show(prompt, false);
  }
}

void WallCoach::Ducks() {
  const float z = player->transform().position().z;
  while (nextWall_ < walls_.size() && z > walls_[nextWall_].back) {
    // Passed: clean when neither a touch nor a bump came since the wall before.
    if (player->wallTouches == touchesBefore_ && bumps_ == bumpsBefore_) {
      ++cleanDucks_;
      Vibrate(world(), Haptic::Duck);
      flashLeft_ = kFlashSeconds;
    }
    touchesBefore_ = player->wallTouches;
    bumpsBefore_ = bumps_;
    ++nextWall_;
  }
}

void WallCoach::Flash(float dt) {
  flashLeft_ = std::max(0.0f, flashLeft_ - dt);
  if (UiImage* f = flash.get()) {
    f->color.a = kFlashAlpha * flashLeft_ / kFlashSeconds;
    if (f->gameObject().activeSelf() != (flashLeft_ > 0)) f->gameObject().SetActive(flashLeft_ > 0);
  }
}

void WallCoach::onTick() {
  if (!race || !player) return;
  Flash(world().time().deltaTime);
  if (gaugeNote) {
    if (!gaugeExplained_ && race->onPlay) {
      gaugeExplained_ = true;
      Prefs(world()).SetInt(keys::GaugeExplained, 1);
    }
    bool note = !gaugeExplained_ && race->finishLine && !player->finished;
    if (gaugeNote->activeSelf() != note) gaugeNote->SetActive(note);
  }
  if (!race->onPlay || player->finished) {
    SetSlow(false);
    Show(prompt, false);
    againstSince_ = promptUntil_ = -1;
    // The first race is the lesson's race, whether or not it came to the lesson.
    if (player->finished && !taught_) {
      taught_ = true;
      Prefs(world()).SetInt(keys::FirstWallTaught, 1);
    }
    level_ = nullptr;
    return;
  }
  if (!level_) {  // once a race: the level is laid by then
    level_ = world().FindWithTag("Level");
    ReadWalls();
    nextWall_ = 0;
    touchesBefore_ = player->wallTouches;
    bumpsBefore_ = bumps_;
    taught_ = Prefs(world()).GetInt(keys::FirstWallTaught, 0) != 0;
  }
  bool held = world().input().IsPrimaryHeld();
  float distance = DistanceToNextWall();
  Lesson(held, distance);
  Bumps(held, distance);
  Ducks();
}

}  // namespace stilts
