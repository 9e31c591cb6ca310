// Objects and scene objects: handle registration, components joining their object's world, the
// active flag, tags and the type numbers of components and services.
#include <algorithm>
#include <deque>
#include <shared_mutex>

#include "engine/world_state.h"

namespace stilts {

// ---------------------------------------------------------------------------------------------
// Type ids

namespace detail {
uint32_t NextComponentTypeId() {
  static std::atomic<uint32_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed);
}
uint32_t NextServiceTypeId() {
  static std::atomic<uint32_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Tags

namespace {
// Every tag name ever used, shared by all worlds (and threads). Names are only added, so the
// strings never move and a Tag may keep a pointer to its own.
struct TagTable {
  std::shared_mutex mutex;
  std::deque<std::string> names;  // by id
  std::unordered_map<std::string_view, uint32_t> ids;
  const std::string* untagged;
  TagTable() {
    names.emplace_back("Untagged");
    untagged = &names.back();
    ids.emplace(names.back(), 0);
  }
};

TagTable& Tags() {
  static TagTable table;
  return table;
}
}  // namespace

Tag::Tag() : id_(0), name_(Tags().untagged) {}

Tag::Tag(std::string_view name) : Tag() {
  TagTable& t = Tags();
  if (Find(name, *this)) return;
  std::unique_lock lock(t.mutex);
  auto it = t.ids.find(name);
  if (it == t.ids.end()) {
    t.names.emplace_back(name);
    it = t.ids.emplace(t.names.back(), static_cast<uint32_t>(t.names.size() - 1)).first;
  }
  id_ = it->second;
  name_ = &t.names[id_];
}

bool Tag::Find(std::string_view name, Tag& found) {
  TagTable& t = Tags();
  std::shared_lock lock(t.mutex);
  auto it = t.ids.find(name);
  if (it == t.ids.end()) return false;
  found.id_ = it->second;
  found.name_ = &t.names[it->second];
  return true;
}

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
