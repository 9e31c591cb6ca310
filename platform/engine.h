// The engine as the game sees it: worlds, scene objects, components, behaviours and their hooks,
// handles, scenes and templates, named calls, stepped routines, time, random numbers and the log.
//
// One frame, in this order (World::Frame):
//   1. Input is polled (window events, or the headless input script / autopilot).
//   2. Physics steps, fixed 0.02 s each, as many as the accumulated time asks (at most
//      kMaxPhysicsStepsPerFrame): behaviours that have not started get onFirstTick first, then
//      onPhysicsTick of every active behaviour in scene order, the physics step, then contact and
//      zone callbacks.
//   3. onFirstTick of behaviours that have not started (also those created in this phase).
//   4. onTick of every active, started behaviour, in scene order.
//   5. Due named calls, then routines waiting for seconds or the next frame.
//   6. Rendering and UI (windowed only), then end-of-frame routines.
//   7. Worker tasks due by now are joined, work posted to the main thread runs, a requested scene
//      load happens, then deferred destruction.
//
// Rules for hooks: destroy is deferred to step 7, so an object destroyed in a hook stays readable
// (but is no longer found by tag) until the frame ends. Physics state read in onPhysicsTick is the
// last step's. A behaviour created during a frame gets onFirstTick before its first tick.
#pragma once

#include <atomic>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/math.h"

namespace stilts {

class World;
class GameObject;
class Component;
class Behaviour;
class Collider;
struct Contact;
class PhysicsWorld;  // engine-internal, see platform/physics.h for the game-facing part
class Ui;
class TouchInput;

// ---------------------------------------------------------------------------------------------
// Identity and handles

/// Base of scene objects and components: a slot in its world's handle table.
class Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  World& world() const { return *world_; }

 protected:
  Object();
  virtual ~Object();

 private:
  template <class T>
  friend class Ref;
  friend class World;
  World* world_;
  uint32_t slot_;
  uint32_t generation_;
};

/// A handle to a scene object or component. Reads as empty once its target is destroyed (at the
/// end of the frame in which Destroy was called), so it never dangles.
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
  T* operator->() const {
    T* p = get();
    if (!p) throw std::logic_error("empty Ref dereferenced: the object was destroyed or never set");
    return p;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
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
  GameObject& gameObject() const { return *owner_; }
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
  GameObject* owner_ = nullptr;
};

/// A node of the scene: name, tag, own active flag, transform and components.
class GameObject final : public Object {
 public:
  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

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
    Attach(std::move(c));
    return ref;
  }
  /// Like AddComponent, but `init` sets the component's fields first, the way a scene editor
  /// would, so onCreated already sees them.
  template <class T, class Init>
  T& AddComponentWith(Init&& init) {
    auto c = std::make_unique<T>();
    init(*c);
    T& ref = *c;
    Attach(std::move(c));
    return ref;
  }
  /// First component of type T (or derived), or nullptr.
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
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
  explicit GameObject(std::string name);
  void Attach(std::unique_ptr<Component> c);
  void RefreshActive(bool parentActive);

  std::string name_;
  std::string tag_ = "Untagged";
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

// ---------------------------------------------------------------------------------------------
// Stepped routines (C++20 coroutines)

/// Awaitables a routine may co_await.
struct WaitSeconds {
  float seconds;
};
struct NextFrame {};
struct EndOfFrame {};

/// A stepped routine: a coroutine returning Routine, started with Behaviour::StartRoutine. Its
/// first step runs at once; it stops for good when its behaviour's object is deactivated or
/// destroyed.
class Routine {
 public:
  enum class Wait { None, Seconds, Frame, EndOfFrame };
  struct promise_type {
    Wait wait = Wait::None;
    double due = 0;  // virtual time for Wait::Seconds
    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { throw; }
    std::suspend_always await_transform(WaitSeconds w);
    std::suspend_always await_transform(NextFrame) {
      wait = Wait::Frame;
      return {};
    }
    std::suspend_always await_transform(EndOfFrame) {
      wait = Wait::EndOfFrame;
      return {};
    }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
  Routine& operator=(Routine&&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }
  Handle Release() {
    Handle h = handle_;
    handle_ = {};
    return h;
  }

