/*
 * Polls the animator's trigger list each tick and, on "OpenBox", runs the Open coroutine, which
 * animates by elapsed time and yields once per frame. seenTriggers_ marks how far the list has
 * been read, and opening_ keeps a trigger from starting a second run while one is in progress.
 * Activation resets both, so triggers recorded earlier are not replayed.
 */
#include "skins/skin_box_animation.h"

#include <cmath>

#include "core/scene_refs.h"

namespace stilts {

void SkinBoxAnimation::onActivated() {
  // A popup closed mid-animation stops the routine; the next opening starts from a shut box.
  opening_ = false;
  ResetClosedBox();
  if (Animator* a = animator.get()) seenTriggers_ = a->triggers().size();
}

void SkinBoxAnimation::ResetClosedBox() {
  if (GameObject* box = closedBox.get()) {
    box->SetActive(true);
    box->transform().SetLocalRotation(Quat::Identity());
    box->transform().SetLocalScale(Vec3::One());
  }
}

void SkinBoxAnimation::onTick() {
  Animator* a = animator.get();
  if (!a) return;
  const auto& triggers = a->triggers();
  // The index moves past ignored triggers too, so an "OpenBox" that comes during a run is dropped,
  // not queued.
  for (; seenTriggers_ < triggers.size(); ++seenTriggers_)
    if (triggers[seenTriggers_] == "OpenBox" && !opening_) StartRoutine(Open());
}

Routine SkinBoxAnimation::Open() {
  opening_ = true;
  GameObject* box = closedBox.get();
  for (float t = 0; t < kShakeSeconds; t += world().time().deltaTime) {
    if (box) {
      const float grow = 1.0f + 0.25f * (t / kShakeSeconds);
      box->transform().SetLocalEulerAngles({0, 0, 12.0f * std::sin(t * 40.0f)});
      box->transform().SetLocalScale({grow, grow, 1});
    }
    co_await NextFrame{};
  }
  Show(closedBox, false);
  Show(boxOpenedImage, true);
  GameObject* opened = boxOpenedImage.get();
  for (float t = 0; t < kOpenSeconds; t += world().time().deltaTime) {
    const float s = 0.6f + 0.4f * (t / kOpenSeconds);
    if (opened) opened->transform().SetLocalScale({s, s, 1});
    co_await NextFrame{};
  }
  // The loop ends once t reaches kOpenSeconds, before s gets to 1, so the full size is set here.
  if (opened) opened->transform().SetLocalScale(Vec3::One());
  opening_ = false;
  ResetClosedBox();
  if (SkinProgressionPopupController* p = popup.get()) p->ProgressionComplete();
}

}  // namespace stilts
