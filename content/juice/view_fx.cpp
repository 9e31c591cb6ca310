#include "content/juice/view_fx.h"

#include <algorithm>
#include <cmath>

#include "core/saved_progress.h"
#include "platform/render.h"

namespace stilts {

bool ViewFx::ReduceMotion() {
  return Prefs(world()).GetInt(keys::ReduceMotion, 0) != 0;
}

void ViewFx::onTick() {
  Camera* cam = camera.get();
  if (!cam) return;
  if (!active()) {
    cam->viewShake = {};
    cam->fovKick = 0;
    return;
  }
  // Read only while an effect runs: the switch stops one that is under way.
  if (ReduceMotion()) shake_ = kick_ = 0;
  const float dt = world().time().deltaTime;
  clock_ += dt;
  shake_ = std::max(0.0f, shake_ - dt / shakeSeconds);
  kick_ = std::max(0.0f, kick_ - dt / kickSeconds);
  // Two unrelated frequencies, so the view jolts instead of swaying; no random numbers.
  float a = shakeMetres * shake_ * shake_;
  cam->viewShake = {a * std::sin(clock_ * 71.0f), a * 0.7f * std::cos(clock_ * 53.0f), 0};
  cam->fovKick = kickDegrees * kick_ * kick_;
}

}  // namespace stilts
