// Objects, transforms, scene objects and behaviours.
#include <algorithm>

#include "engine/world_state.h"

namespace stilts {

// ---------------------------------------------------------------------------------------------
// Object

Object::Object(World& world) : world_(&world) {
  WorldAccess::Of(world).Register(*this);
}

Object::~Object() {
  if (world_) WorldAccess::Of(*world_).Unregister(*this);
}

// ---------------------------------------------------------------------------------------------
// Transform

// Writing the value a transform already has is no change: racers set their leg scale every
// physics step, and the physics only re-scales shapes whose transforms really changed.
void Transform::SetLocalPosition(Vec3 p) {
  if (p == localPosition_) return;
  localPosition_ = p;
  ++version_;
}

void Transform::SetLocalRotation(Quat q) {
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
  Vec3 inParent = localPosition_ + localRotation_ * Scale(localScale_, local);
  return parent_ ? parent_->TransformPoint(inParent) : inParent;
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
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
  SetLocalRotation(localRotation_ * Quat::AngleAxis(degrees, axis));
}

void Transform::SetParent(Transform* newParent, bool keepWorld) {
  if (newParent == parent_) return;
  for (Transform* p = newParent; p; p = p->parent_)
    if (p == this) throw std::logic_error("SetParent would make an object its own ancestor");
  Vec3 wp = position();
  Quat wr = rotation();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = newParent;
  if (parent_) parent_->children_.push_back(this);
  if (keepWorld) {
    SetPosition(wp);
    SetRotation(wr);
  }
  ++version_;
  owner_->RefreshActive(parent_ ? parent_->gameObject().activeInHierarchy() : true);
}

// ---------------------------------------------------------------------------------------------
// GameObject

GameObject::GameObject(World& world, std::string name) : Object(world), name_(std::move(name)) {}

// A component joins its object's world here, whichever world is current on this thread.
void GameObject::Attach(std::unique_ptr<Component> c) {
  c->owner_ = this;
  c->world_ = world_;
  WorldAccess::Of(*world_).Register(*c);
  Component* raw = c.get();
  components_.push_back(std::move(c));
  raw->OnAttach();
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  Transform* p = transform_.parent();
  RefreshActive(p ? p->gameObject().activeInHierarchy() : true);
}

void GameObject::RefreshActive(bool parentActive) {
  bool now = parentActive && activeSelf_;
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  // Index loops: a hook may add components or children.
  for (size_t i = 0; i < components_.size(); ++i) components_[i]->OnActiveChanged(now);
  for (size_t i = 0; i < transform_.children().size(); ++i)
    transform_.children()[i]->gameObject().RefreshActive(now);
}

// ---------------------------------------------------------------------------------------------
// Behaviour

void Behaviour::OnAttach() {
  WorldAccess::Of(world()).AddBehaviour(*this);
  onCreated();
  if (isActiveAndEnabled()) onActivated();
}

void Behaviour::OnActiveChanged(bool active) {
  if (!enabled_) return;
  if (active) {
    onActivated();
  } else {
    WorldAccess::Of(world()).StopRoutines(*this);
    onDeactivated();
  }
}

void Behaviour::OnDestroying() {
  WorldAccess::Of(world()).StopRoutines(*this);
  if (isActiveAndEnabled()) onDeactivated();
  onDestroyed();
}

void Behaviour::SetEnabled(bool e) {
  if (e == enabled_) return;
  enabled_ = e;
  if (!gameObject().activeInHierarchy()) return;
  if (e) {
    onActivated();
  } else {
    onDeactivated();
  }
}

bool Behaviour::isActiveAndEnabled() const {
  return enabled_ && gameObject().activeInHierarchy();
}

int Behaviour::ExposedIndex(std::string_view name) const {
  for (size_t i = 0; i < exposed_.size(); ++i)
    if (exposed_[i].name == name) return static_cast<int>(i);
  return -1;
}

bool Behaviour::Exposes(std::string_view name) const {
  return ExposedIndex(name) >= 0;
}

static int RequireExposed(const Behaviour& b, int index, std::string_view name) {
  if (index >= 0) return index;
  std::string msg = "'" + b.gameObject().name() + "' has no operation named \"" +
                    std::string(name) + "\" exposed for calls by name; add Expose(\"" +
                    std::string(name) + "\", &Class::" + std::string(name) + ") to its constructor";
  b.world().log().Error(msg);
  throw std::logic_error(msg);
}

void Behaviour::Invoke(std::string_view name, float delaySeconds) {
  WorldAccess::Of(world()).ScheduleCall(*this, RequireExposed(*this, ExposedIndex(name), name),
                                        name, delaySeconds, 0);
}

void Behaviour::InvokeRepeating(std::string_view name, float firstDelay, float every) {
  WorldAccess::Of(world()).ScheduleCall(*this, RequireExposed(*this, ExposedIndex(name), name),
                                        name, firstDelay, every > 0 ? every : 1e-6);
}

void Behaviour::CancelInvoke(std::string_view name) {
  WorldAccess::Of(world()).CancelCalls(*this, name, false);
}
void Behaviour::CancelInvoke() {
  WorldAccess::Of(world()).CancelCalls(*this, {}, true);
}
bool Behaviour::IsInvoking(std::string_view name) const {
  return WorldAccess::Of(world()).HasCall(*this, name);
}

void Behaviour::Call(std::string_view name) {
  exposed_[RequireExposed(*this, ExposedIndex(name), name)].call(*this);
}

void Behaviour::StartRoutine(Routine routine) {
  WorldAccess::Of(world()).AddRoutine(*this, routine.Release());
}
void Behaviour::StopAllRoutines() {
  WorldAccess::Of(world()).StopRoutines(*this);
}

std::suspend_always Routine::promise_type::await_transform(WaitSeconds w) {
  wait = Wait::Seconds;
  due = World::Current().time().time + w.seconds;
  return {};
}

}  // namespace stilts
