/*
 * Plays one scale, move and spin clip at a time on the object's transform. Play notes the starting
 * pose and switches ticking on; onTick recomputes scale and position from that pose, so rounding
 * does not build up; Finish switches ticking off again and restores or hides as the clip asks.
 */
#include "platform/render.h"

namespace stilts {

void Animation::Play() {
  if (clips.empty()) return;
  Play(clips.front().name);
}

void Animation::Play(std::string_view clip) {
  for (size_t i = 0; i < clips.size(); ++i) {
    if (clips[i].name != clip) continue;
    // Ends the running clip before the pose is read below, so a clip that restores its pose does
    // not leave a half-played one as the new start.
    if (playing_ >= 0) Finish();
    playing_ = static_cast<int>(i);
    SetTicking(true);
    t_ = 0;
    startScale_ = transform().localScale();
    startPos_ = transform().localPosition();
    lastPlayed_ = clips[i].name;
    ++playCount_;
    transform().SetLocalScale(clips[i].absoluteScale ? clips[i].scaleFrom
                                                     : Scale(startScale_, clips[i].scaleFrom));
    return;
  }
  world().log().Warning("animation on '" + gameObject().name() + "' has no clip named \"" +
                        std::string(clip) + "\"");
}

void Animation::onTick() {
  if (playing_ < 0) return;
  const AnimationClip& c = clips[playing_];
  float dt = world().time().deltaTime;
  t_ += dt;
  // A duration of zero or less completes on the first tick.
  float f = c.duration > 0 ? Clamp01(t_ / c.duration) : 1.0f;
  Vec3 factor = c.scaleFrom + (c.scaleTo - c.scaleFrom) * f;
  transform().SetLocalScale(c.absoluteScale ? factor : Scale(startScale_, factor));
  transform().SetLocalPosition(startPos_ + c.moveBy * f);
  if (c.spinDegreesPerSecond != 0) transform().Rotate(Vec3::Up(), c.spinDegreesPerSecond * dt);
  if (f >= 1.0f) Finish();
}

void Animation::Finish() {
  const AnimationClip& c = clips[playing_];
  playing_ = -1;
  SetTicking(false);
  if (c.restoreAtEnd) {
    transform().SetLocalScale(startScale_);
    transform().SetLocalPosition(startPos_);
  }
  if (c.hideAtEnd) gameObject().SetActive(false);
}

}  // namespace stilts
