// Objects and scene objects: handle registration, components joining their object's world, the
// active flag.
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

}  // namespace stilts
