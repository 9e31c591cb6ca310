/*
 * Teaches holding and releasing during a race, until both have been done. Each tick shows or hides
 * the root, updates the two learning flags, and either stores the hint as learnt or calls Place
 * and then Animate. That order matters: Place sets shown_, the factor by which Animate multiplies
 * the opacities.
 */
#include "content/first_race_hint.h"

#include <cmath>

#include "content/world_label.h"
#include "core/saved_progress.h"
#include "core/tags.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "race/player_script.h"
#include "race/race_state.h"

namespace stilts {

namespace {
constexpr Color kNow{1.0f, 0.82f, 0.15f, 1}, kDone{0.75f, 0.8f, 0.88f, 1};
}  // namespace

void FirstRaceHint::onFirstTick() {
  seen_ = Prefs(world()).GetInt(keys::HintSeen, 0) != 0;
  // Animate offsets from this saved position, so the finger's movement does not add up from frame
  // to frame.
  if (finger) fingerRest_ = finger->transform().localPosition();
  if (panel) panelAlpha_ = panel->color.a;
  if (root) root->SetActive(false);
}

bool FirstRaceHint::UnderWall() const {
  // An obstacle touching the legs has lowered their limit, or one hangs over the racer.
  if (player->maxSize < 3.99f) return true;
  // The ray starts above the legs: at size 2 it begins 2.6 over the racer's position and reaches 8
  // further up.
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
  // Stays set after the finger lifts, so the release can be recognised on a later tick.
  if (input.IsPrimaryHeld()) held = true;
  // Learnt once the racer passes under a wall with the finger up, after having held it.
  if (held && !input.IsPrimaryHeld() && UnderWall()) letGoUnderWall = true;
  if (held && letGoUnderWall) {
    seen_ = true;
    Prefs(world()).SetInt(keys::HintSeen, 1);
    root->SetActive(false);
    return;
  }
  Place();
  Animate();
}

void FirstRaceHint::Place() {
  if (!world().isRendered() || spots.empty()) return;
  if (!camera_) camera_ = world().FindComponent<Camera>();
  auto* rect = root->GetComponent<UiRect>();
  if (!camera_ || !rect) return;
  boxes_.clear();
  for (const Ref<GameObject>& r : racers)
    if (Rect box; r && WorldLabel::ScreenBox(*camera_, *r, box)) boxes_.push_back(box);
  for (const Ref<GameObject>& o : keepClearOf)
    if (auto* r = o && o->activeInHierarchy() ? o->GetComponent<UiRect>() : nullptr)
      if (Rect box = r->CanvasRect(); box.w > 0.5f && box.h > 0.5f) boxes_.push_back(box);
  shown_ = 0;
  for (Vec3 spot : spots) {
    // The root has to move first, because its canvas rectangle is then read at the candidate spot.
    root->transform().SetLocalPosition(spot);
    Rect at = rect->CanvasRect();
    bool clear = true;
    for (const Rect& b : boxes_) clear &= !at.Overlaps(b);
    if (clear) {
      shown_ = 1;
      return;
    }
  }
  // No spot was clear: shown_ stays 0, so the hint is transparent but still active, and the next
  // tick tries again.
  root->transform().SetLocalPosition(spots.front());
}

void FirstRaceHint::Animate() {
  auto faded = [&](Color c) { return Color{c.r, c.g, c.b, c.a * shown_}; };
  if (holdLine) holdLine->color = faded(held ? kDone : kNow);
  if (releaseLine) releaseLine->color = faded(held ? kNow : kDone);
  if (panel) panel->color.a = panelAlpha_ * shown_;
  if (!finger) return;
  if (auto* image = finger->GetComponent<UiImage>()) image->color.a = shown_;
  // Press and hold, then lift: a two-second loop; once the player holds, the finger shows the
  // lift instead (it rises and the ring fades).
  float t = static_cast<float>(std::fmod(world().time().time, 2.0));
  // 1 is fully pressed, 0 lifted. Before the first hold, t = 0.15 gives 0.5, placing the finger 7
  // units below rest; it stays down from 0.3 to 1.4.
  float down = held ? (t < 0.3f ? 1 - t / 0.3f : 0.0f)
                    : (t < 0.3f   ? t / 0.3f
                       : t < 1.4f ? 1.0f
                                  : 0);
  finger->transform().SetLocalPosition(fingerRest_ + Vec3{0, -14 * down, 0});
  if (ring) {
    // While pressed, the ring restarts every 0.55 seconds, growing from 0.6 to 1.6 as it fades. At
    // t = 0.825, grow is 0.5: scale 1.1, half opacity.
    float grow = down > 0.99f ? std::fmod(t, 0.55f) / 0.55f : 0;
    ring->transform().SetLocalScale({0.6f + grow, 0.6f + grow, 1});
    if (auto* image = ring->GetComponent<UiImage>())
      image->color.a = down > 0.99f ? (1 - grow) * shown_ : 0;
  }
}

}  // namespace stilts