 private:
  explicit Routine(Handle h) : handle_(h) {}
  Handle handle_;
};

// ---------------------------------------------------------------------------------------------
// Behaviours

/// Base of every game component. Hooks carry their role names; all run on the main thread.
class Behaviour : public Component {
 public:
  /// The component was attached (before any frame). Other objects may not be set up yet.
  virtual void onCreated() {}
  /// The object became active in the hierarchy (also right after onCreated when it is).
  virtual void onActivated() {}
  /// The object was hidden (or is about to be destroyed while shown).
  virtual void onDeactivated() {}
  /// Once, before this behaviour's first onTick or onPhysicsTick.
  virtual void onFirstTick() {}
  /// Once per rendered frame while active.
  virtual void onTick() {}
  /// Once per fixed physics step while active, before the physics engine steps.
  virtual void onPhysicsTick() {}
  /// Solid contacts of this object's colliders (or, for a body, its compound's), after the step.
  virtual void onContactEnter(const Contact&) {}
  virtual void onContactStay(const Contact&) {}
  virtual void onContactExit(const Contact&) {}
  /// Another collider entered or left a trigger volume this object takes part in.
  virtual void onZoneEnter(Collider&) {}
  virtual void onZoneExit(Collider&) {}
  /// The object is being removed (end of frame).
  virtual void onDestroyed() {}

  bool enabled() const { return enabled_; }
  void SetEnabled(bool e);
  bool isActiveAndEnabled() const;

  // Named calls. Names must be exposed with Expose(); any other name throws std::logic_error.
  void Invoke(std::string_view name, float delaySeconds);
  void InvokeRepeating(std::string_view name, float firstDelay, float every);
  void CancelInvoke(std::string_view name);
  void CancelInvoke();
  bool IsInvoking(std::string_view name) const;
  /// Calls an exposed operation now.
  void Call(std::string_view name);
  bool Exposes(std::string_view name) const;

  /// Starts a routine; its first step runs before this returns.
  void StartRoutine(Routine routine);
  void StopAllRoutines();

 protected:
  /// Makes an operation callable by name (delayed calls, scene bindings).
  template <class Self>
  void Expose(std::string name, void (Self::*op)()) {
    exposed_.push_back({std::move(name), [op](Behaviour& b) { (static_cast<Self&>(b).*op)(); }});
  }

 private:
  friend class World;
  void OnAttach() override;
  void OnActiveChanged(bool active) override;
  void OnDestroying() override;
  int ExposedIndex(std::string_view name) const;

  struct Exposed {
    std::string name;
    std::function<void(Behaviour&)> call;
  };
  std::vector<Exposed> exposed_;
  bool enabled_ = true;
  bool started_ = false;
  size_t index_ = 0;  // in World::behaviours_
};

// ---------------------------------------------------------------------------------------------
// Time, random numbers, log

struct Time {
  /// Seconds since the world started, at the start of the current frame.
  double time = 0;
  /// Duration of the current frame in seconds (inside onPhysicsTick: the physics step).
  float deltaTime = 0;
  /// The fixed physics step.
  float fixedDeltaTime = 0.02f;
  uint64_t frameCount = 0;
  /// Fixed physics steps taken so far.
  uint64_t physicsStepCount = 0;
  /// Frames per second the game asks for (the window honours it; headless runs use 1/60 s).
  int targetFrameRate = 60;
};

/// Seeded generator: the same seed gives the same sequence on every run and thread.
class Random {
 public:
  explicit Random(uint64_t seed = 1) { Seed(seed); }
  void Seed(uint64_t seed);
  uint64_t NextU64();
  /// Uniform integer in [min, max): max is excluded. Returns min when max <= min.
  int Range(int min, int max);
  /// Uniform float in [min, max]: both ends included.
  float Range(float min, float max);
  /// Uniform float in [0, 1].
  float Value();

 private:
  uint64_t s_[4];
};

/// The debug log: free-text lines to stderr (when echo is on) and to a capture tests can read.
class Log {
 public:
  enum class Level { Info, Warning, Error };
  void Info(std::string_view line) { Write(Level::Info, line); }
  void Warning(std::string_view line) { Write(Level::Warning, line); }
  void Error(std::string_view line) { Write(Level::Error, line); }
  void Write(Level level, std::string_view line);

  void SetEcho(bool toStderr) { echo_ = toStderr; }
  void SetCapture(bool capture) { capture_ = capture; }
  const std::vector<std::string>& lines() const { return lines_; }
  /// True when a captured line contains `text`.
  bool Contains(std::string_view text) const;
  void Clear() { lines_.clear(); }
  /// The capture keeps between this many and twice as many of the latest lines.
  static constexpr size_t kCaptureLines = 2000;

