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
#include <concepts>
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
#include "platform/coroutine_compat.h"

#include "platform/log.h"
#include "platform/math.h"
#include "platform/random.h"
#include "platform/routine.h"
#include "platform/scene_object.h"

namespace stilts {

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
  bool isActiveAndEnabled() const { return enabled_ && gameObject().activeInHierarchy(); }
  /// Also gets onTick while the world is paused (with a deltaTime of 0): what must go on over a
  /// paused race, such as the clock of a video playing over it. Off for the game's behaviours.
  bool tickWhilePaused = false;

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
  /// Stops (or resumes) onTick for a behaviour with nothing to do, such as an animation that is
  /// not playing, so that frames pass over it. On until turned off; may be called from the
  /// constructor.
  void SetTicking(bool on);
  /// Skips onTick in frames that nothing draws (headless runs), for a behaviour that only places
  /// or colours what is drawn. Off until turned on; may be called from the constructor.
  void SetTickingOnlyWhenDrawn(bool only);
  /// Makes an operation callable by name (delayed calls, scene bindings).
  template <class Self>
  void Expose(std::string name, void (Self::*op)()) {
    exposed_.push_back({std::move(name), [op](Behaviour& b) { (static_cast<Self&>(b).*op)(); }});
  }

 private:
  friend class World;
  friend class GameObject;
  void OnAttach() override;
  void OnActiveChanged(bool active) override;
  void OnDestroying() override;
  int ExposedIndex(std::string_view name) const;
  // Which of onTick and onPhysicsTick this class overrides (both when it cannot be told): the
  // frame loops pass over the others.
  enum Hooks : uint8_t { kTicks = 1, kPhysicsTicks = 2 };
  template <class T>
  static constexpr uint8_t HooksOf();

  struct Exposed {
    std::string name;
    std::function<void(Behaviour&)> call;
  };
  std::vector<Exposed> exposed_;
  bool enabled_ = true;
  bool started_ = false;
  bool startQueued_ = false;  // waiting in the world's start list
  bool registered_ = false;   // in the world's behaviour list (from OnAttach to destruction)
  bool tickIdle_ = false;     // SetTicking(false)
  bool drawnOnly_ = false;    // SetTickingOnlyWhenDrawn(true)
  uint8_t hooks_ = kTicks | kPhysicsTicks;
  size_t index_ = 0;  // in World::behaviours_
};

template <class T>
constexpr uint8_t Behaviour::HooksOf() {
  // A hook named from T that is still Behaviour's own is not overridden. One that cannot be
  // named here (private, overloaded) counts as overridden.
  uint8_t hooks = 0;
  if constexpr (requires { &T::onTick; }) {
    if constexpr (!std::is_same_v<decltype(&T::onTick), void (Behaviour::*)()>) hooks |= kTicks;
  } else {
    hooks |= kTicks;
  }
  if constexpr (requires { &T::onPhysicsTick; }) {
    if constexpr (!std::is_same_v<decltype(&T::onPhysicsTick), void (Behaviour::*)()>)
      hooks |= kPhysicsTicks;
  } else {
    hooks |= kPhysicsTicks;
  }
  return hooks;
}

template <class T>
std::unique_ptr<Component> GameObject::Typed(std::unique_ptr<T> c) {
  c->Component::typeId_ = detail::ComponentTypeId<T>();
  if constexpr (std::derived_from<T, Behaviour>) c->Behaviour::hooks_ = Behaviour::HooksOf<T>();
  return c;
}

// ---------------------------------------------------------------------------------------------
// Time

struct Time {
  /// Seconds of game time since the world started, at the start of the current frame. It stands
  /// still while the world is paused.
  double time = 0;
  /// Seconds since the world started, pauses included (what full-screen ads run on).
  double unscaledTime = 0;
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
  /// Seeds World::random().
  uint64_t seed = 1;
  /// Log lines also go to stderr.
  bool echoLog = false;
};

/// Type-erased owner of one service (World::SetService).
struct ServiceHolder {
  virtual ~ServiceHolder() = default;
};
template <class I>
struct ServiceOf final : ServiceHolder {
  std::unique_ptr<I> service;
};

/// Everything one running game owns: scene graph, physics, clock, random generator, UI model,
/// input and services. Scene objects belong to the world that creates them and components to
/// their object's world; behaviours reach theirs through world().
class World {
 public:
  /// A frame takes at most this many physics steps; a longer stall slows the game down.
  static constexpr int kMaxPhysicsStepsPerFrame = 5;

