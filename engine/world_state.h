// What a World owns and the plumbing components, handles and the physics use on it. Engine
// side only: game code goes through platform/engine.h.
#pragma once

#include <bit>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>

#include "engine/physics/physics_world.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/ui.h"

namespace stilts {

struct World::State {
  explicit State(World& w, const WorldConfig& config);

  // Handles
  void Register(Object& o);
  void Unregister(Object& o);

  // Behaviours, named calls, routines
  void AddBehaviour(Behaviour& b);
  void ScheduleCall(Behaviour& b, int op, std::string_view name, double delay, double every);
  void CancelCalls(Behaviour& b, std::string_view name, bool all);
  bool HasCall(const Behaviour& b, std::string_view name) const;
  /// Runs the routine's first step now, on this world's clock, and keeps it if it waits.
  void AddRoutine(Behaviour& b, Routine::Handle h);
  void StopRoutines(Behaviour& b);
  // Runs `f` on every started, active and enabled behaviour whose class overrides `kHook` (and,
  // for onTick, that does not skip it now), in scene order, testing each as it comes (a hook
  // may show, hide or add behaviours).
  template <uint8_t kHook, class F>
  void ForEachActiveBehaviour(F&& f) {
    constexpr uint8_t kUnless = kHook == Behaviour::kTicks ? kSkipTick : 0;
    constexpr uint8_t kWant = kHook | kRunning;
    size_t i = 0;
    while (i < behaviours.size()) {
      if (i + 8 > runnable.size()) {
        if ((runnable[i] & (kWant | kUnless)) == kWant) f(*behaviours[i]);
        ++i;
        continue;
      }
      // Eight flags at a time. Those read stay true until a flag changes; then the scan reads
      // again from the next behaviour.
      const size_t base = i;
      uint64_t may = MayRun<kHook, kUnless>(runnable.data() + base);
      i = base + 8;
      while (may) {
        const size_t at = base + static_cast<size_t>(std::countr_zero(may)) / 8;
        const uint32_t seen = flagsVersion;
        f(*behaviours[at]);
        may &= may - 1;
        if (flagsVersion != seen) {
          i = at + 1;
          break;
        }
      }
    }
  }
  // Of eight flags from `at`, the kRunning bits of those with the hook bit and without the
  // `unless` bit (or with no such bit), as one word.
  template <uint8_t kHook, uint8_t kUnless>
  static uint64_t MayRun(const uint8_t* at) {
    uint64_t w = 0;  // flag k in byte k
    if constexpr (std::endian::native == std::endian::little)
      std::memcpy(&w, at, sizeof w);
    else
      for (int k = 0; k < 8; ++k) w |= uint64_t{at[k]} << (8 * k);
    uint64_t may = w & (w << (7 - std::countr_zero(kHook))) & 0x8080808080808080ull;
    if constexpr (kUnless != 0) may &= ~(w << (7 - std::countr_zero(kUnless)));
    return may;
  }
  // Behaviour flags beside Behaviour::Hooks in `runnable`.
  static constexpr uint8_t kRunning = 0x80;  // started, enabled and active in the hierarchy
  // onTick is skipped: SetTicking(false), or SetTickingOnlyWhenDrawn(true) while nothing draws.
  static constexpr uint8_t kSkipTick = 0x40;
  // To call whenever started_, enabled_ or the object's activeInHierarchy may have changed.
  void RefreshRunning(const Behaviour& b) {
    if (b.registered_)
      SetFlags(b.index_, kRunning, b.started_ && b.isActiveAndEnabled() ? kRunning : 0);
  }
  // To call whenever tickIdle_, drawnOnly_ or the renderer may have changed.
  void RefreshSkipTick(const Behaviour& b) {
    if (b.registered_) SetFlags(b.index_, kSkipTick, SkipTick(b));
  }
  uint8_t SkipTick(const Behaviour& b) const {
    return b.tickIdle_ || (b.drawnOnly_ && !renderer) ? kSkipTick : 0;
  }
  void SetFlags(size_t index, uint8_t mask, uint8_t value) {
    uint8_t& r = runnable[index];
    const auto now = static_cast<uint8_t>((r & ~mask) | value);
    if (now == r) return;
    r = now;
    ++flagsVersion;
  }

  // Frame phases (see the top of platform/engine.h)
  void StartPending();
  // A behaviour shown again before its first tick goes back on the start list.
  void QueueStart(Behaviour& b) {
    if (b.started_ || b.startQueued_) return;
    b.startQueued_ = true;
    pendingStart.push_back(b);
    startOrderBroken = true;
  }
  void PhysicsPhase(float dt);
  void RunCalls();
  void ResumeRoutines(Routine::Wait which);
  void JoinDueWorkers(bool all);
  void DrainMainThread();
  void DestroyPending();
  void DestroyNow(GameObject& o);
  void ClearSceneObjects();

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
  // What runs a worker task depends on the build: engine/workers.cpp (a thread) or
  // engine/workers_web.cpp (the main thread at the due time).
  struct WorkerTask {
    double due = 0;
    std::function<void()> work;    // run on the main thread by a single-threaded build
    std::shared_ptr<void> runner;  // the thread of a threaded build
  };

  World& owner;
  std::vector<uint32_t> freeSlots;                   // of the owner's handle table
  std::vector<std::unique_ptr<GameObject>> objects;  // creation order; null once destroyed
  std::vector<Behaviour*> behaviours;                // scene order; null once destroyed
  std::vector<uint8_t> runnable;                     // beside behaviours: hooks and kRunning
  uint32_t flagsVersion = 0;  // changes with any flag in runnable, and when the lists change
  std::vector<Ref<Behaviour>> pendingStart;  // active, not started yet, in creation order
  bool startOrderBroken = false;             // QueueStart appended out of creation order
  std::vector<Ref<GameObject>> pendingDestroy;
  std::vector<Call> calls;
  std::vector<RoutineEntry> routines;
  std::unordered_map<std::string, std::function<void(World&)>> scenes;
  std::string activeScene;
  std::string pendingScene;
  Time time;
  double physicsAccumulator = 0;
  Random random;
  Log log;
  std::unique_ptr<PhysicsWorld> physics;
  std::unique_ptr<Ui> ui;
  std::unique_ptr<TouchInput> input;
  InputSource* inputSource = nullptr;
  FrameRenderer* renderer = nullptr;
  std::unordered_map<std::type_index, std::unique_ptr<ServiceHolder>> services;
  std::mutex mainThreadMutex;
  std::vector<std::function<void()>> mainThreadQueue;
  std::vector<std::unique_ptr<WorkerTask>> workers;
  bool compactBehaviours = false;
  bool profiling = false;
  bool paused = false;
  float timeScale = 1;
  bool realTimeWorkers = false;
  FrameProfile profile;
};

/// The engine's way into a World's state.
struct WorldAccess {
  static World::State& Of(World& w) { return *w.state_; }
  static const World::State& Of(const World& w) { return *w.state_; }
};

/// The world's physics (engine side: colliders, bodies and ray casts reach Bullet through it).
inline PhysicsWorld& PhysicsOf(World& w) {
  return *WorldAccess::Of(w).physics;
}

}  // namespace stilts