 private:
  bool echo_ = false;
  bool capture_ = true;
  std::vector<std::string> lines_;
};

// ---------------------------------------------------------------------------------------------
// Scenes and templates

/// A prefab: builds a fresh copy of itself every time it is instantiated.
struct Template {
  std::string name;
  std::function<GameObject&(World&)> build;
};

/// Drives what happens outside the game in one frame: window events or a headless script.
class InputSource {
 public:
  virtual ~InputSource() = default;
  /// Called at the start of every frame (step 1) to feed touches into world.input().
  virtual void Poll(World& world) = 0;
};

/// Draws the world at step 6 of each frame (windowed only).
class FrameRenderer {
 public:
  virtual ~FrameRenderer() = default;
  virtual void Render(World& world) = 0;
};

/// Where the last frame's time went, in milliseconds of wall time (when profiling is on).
struct FrameProfile {
  double physicsMs = 0;  // step 2: physics ticks, Bullet and the contact callbacks
  double logicMs = 0;    // steps 1, 3-5 and 7: input, first ticks, ticks, calls, routines
  double renderMs = 0;   // step 6: drawing
};

struct WorldConfig {
  uint64_t seed = 1;
  /// Log lines also go to stderr.
  bool echoLog = false;
};

/// Everything one running game owns: scene graph, physics, clock, random generator, UI model,
/// input and services. While it exists it is its thread's current world.
class World {
 public:
  static constexpr int kMaxPhysicsStepsPerFrame = 5;

  explicit World(WorldConfig config = {});
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  /// The world this thread runs (the most recently constructed live one on this thread).
  static World& Current();
  static World* CurrentOrNull();

  // Objects
  GameObject& CreateObject(std::string name, Transform* parent = nullptr);
  /// Marks an object (and its subtree) for removal at the end of the frame.
  void Destroy(GameObject& object);
  /// First active object with exactly this tag (pending-destroy objects are skipped).
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindAllWithTag(std::string_view tag) const;
  /// First object with this name, active or not.
  GameObject* FindByName(std::string_view name) const;
  /// First component of type T on an active object (scene order).
  template <class T>
  T* FindComponent() const {
    for (const auto& o : objects_)
      if (o && o->activeInHierarchy() && !o->pendingDestroy())
        if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  /// Root objects in creation order.
  std::vector<GameObject*> Roots() const;
  /// Every object in creation order; destroyed ones read as null.
  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
  size_t objectCount() const;

  // Scenes and templates
  void RegisterScene(std::string name, std::function<void(World&)> build);
  /// Replaces the current scene at the end of this frame; survivors stay.
  void LoadScene(std::string_view name);
  /// Builds a scene now (start-up, tests); same as LoadScene without waiting for the frame end.
  void LoadSceneNow(std::string_view name);
  const std::string& activeScene() const { return activeScene_; }
  GameObject& Instantiate(const Template& t, Transform* parent = nullptr);

  // Frame
  /// Runs one frame of `dt` seconds in the order documented at the top of this file.
  void Frame(float dt);
  /// Runs frames of 1/60 s until `seconds` of virtual time have passed (while paused: as many
  /// frames as that would take).
  void Advance(double seconds);
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  void SetInputSource(InputSource* source) { inputSource_ = source; }
  void SetFrameRenderer(FrameRenderer* renderer) { renderer_ = renderer; }
  /// Measures where each frame's time goes (off by default: it reads the clock a few times).
  void SetProfiling(bool on) { profiling_ = on; }
  const FrameProfile& lastFrameProfile() const { return profile_; }
  /// Something draws this world (presentation-only work can be skipped otherwise).
  bool isRendered() const { return renderer_ != nullptr; }
  /// While paused a frame polls input, draws and runs step 7, but no physics, ticks, calls or
  /// routines run and game time stands still, so every timer resumes where it stopped. UI
  /// buttons still click (they are handled with the input).
  void SetPaused(bool paused) { paused_ = paused; }
  bool paused() const { return paused_; }

  Random& random() { return random_; }
  Log& log() { return log_; }
  PhysicsWorld& physics() { return *physics_; }
  Ui& ui() { return *ui_; }
  TouchInput& input() { return *input_; }

  // Threads
  /// Queues work from any thread to run on the main thread at step 7 of a frame.
  void PostToMainThread(std::function<void()> work);
  /// Runs `work` on a worker thread now; the first frame whose time reaches now + `dueAfter`
  /// waits for it to finish (so headless runs stay deterministic).
  void RunOnWorker(float dueAfter, std::function<void()> work);
  /// Workers started from now on run after `dueAfter` seconds of wall time, beside the frames,
  /// and no frame waits for them (a window). Off by default: headless runs stay deterministic.
  void SetRealTimeWorkers(bool on) { realTimeWorkers_ = on; }

  // Services: one instance per interface type, owned by the world.
  template <class I>
  void SetService(std::unique_ptr<I> service) {
    services_[std::type_index(typeid(I))] = std::shared_ptr<void>(std::move(service));
  }
  template <class I>
  I* Service() const {
    auto it = services_.find(std::type_index(typeid(I)));
    return it == services_.end() ? nullptr : static_cast<I*>(it->second.get());
  }

  // Engine-internal plumbing used by components and Ref.
  Object* Resolve(uint32_t slot, uint32_t generation) const {
    return slot < slots_.size() && slots_[slot].generation == generation ? slots_[slot].object
                                                                         : nullptr;
  }
  void Register(Object& o);
  void Unregister(Object& o);
  void AddBehaviour(Behaviour& b);
  void NotifyDeactivated(Behaviour& b);
  void ScheduleCall(Behaviour& b, int op, std::string_view name, double delay, double every);
  void CancelCalls(Behaviour& b, std::string_view name, bool all);
  bool HasCall(const Behaviour& b, std::string_view name) const;
  void AddRoutine(Behaviour& b, Routine::Handle h);
  void StopRoutines(Behaviour& b);
  template <class F>
  void ForEachActiveBehaviour(F&& f) {
    for (size_t i = 0; i < behaviours_.size(); ++i) {
      Behaviour* b = behaviours_[i];
      if (b && b->started_ && b->isActiveAndEnabled()) f(*b);
    }
  }

 private:
  struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
  };
  struct Call {
    Ref<Behaviour> target;
    int op;
    std::string name;
    double due;
    double every;  // <= 0: once
    bool cancelled = false;
  };
  struct RoutineEntry {
    Ref<Behaviour> owner;
    Routine::Handle handle;
    uint64_t suspendedFrame;
  };
  struct WorkerTask;

