#include "content/juice/speed_lines.h"

#include <algorithm>
#include <cmath>

#include "platform/render.h"

namespace stilts {

namespace {
constexpr float kNear = 0.8f, kFar = 22;  // metres ahead of the camera a streak lives in
}  // namespace

float SpeedLines::Random01() {
  rng_ ^= rng_ >> 12;
  rng_ ^= rng_ << 25;
  rng_ ^= rng_ >> 27;
  return static_cast<float>((rng_ * 2685821657736338717ull) >> 40) / static_cast<float>(1 << 24);
}

void SpeedLines::Build() {
  streaks_.resize(static_cast<size_t>(std::max(count, 1)));
  for (Streak& s : streaks_) {
    GameObject& o = world().CreateObject("SpeedLine", &transform());
    o.AddComponent<MeshFilter>().mesh = {"box"};
    auto& r = o.AddComponent<MeshRenderer>();
    r.castShadows = false;
    o.SetActive(false);
    s.object = &o;
    s.renderer = &r;
    Respawn(s, true);
  }
}

void SpeedLines::Respawn(Streak& s, bool anywhere) {
  // Around the edge of the picture, clear of the racers in the middle of it.
  s.angle = Random01() * 6.2831853f;
  s.radius = 2.4f + 2.2f * Random01();
  s.length = 1.6f + 1.8f * Random01();
  s.depth = anywhere ? kNear + (kFar - kNear) * Random01() : kFar - 3 * Random01();
}

void SpeedLines::onTick() {
  const float dt = world().time().deltaTime;
  float target = on_ ? 1.0f : 0.0f;
  float rate = dt / std::max(on_ ? fadeIn : fadeOut, 0.001f);
  strength_ =
      strength_ < target ? std::min(target, strength_ + rate) : std::max(target, strength_ - rate);
  Camera* cam = camera.get();
  bool show = strength_ > 0.01f && cam;
  if (!show) {
    if (shown_)
      for (Streak& s : streaks_) s.object->SetActive(false);
    shown_ = false;
    return;
  }
  if (streaks_.empty()) Build();
  shown_ = true;
  const Transform& ct = cam->transform();
  const Vec3 eye = ct.position();
  const Quat turn = ct.rotation();
  for (Streak& s : streaks_) {
    s.depth -= rush * dt;
    if (s.depth < kNear) Respawn(s, false);
    // Wider than tall, as the view is on a phone held upright the other way round.
    Vec3 local{std::cos(s.angle) * s.radius * 0.75f, std::sin(s.angle) * s.radius, s.depth};
    Transform& t = s.object->transform();
    t.SetPosition(eye + turn * local);
    t.SetRotation(turn);
    t.SetLocalScale({0.05f, 0.05f, s.length});
    // Faint where they appear far ahead, full as they rush past.
    float fade = Clamp01((kFar - s.depth) / 6.0f);
    s.renderer->materials[0].color = {1, 1, 1, 0.65f * strength_ * fade};
    s.object->SetActive(true);
  }
}

}  // namespace stilts
