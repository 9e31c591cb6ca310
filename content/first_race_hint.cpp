#include "content/first_race_hint.h"

#include <cmath>

#include "core/saved_progress.h"
#include "core/tags.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "race/player_script.h"
#include "race/race_state.h"

namespace stilts {

namespace {
constexpr Color kNow{1.0f, 0.82f, 0.15f, 1}, kDone{0.75f, 0.8f, 0.88f, 1};
}  // namespace

void FirstRaceHint::onFirstTick() {
  seen_ = Prefs(world()).GetInt(keys::HintSeen, 0) != 0;
  if (finger) fingerRest_ = finger->transform().localPosition();
  if (root) root->SetActive(false);
}

bool FirstRaceHint::UnderWall() const {
  // An obstacle touching the legs has lowered their limit, or one hangs over the racer.
  if (player->maxSize < 3.99f) return true;
  Vec3 top = player->transform().position() + Vec3{0, 0.6f + player->size, 0};
  auto hit = Physics::Raycast(world(), top, Vec3::Up(), 8, false);
  return hit && hit->object() && hit->object()->CompareTag(tags::kUpperObstacle);
}

void FirstRaceHint::onTick() {
  if (!root) return;
  bool racing = !seen_ && race && player && race->onPlay && !player->finished;
  if (root->activeSelf() != racing) root->SetActive(racing);
  if (!racing) return;
  const TouchInput& input = world().input();
  if (input.IsPrimaryHeld()) held = true;
  // Learnt once the racer passes under a wall with the finger up, after having held it.
  if (held && !input.IsPrimaryHeld() && UnderWall()) letGoUnderWall = true;
  if (held && letGoUnderWall) {
    seen_ = true;
    Prefs(world()).SetInt(keys::HintSeen, 1);
    root->SetActive(false);
    return;
  }
  Animate();
}

void FirstRaceHint::Animate() {
  if (holdLine) holdLine->color = held ? kDone : kNow;
  if (releaseLine) releaseLine->color = held ? kNow : kDone;
  if (!finger) return;
  // Press and hold, then lift: a two-second loop; once the player holds, the finger shows the
  // lift instead (it rises and the ring fades).
  float t = static_cast<float>(std::fmod(world().time().time, 2.0));
  float down = held ? (t < 0.3f ? 1 - t / 0.3f : 0.0f)
                    : (t < 0.3f   ? t / 0.3f
                       : t < 1.4f ? 1.0f
                                  : 0);
  finger->transform().SetLocalPosition(fingerRest_ + Vec3{0, -14 * down, 0});
  if (ring) {
    float grow = down > 0.99f ? std::fmod(t, 0.55f) / 0.55f : 0;
    ring->transform().SetLocalScale({0.6f + grow, 0.6f + grow, 1});
    if (auto* image = ring->GetComponent<UiImage>()) image->color.a = down > 0.99f ? 1 - grow : 0;
  }
}

}  // namespace stilts
