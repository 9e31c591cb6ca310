// Scene objects as the engine's contracts name them: handles that never dangle, transforms,
// components, tags and game objects. Include platform/engine.h, not this: it adds worlds,
// behaviours and scenes, and completes the handles (a Ref reads its world's handle table).
#pragma once

#include <atomic>
#include <concepts>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/math.h"

namespace stilts {

class World;
class GameObject;
class Component;
class Behaviour;
class Collider;
struct Contact;
class Ui;
class TouchInput;

// ---------------------------------------------------------------------------------------------
// Type ids

namespace detail {
uint32_t NextComponentTypeId();
uint32_t NextServiceTypeId();
/// A small number for each component class, given when the first one is attached: it indexes the
/// lookup caches below, where a dynamic_cast per component and per lookup would be far too slow.
template <class T>
uint32_t ComponentTypeId() {
  static const uint32_t id = NextComponentTypeId();
  return id;
}
/// The same for the interfaces of a world's services.
template <class T>
uint32_t ServiceTypeId() {
  static const uint32_t id = NextServiceTypeId();
  return id;
}
constexpr uint32_t kNoTypeId = UINT32_MAX;
}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Identity and handles

/// Base of scene objects and components: a slot in its world's handle table.
class Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  /// The world this belongs to: a scene object's is the world that created it, a component's is
  /// its object's (set when it is attached).
  World& world() const { return *world_; }

 protected:
  /// Components: unregistered until attached, then they join their object's world.
  Object() = default;
  /// Scene objects: registered with the world that creates them.
  explicit Object(World& world);
  virtual ~Object();

 private:
  template <class T>
  friend class Ref;
  friend class World;
  friend class GameObject;
  World* world_ = nullptr;
  uint32_t slot_ = 0;
  uint32_t generation_ = 0;
};

/// A handle to a scene object or component. Reads as empty once its target is destroyed (at the
/// end of the frame in which Destroy was called), so it never dangles. A component that is not
/// attached yet has no handle: a Ref made from it reads empty.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) { Bind(p); }
  Ref(T& p) { Bind(&p); }
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.get())) {}

  /// The target, or nullptr when empty.
  T* get() const;
  /// The target; throws std::logic_error when empty.
  T* operator->() const {
    T* p = get();
    if (!p) throw std::logic_error("empty Ref dereferenced: the object was destroyed or never set");
    return p;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  /// Empties the handle.
  void Reset() { world_ = nullptr; }

 private:
  void Bind(T* p) {
    if (!p) return;
    const Object* o = p;
    world_ = o->world_;
    slot_ = o->slot_;
    generation_ = o->generation_;
  }
  World* world_ = nullptr;
  uint32_t slot_ = 0;
  uint32_t generation_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Transform

/// Position, rotation and scale of a scene object relative to its parent (or the world).
class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(&owner) {}
  GameObject& gameObject() const { return *owner_; }

  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  void SetLocalPosition(Vec3 p);
  void SetLocalRotation(Quat q);
  void SetLocalScale(Vec3 s);

  /// World-space position and rotation, derived from the parent chain.
  Vec3 position() const;
  Quat rotation() const;
  void SetPosition(Vec3 worldPosition);
  void SetRotation(Quat worldRotation);
  /// World rotation as Euler angles in degrees (see Quat::Euler for the order).
  Vec3 eulerAngles() const { return rotation().EulerAngles(); }
  void SetEulerAngles(Vec3 degrees) { SetRotation(Quat::Euler(degrees)); }
  Vec3 localEulerAngles() const { return localRotation_.EulerAngles(); }
  void SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(Quat::Euler(degrees)); }
  /// Product of the local scales up the chain (exact without rotated, non-uniform parents).
  Vec3 lossyScale() const;

  Vec3 forward() const { return rotation() * Vec3::Forward(); }
  Vec3 right() const { return rotation() * Vec3::Right(); }
  Vec3 up() const { return rotation() * Vec3::Up(); }

  /// Turns so that forward points at `worldPoint`, with `worldUp` as the up hint.
  void LookAt(Vec3 worldPoint, Vec3 worldUp = Vec3::Up());
  /// Rotates by `degrees` about `axis` given in this object's local frame.
  void Rotate(Vec3 axis, float degrees);

  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;
  Vec3 TransformDirection(Vec3 local) const { return rotation() * local; }

  Transform* parent() const { return parent_; }
  /// Re-parents; keeps the world position and rotation when `keepWorld`.
  void SetParent(Transform* newParent, bool keepWorld = true);
  const std::vector<Transform*>& children() const { return children_; }

  /// Increments on every change of this transform's own values (not its parents'); writing
  /// the value it already has is not a change.
  uint32_t version() const { return version_; }

 private:
  friend class World;
  GameObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vec3 localPosition_{};
  Quat localRotation_{};
  Vec3 localScale_ = Vec3::One();
  uint32_t version_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Scene objects and components

/// A component attached to a scene object. Engine components (bodies, colliders, renderers, UI
/// widgets) derive from this; game components derive from Behaviour.
class Component : public Object {
 public:
  /// The object this is attached to (components are only reachable once attached).
  GameObject& gameObject() const { return *owner_; }
  /// That object's transform.
  Transform& transform() const;

