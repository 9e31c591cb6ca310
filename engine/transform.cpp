// Transforms: local and world placement, parenting.
#include <algorithm>

#include "platform/engine.h"

namespace stilts {

// Writing the value a transform already has is no change: racers set their leg scale every
// physics step, and the physics only re-scales shapes whose transforms really changed.
void Transform::SetLocalPosition(Vec3 p) {
  // The comparison is exact, so even a tiny difference counts as a change and advances version_.
  if (p == localPosition_) return;
  localPosition_ = p;
  ++version_;
}

void Transform::SetLocalRotation(Quat q) {
  // Normalized before the comparison, so a rescaled copy of the stored rotation is normally no
  // change.
  q = Normalized(q);
  if (q == localRotation_) return;
  localRotation_ = q;
  ++version_;
}

void Transform::SetLocalScale(Vec3 s) {
  if (s == localScale_) return;
  localScale_ = s;
  ++version_;
}

Vec3 Transform::TransformPoint(Vec3 local) const {
  // Scale, then rotation, then offset: with scale 2, no rotation and position (10,0,0), the point
  // (1,0,0) becomes (12,0,0) in the parent.
  Vec3 inParent = localPosition_ + localRotation_ * Scale(localScale_, local);
  return parent_ ? parent_->TransformPoint(inParent) : inParent;
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  // Undoes TransformPoint backwards: the ancestors first, then this transform's offset, rotation
  // and scale. An axis with zero scale yields 0 instead of a division by zero.
  Vec3 inParent = parent_ ? parent_->InverseTransformPoint(world) : world;
  Vec3 r = localRotation_.Inverse() * (inParent - localPosition_);
  auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
  return {div(r.x, localScale_.x), div(r.y, localScale_.y), div(r.z, localScale_.z)};
}

Vec3 Transform::position() const {
  return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

Quat Transform::rotation() const {
  return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

Vec3 Transform::lossyScale() const {
  // Multiplies the scales axis by axis and ignores the rotations between them.
  return parent_ ? Scale(parent_->lossyScale(), localScale_) : localScale_;
}

void Transform::SetPosition(Vec3 p) {
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(Quat q) {
  SetLocalRotation(parent_ ? parent_->rotation().Inverse() * q : q);
}

void Transform::LookAt(Vec3 worldPoint, Vec3 worldUp) {
  Vec3 dir = worldPoint - position();
  if (Length(dir) < 1e-6f) return;
  SetRotation(Quat::LookRotation(dir, worldUp));
}

void Transform::Rotate(Vec3 axis, float degrees) {
  // Multiplying on the right turns about the object's own axis, not the parent's.
  SetLocalRotation(localRotation_ * Quat::AngleAxis(degrees, axis));
}

void Transform::SetParent(Transform* newParent, bool keepWorld) {
  if (newParent == parent_) return;
  // Checked before anything is relinked, so a throw leaves the hierarchy as it was.
  for (Transform* p = newParent; p; p = p->parent_)
    if (p == this) throw std::logic_error("SetParent would make an object its own ancestor");
  // Must be read while the old parent is still linked. Only position and rotation are kept;
  // localScale_ stays, so the world scale may change.
  Vec3 wp = position();
  Quat wr = rotation();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = newParent;
  if (parent_) parent_->children_.push_back(this);
  if (keepWorld) {
    SetPosition(wp);
    SetRotation(wr);
  }
  // The world placement can change even when no local value did.
  ++version_;
  owner_->RefreshActive(parent_ ? parent_->gameObject().activeInHierarchy() : true);
}

}  // namespace stilts
