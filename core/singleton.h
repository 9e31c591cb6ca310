// The single-instance base of every service. The instance lives in the world, not in a static,
// so every world (test case, simulator thread) has its own services.
#pragma once

#include "platform/engine.h"

namespace stilts {

/// T derives from Singleton<T> and names itself with `static constexpr const char* kClassName`.
template <class T>
class Singleton : public Behaviour {
 public:
  /// The live T of the given world (behaviours pass their own `world()`): found in the loaded
  /// scenes, or created on an object named after the class. Owners that know they need a service
  /// (the boot scene, the simulator's set-up) create it up front with Create, so its start does
  /// not depend on who reads it first.
  static T& Instance(World& w) { return Create(w); }

  /// Creates the T of the given world on an object named after the class, unless it has one;
  /// returns the live one.
  static T& Create(World& w) {
    if (T* t = Find(w)) return *t;
    GameObject& go = w.CreateObject(T::kClassName);
    go.AddComponent<T>();  // onCreated registers it and keeps it across scene loads
    return *w.Slot<InstanceSlot>().instance;
  }

  /// Derived classes that override this call the base first.
  void onCreated() override {
    InstanceSlot& slot = world().template Slot<InstanceSlot>();
    if (slot.instance && slot.instance.get() != this) {
      world().Destroy(gameObject());  // a duplicate: the first one stays registered
      return;
    }
    slot.instance = static_cast<T*>(this);
    gameObject().MarkSurviveSceneLoad();
  }

  /// True when this component is the registered instance (false for a removed duplicate).
  bool IsRegisteredInstance() const {
    return world().template Slot<InstanceSlot>().instance.get() == this;
  }

 private:
  struct InstanceSlot {
    Ref<T> instance;
  };
  static T* Find(World& w) {
    InstanceSlot& slot = w.Slot<InstanceSlot>();
    if (!slot.instance) slot.instance = w.FindComponent<T>();
    return slot.instance.get();
  }
};

}  // namespace stilts