 protected:
  Component() = default;
  /// Engine-side notifications; Behaviour turns them into the game hooks.
  virtual void OnAttach() {}
  virtual void OnActiveChanged(bool /*activeInHierarchy*/) {}
  virtual void OnDestroying() {}

 private:
  friend class GameObject;
  friend class World;
  template <class T>
  friend T* ComponentCast(Component* c);
  GameObject* owner_ = nullptr;
  uint32_t typeId_ = detail::kNoTypeId;  // of the class it was made as (AddComponent's T)
};

namespace detail {
constexpr uint32_t kCastCacheSize = 256;
enum : uint8_t { kCastUnknown = 0, kCastNo, kCastYes };
/// Per target type T: whether a component made as the class with this id is a T. Every thread
/// writes the same answers, so relaxed atomics suffice.
template <class T>
inline std::atomic<uint8_t> castCache[kCastCacheSize];
}  // namespace detail

/// `c` as a T (or a class derived from it), or nullptr: dynamic_cast's answer, remembered per
/// component class so that looking past the other components of an object costs a table read.
template <class T>
T* ComponentCast(Component* c) {
  if constexpr (std::derived_from<Component, T>) {
    return c;
  } else {
    const uint32_t id = c->typeId_;
    if (id >= detail::kCastCacheSize) return dynamic_cast<T*>(c);
    if constexpr (requires { static_cast<T*>(c); })
      if (id == detail::ComponentTypeId<T>()) return static_cast<T*>(c);
    std::atomic<uint8_t>& known = detail::castCache<T>[id];
    const uint8_t k = known.load(std::memory_order_relaxed);
    if (k == detail::kCastNo) return nullptr;
    T* t = dynamic_cast<T*>(c);
    if (k == detail::kCastUnknown)
      known.store(t ? detail::kCastYes : detail::kCastNo, std::memory_order_relaxed);
    return t;
  }
}

/// An interned tag name. Tags compare by number; make one once (a static) for a tag that is
/// compared often, such as on every contact.
class Tag {
 public:
  /// "Untagged".
  Tag();
  explicit Tag(std::string_view name);
  const std::string& name() const { return *name_; }
  bool operator==(const Tag& o) const { return id_ == o.id_; }
  /// The tag of this name when it was ever made; without one, no object can have it.
  static bool Find(std::string_view name, Tag& found);

 private:
  uint32_t id_;
  const std::string* name_;  // owned by the table of names, which never drops one
};

/// A node of the scene: name, tag, own active flag, transform and components.
class GameObject final : public Object {
 public:
  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_.name(); }
  void SetTag(std::string_view tag) { tag_ = Tag(tag); }
  void SetTag(const Tag& tag) { tag_ = tag; }
  bool CompareTag(std::string_view tag) const { return tag_.name() == tag; }
  bool CompareTag(const Tag& tag) const { return tag_ == tag; }

  bool activeSelf() const { return activeSelf_; }
  /// Own flag and every parent's.
  bool activeInHierarchy() const { return activeInHierarchy_; }
  /// Shows or hides this object; hooks onActivated/onDeactivated run at once for the subtree.
  void SetActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  /// Creates and attaches a component; its onCreated (and onActivated, when the object is
  /// active) run before this returns.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    Attach(Typed(std::move(c)));
    return ref;
  }
  /// Like AddComponent, but `init` sets the component's fields first, the way a scene editor
  /// would, so onCreated already sees them.
  template <class T, class Init>
  T& AddComponentWith(Init&& init) {
    auto c = std::make_unique<T>();
    init(*c);
    T& ref = *c;
    Attach(Typed(std::move(c)));
    return ref;
  }
  /// Attaches a component made beforehand, as AddComponent does: for a behaviour that builds a
  /// part of itself at construction and hands it to its object when it is attached.
  template <class T>
  T& AdoptComponent(std::unique_ptr<T> c) {
    T& ref = *c;
    Attach(Typed(std::move(c)));
    return ref;
  }
  /// First component of type T (or derived), or nullptr.
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (T* t = ComponentCast<T>(c.get())) return t;
    return nullptr;
  }
  /// First component of type T on this object or its descendants, depth first.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  /// Keeps this object (a root) alive across scene loads.
  void MarkSurviveSceneLoad() { surviveSceneLoad_ = true; }
  bool survivesSceneLoad() const { return surviveSceneLoad_; }
  /// True once Destroy was called on it (or a parent); it is removed at the end of the frame.
  bool pendingDestroy() const { return pendingDestroy_; }

 private:
  friend class World;
  friend class Transform;
  friend class Ui;  // orders its elements by index_
  GameObject(World& world, std::string name);
  // Stamps a new component with its class (and a behaviour with the hooks it has) for the
  // lookups and tick lists.
  template <class T>
  static std::unique_ptr<Component> Typed(std::unique_ptr<T> c);
  void Attach(std::unique_ptr<Component> c);
  void RefreshActive(bool parentActive);

  std::string name_;
  Tag tag_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool surviveSceneLoad_ = false;
  bool pendingDestroy_ = false;
  size_t index_ = 0;  // in World::objects_
  Transform transform_{*this};
  std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (T* t = GetComponent<T>()) return t;
  for (Transform* c : transform_.children())
    if (T* t = c->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

}  // namespace stilts