  void StartPending();
  void PhysicsPhase(float dt);
  void RunCalls();
  void ResumeRoutines(Routine::Wait which);
  void Resume(RoutineEntry& e);
  void JoinDueWorkers(bool all);
  void DrainMainThread();
  void DestroyPending();
  void DestroyNow(GameObject& o);
  void ClearSceneObjects();

  World* previous_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> freeSlots_;
  std::vector<std::unique_ptr<GameObject>> objects_;  // creation order; null once destroyed
  std::vector<Behaviour*> behaviours_;                // scene order; null once destroyed
  std::vector<Ref<Behaviour>> pendingStart_;
  std::vector<Ref<GameObject>> pendingDestroy_;
  std::vector<Call> calls_;
  std::vector<RoutineEntry> routines_;
  std::unordered_map<std::string, std::function<void(World&)>> scenes_;
  std::string activeScene_;
  std::string pendingScene_;
  Time time_;
  double physicsAccumulator_ = 0;
  Random random_;
  Log log_;
  std::unique_ptr<PhysicsWorld> physics_;
  std::unique_ptr<Ui> ui_;
  std::unique_ptr<TouchInput> input_;
  InputSource* inputSource_ = nullptr;
  FrameRenderer* renderer_ = nullptr;
  std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
  std::mutex mainThreadMutex_;
  std::vector<std::function<void()>> mainThreadQueue_;
  std::vector<std::unique_ptr<WorkerTask>> workers_;
  bool compactBehaviours_ = false;
  bool realTimeWorkers_ = false;
  bool profiling_ = false;
  bool paused_ = false;
  FrameProfile profile_;
};

template <class T>
T* Ref<T>::get() const {
  return world_ ? static_cast<T*>(world_->Resolve(slot_, generation_)) : nullptr;
}

inline Transform& Component::transform() const {
  return owner_->transform();
}

}  // namespace stilts