  explicit World(WorldConfig config = {});
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // Objects
  /// A new active object of this world, under `parent` (local placement kept) or a root.
  GameObject& CreateObject(std::string name, Transform* parent = nullptr);
  /// Marks an object (and its subtree) for removal at the end of the frame.
  void Destroy(GameObject& object);
  /// First active object with exactly this tag (pending-destroy objects are skipped).
  GameObject* FindWithTag(std::string_view tag) const;
  /// Every such object, in scene order.
  std::vector<GameObject*> FindAllWithTag(std::string_view tag) const;
  /// First object with this name, active or not.
  GameObject* FindByName(std::string_view name) const;
  /// First component of type T on an active object (scene order).
  template <class T>
  T* FindComponent() const {
    for (const auto& o : objects())
      if (o && o->activeInHierarchy() && !o->pendingDestroy())
        if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  /// Root objects in creation order.
  std::vector<GameObject*> Roots() const;
  /// Every object in creation order; destroyed ones read as null.
  const std::vector<std::unique_ptr<GameObject>>& objects() const;
  /// Live objects, pending-destroy ones included.
  size_t objectCount() const;

  // Scenes and templates
  /// Makes `build` loadable under `name` (replacing any scene of that name).
  void RegisterScene(std::string name, std::function<void(World&)> build);
  /// Replaces the current scene at the end of this frame; survivors stay.
  void LoadScene(std::string_view name);
  /// Builds a scene now (start-up, tests); same as LoadScene without waiting for the frame end.
  void LoadSceneNow(std::string_view name);
  /// Name of the scene loaded last.
  const std::string& activeScene() const;
  /// A fresh copy of the template in this world, under `parent` when given.
  GameObject& Instantiate(const Template& t, Transform* parent = nullptr);

  // Frame
  /// Runs one frame of `dt` seconds in the order documented at the top of this file.
  void Frame(float dt);
  /// Runs frames of 1/60 s until `seconds` of unscaled virtual time have passed.
  void Advance(double seconds);
  /// While paused a frame still polls input, draws and runs posted work, and ticks only the
  /// behaviours marked tickWhilePaused (with a deltaTime of 0); game time stands still: no
  /// physics steps, no other ticks, and no delayed call or routine waiting for seconds comes
  /// due. A full-screen video and the pause menu stop the race this way.
  void SetPaused(bool paused);
  bool paused() const;
  /// Game time runs at this share of the frames' time (1: normal; below 1: slow motion for a
  /// teaching moment). Physics, delayed calls and routines follow game time; unscaled time and
  /// per-frame ticks do not.
  void SetTimeScale(float scale);
  float timeScale() const;
  /// The world's clock (see Time).
  Time& time();
  const Time& time() const;
  /// Feeds touches at step 1 of every frame; null for none. Not owned.
  void SetInputSource(InputSource* source);
  /// Draws at step 6 of every frame; null for none (headless). Not owned.
  void SetFrameRenderer(FrameRenderer* renderer);
  /// Measures where each frame's time goes (off by default: it reads the clock a few times).
  void SetProfiling(bool on);
  /// The last frame's timings (zeros unless profiling is on).
  const FrameProfile& lastFrameProfile() const;
  /// Something draws this world (presentation-only work can be skipped otherwise).
  bool isRendered() const;

  /// The world's seeded generator.
  Random& random();
  /// The world's debug log.
  Log& log();
  /// The UI model: every UiRect of this world's scenes.
  Ui& ui();
  /// This frame's touches.
  TouchInput& input();

  // Threads
  /// Queues work from any thread to run on the main thread at step 7 of a frame.
  void PostToMainThread(std::function<void()> work);
  /// Runs `work` on a worker thread now; the first frame whose time reaches now + `dueAfter`
  /// waits for it to finish (so headless runs stay deterministic).
  void RunOnWorker(float dueAfter, std::function<void()> work);
  /// Workers started from now on run after `dueAfter` seconds of wall time, beside the frames,
  /// and no frame waits for them (a window). Off by default: headless runs stay deterministic.
  void SetRealTimeWorkers(bool on);

  // Services: one instance per interface type, owned by the world.
  /// Installs (or replaces) the world's service of interface I.
  template <class I>
  void SetService(std::unique_ptr<I> service) {
    auto holder = std::make_unique<ServiceOf<I>>();
    holder->service = std::move(service);
    PutService(std::type_index(typeid(I)), detail::ServiceTypeId<I>(), std::move(holder));
  }
  /// The world's service of interface I, or nullptr.
  template <class I>
  I* Service() const {
    const uint32_t id = detail::ServiceTypeId<I>();
    ServiceHolder* h = id < serviceById_.size() ? serviceById_[id] : nullptr;
    return h ? static_cast<ServiceOf<I>*>(h)->service.get() : nullptr;
  }
  /// The world's one T (per-world state of a game system), default-constructed on first use.
  /// Call it first on the main thread.
  template <class T>
  T& Slot() {
    if (T* s = Service<T>()) return *s;
    SetService(std::make_unique<T>());
    return *Service<T>();
  }

 private:
  friend struct WorldAccess;  // engine side: engine/world_state.h
  friend Object* ResolveHandle(const World* world, uint32_t slot, uint32_t generation);
  struct State;
  void PutService(std::type_index type, uint32_t id, std::unique_ptr<ServiceHolder> holder);
  // Read inline on every handle and service look-up; State keeps the rest. Declared first, so
  // they outlast everything State owns.
  struct HandleSlot {
    Object* object = nullptr;
    uint32_t generation = 1;
  };
  std::vector<HandleSlot> handles_;
  std::vector<ServiceHolder*> serviceById_;  // by detail::ServiceTypeId; State owns them
  std::unique_ptr<State> state_;
};

/// The live object in `world`'s handle table at this slot and generation, or nullptr.
inline Object* ResolveHandle(const World* world, uint32_t slot, uint32_t generation) {
  const auto& h = world->handles_;
  return slot < h.size() && h[slot].generation == generation ? h[slot].object : nullptr;
}

template <class T>
T* Ref<T>::get() const {
  return world_ ? static_cast<T*>(ResolveHandle(world_, slot_, generation_)) : nullptr;
}

inline Transform& Component::transform() const {
  return owner_->transform();
}

}  // namespace stilts
