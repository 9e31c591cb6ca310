#include "render/occluder_fade.h"

#include <algorithm>
#include <cmath>

namespace stilts::render {

namespace {
// The sight line stops this far short of the racer: the ground it stands on and the lane beside
// it are not in the way.
constexpr float kShortOf = 1.2f;
// Sight lines run to the racer's centre and to a point above it, where long legs reach.
constexpr float kAbove = 1.5f;
// A near miss still hides part of the racer's body.
constexpr float kMargin = 0.3f;
}  // namespace

bool SegmentHitsBox(Vec3 a, Vec3 b, Vec3 lo, Vec3 hi, Vec3 margin) {
  const float from[3] = {a.x, a.y, a.z}, d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
  const float l[3] = {lo.x - margin.x, lo.y - margin.y, lo.z - margin.z};
  const float h[3] = {hi.x + margin.x, hi.y + margin.y, hi.z + margin.z};
  float t0 = 0, t1 = 1;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(d[i]) < 1e-7f) {
      if (from[i] < l[i] || from[i] > h[i]) return false;
      continue;
    }
    float u = (l[i] - from[i]) / d[i], v = (h[i] - from[i]) / d[i];
    if (u > v) std::swap(u, v);
    t0 = std::max(t0, u);
    t1 = std::min(t1, v);
    if (t0 > t1) return false;
  }
  return true;
}

void OccluderFade::Begin(World& world, Vec3 eye) {
  faded_.clear();
  if (!racer_ || !racer_->activeInHierarchy()) racer_ = world.FindWithTag("Player");
  active_ = racer_ && racer_->activeInHierarchy();
  if (!active_) return;
  eye_ = eye;
  Vec3 at = racer_->transform().position();
  targets_[0] = at;
  targets_[1] = at + Vec3{0, kAbove, 0};
}

bool OccluderFade::Occludes(const GameObject& o, const Mat4& model, Vec3 lo, Vec3 hi) {
  if (!active_) return false;
  for (const Transform* t = &o.transform(); t; t = t->parent())
    if (&t->gameObject() == racer_.get()) return false;
  // Into the mesh's own space along its (scaled, orthogonal) axes.
  Vec3 origin{model.at(0, 3), model.at(1, 3), model.at(2, 3)};
  Vec3 axes[3];
  float scale[3];
  for (int c = 0; c < 3; ++c) {
    axes[c] = {model.at(0, c), model.at(1, c), model.at(2, c)};
    scale[c] = Length(axes[c]);
    if (scale[c] < 1e-6f) return false;
  }
  auto local = [&](Vec3 p) {
    Vec3 v = p - origin;
    return Vec3{Dot(v, axes[0]) / (scale[0] * scale[0]), Dot(v, axes[1]) / (scale[1] * scale[1]),
                Dot(v, axes[2]) / (scale[2] * scale[2])};
  };
  const Vec3 margin{kMargin / scale[0], kMargin / scale[1], kMargin / scale[2]};
  for (Vec3 target : targets_) {
    Vec3 sight = target - eye_;
    float length = Length(sight);
    if (length <= kShortOf) continue;
    Vec3 end = eye_ + sight * ((length - kShortOf) / length);
    if (SegmentHitsBox(local(eye_), local(end), lo, hi, margin)) {
      faded_.push_back(&o);
      return true;
    }
  }
  return false;
}

}  // namespace stilts::render
