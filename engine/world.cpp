// The world: handle table, object lifetime, scenes, the frame loop, named calls and routines.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "engine/physics_world.h"
#include "platform/input.h"
#include "platform/ui.h"

namespace stilts {

namespace {
// The current world of each thread. Each thread runs one world at a time; this is the only
// thread-scoped state the engine keeps.
thread_local World* tCurrent = nullptr;
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

// A worker starts at once but is held at a gate until the frame that reaches its due time, which
// opens the gate and waits for it: the work runs on its own thread, at a deterministic moment.
// With real-time workers (a window) the work runs after its delay in wall time, beside the
// frames, and a frame joins only workers that have finished.
struct World::WorkerTask {
  double due;
  std::promise<void> gate;
  std::thread thread;
  bool realTime = false;
  std::atomic<bool> finished{false};
  std::atomic<bool> cancelled{false};  // the world is going: skip work not yet started
};

World::World(WorldConfig config) : previous_(tCurrent), random_(config.seed) {
  tCurrent = this;
  log_.SetEcho(config.echoLog);
  physics_ = std::make_unique<PhysicsWorld>(*this);
  ui_ = std::make_unique<Ui>();
  input_ = std::make_unique<TouchInput>(*this);
}

World::~World() {
  World* saved = tCurrent;
  tCurrent = this;
  JoinDueWorkers(true);
  for (auto& r : routines_)
    if (r.handle) r.handle.destroy();
  routines_.clear();
  calls_.clear();
  // Children before parents, newest first, so no component outlives what it points into.
  for (size_t i = objects_.size(); i-- > 0;) objects_[i].reset();
  objects_.clear();
  services_.clear();
  ui_.reset();
  input_.reset();
  physics_.reset();
  tCurrent = saved == this ? previous_ : saved;
}

World& World::Current() {
  if (!tCurrent) throw std::logic_error("no World on this thread: construct one first");
  return *tCurrent;
}

World* World::CurrentOrNull() {
  return tCurrent;
}

// ---------------------------------------------------------------------------------------------
// Handles

void World::Register(Object& o) {
  uint32_t slot;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    slot = static_cast<uint32_t>(slots_.size());
    slots_.push_back({});
  }
  slots_[slot].object = &o;
  o.slot_ = slot;
  o.generation_ = slots_[slot].generation;
}

void World::Unregister(Object& o) {
  Slot& s = slots_[o.slot_];
  if (s.object != &o) return;
  s.object = nullptr;
  ++s.generation;
  freeSlots_.push_back(o.slot_);
}

// ---------------------------------------------------------------------------------------------
// Objects

GameObject& World::CreateObject(std::string name, Transform* parent) {
  World* saved = tCurrent;
  tCurrent = this;
  std::unique_ptr<GameObject> o(new GameObject(std::move(name)));
  tCurrent = saved;
  GameObject& ref = *o;
  ref.index_ = objects_.size();
  objects_.push_back(std::move(o));
  if (parent) ref.transform().SetParent(parent, false);
  return ref;
}

void World::Destroy(GameObject& object) {
  if (object.pendingDestroy_) return;
  auto mark = [](auto& self, GameObject& o) -> void {
    o.pendingDestroy_ = true;
    for (Transform* c : o.transform().children()) self(self, c->gameObject());
  };
  mark(mark, object);
  pendingDestroy_.push_back(object);
}

GameObject* World::FindWithTag(std::string_view tag) const {
  for (const auto& o : objects_)
    if (o && o->activeInHierarchy_ && !o->pendingDestroy_ && o->tag_ == tag) return o.get();
  return nullptr;
}

std::vector<GameObject*> World::FindAllWithTag(std::string_view tag) const {
  std::vector<GameObject*> found;
  for (const auto& o : objects_)
    if (o && o->activeInHierarchy_ && !o->pendingDestroy_ && o->tag_ == tag)
      found.push_back(o.get());
  return found;
}

GameObject* World::FindByName(std::string_view name) const {
  for (const auto& o : objects_)
    if (o && !o->pendingDestroy_ && o->name_ == name) return o.get();
  return nullptr;
}

std::vector<GameObject*> World::Roots() const {
  std::vector<GameObject*> roots;
  for (const auto& o : objects_)
    if (o && !o->transform().parent()) roots.push_back(o.get());
  return roots;
}

size_t World::objectCount() const {
  return static_cast<size_t>(
      std::count_if(objects_.begin(), objects_.end(), [](const auto& o) { return o != nullptr; }));
}

void World::DestroyNow(GameObject& o) {
  // Children go first; copy the list because each child unlinks itself.
  std::vector<Transform*> kids = o.transform().children();
  for (Transform* c : kids) DestroyNow(c->gameObject());
  for (size_t i = 0; i < o.components_.size(); ++i) o.components_[i]->OnDestroying();
  for (auto& c : o.components_)
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
      behaviours_[b->index_] = nullptr;
      compactBehaviours_ = true;
    }
  if (Transform* p = o.transform().parent()) std::erase(p->children_, &o.transform());
  o.transform().parent_ = nullptr;
  objects_[o.index_].reset();
}

void World::DestroyPending() {
  if (pendingDestroy_.empty() && !compactBehaviours_) return;
  // Destroy hooks may destroy more; keep going until the list stays empty.
  while (!pendingDestroy_.empty()) {
    auto batch = std::move(pendingDestroy_);
    pendingDestroy_.clear();
    for (auto& ref : batch)
      if (GameObject* o = ref.get()) DestroyNow(*o);
  }
  if (compactBehaviours_) {
    size_t n = 0;
    for (Behaviour* b : behaviours_)
      if (b) {
        b->index_ = n;
        behaviours_[n++] = b;
      }
    behaviours_.resize(n);
    compactBehaviours_ = false;
  }
  // Compact the object list once it is mostly holes.
  size_t live = objectCount();
  if (objects_.size() > 64 && live * 2 < objects_.size()) {
    size_t n = 0;
    for (auto& o : objects_)
      if (o) {
        o->index_ = n;
        objects_[n++] = std::move(o);
      }
    objects_.resize(n);
  }
}

// ---------------------------------------------------------------------------------------------
// Scenes and templates

void World::RegisterScene(std::string name, std::function<void(World&)> build) {
  scenes_[std::move(name)] = std::move(build);
}

void World::LoadScene(std::string_view name) {
  if (!scenes_.count(std::string(name)))
    throw std::logic_error("no scene registered as \"" + std::string(name) + "\"");
  pendingScene_ = name;
}

void World::ClearSceneObjects() {
  for (GameObject* root : Roots())
    if (!root->surviveSceneLoad_) Destroy(*root);
  DestroyPending();
}

void World::LoadSceneNow(std::string_view name) {
  auto it = scenes_.find(std::string(name));
  if (it == scenes_.end())
    throw std::logic_error("no scene registered as \"" + std::string(name) + "\"");
  World* saved = tCurrent;
  tCurrent = this;
  ClearSceneObjects();
  activeScene_ = name;
  it->second(*this);
  log_.Info("scene \"" + activeScene_ + "\" loaded");
  tCurrent = saved;
}

GameObject& World::Instantiate(const Template& t, Transform* parent) {
  World* saved = tCurrent;
  tCurrent = this;
  GameObject& o = t.build(*this);
  if (parent) o.transform().SetParent(parent, false);
  tCurrent = saved;
  return o;
}

// ---------------------------------------------------------------------------------------------
// Behaviours, calls and routines

void World::AddBehaviour(Behaviour& b) {
  b.index_ = behaviours_.size();
  behaviours_.push_back(&b);
  pendingStart_.push_back(b);
}

void World::StartPending() {
  // Index loop: a first tick may create behaviours that start in the same pass.
  size_t keep = 0;
  for (size_t i = 0; i < pendingStart_.size(); ++i) {
    Behaviour* b = pendingStart_[i].get();
    if (!b || b->started_) continue;
    if (!b->isActiveAndEnabled()) {
      pendingStart_[keep++] = pendingStart_[i];  // starts once it is shown
      continue;
    }
    b->started_ = true;
    b->onFirstTick();
  }
  pendingStart_.resize(keep);
}

void World::ScheduleCall(Behaviour& b, int op, std::string_view name, double delay, double every) {
  calls_.push_back({b, op, std::string(name), time_.time + delay, every});
}

void World::CancelCalls(Behaviour& b, std::string_view name, bool all) {
  for (auto& c : calls_)
    if (c.target.get() == &b && (all || c.name == name)) c.cancelled = true;
}

bool World::HasCall(const Behaviour& b, std::string_view name) const {
  for (const auto& c : calls_)
    if (!c.cancelled && c.target.get() == &b && c.name == name) return true;
  return false;
}

void World::RunCalls() {
  for (size_t i = 0; i < calls_.size(); ++i) {
    if (calls_[i].cancelled || calls_[i].due > time_.time + kTimeEpsilon) continue;
    Behaviour* b = calls_[i].target.get();
    if (!b) {
      calls_[i].cancelled = true;
      continue;
    }
    int op = calls_[i].op;
    if (calls_[i].every > 0)
      calls_[i].due += calls_[i].every;
    else
      calls_[i].cancelled = true;
    b->exposed_[op].call(*b);  // may push to calls_: do not hold references across this
  }
  std::erase_if(calls_, [](const Call& c) { return c.cancelled; });
}

void World::AddRoutine(Behaviour& b, Routine::Handle h) {
  if (!h) return;
  if (!b.gameObject().activeInHierarchy()) {
    h.destroy();  // like its owner, a routine only runs while shown
    return;
  }
  h.resume();
  if (h.done() || !b.gameObject().activeInHierarchy()) {
    h.destroy();
    return;
  }
  routines_.push_back({b, h, time_.frameCount});
}

void World::StopRoutines(Behaviour& b) {
  for (auto& r : routines_)
    if (r.handle && r.owner.get() == &b) {
      r.handle.destroy();
      r.handle = {};
    }
}

void World::ResumeRoutines(Routine::Wait which) {
  size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    Routine::Handle h = routines_[i].handle;
    if (!h) continue;
    // A routine suspended in this frame waits for a later one, except for the end of this frame.
    if (which != Routine::Wait::EndOfFrame && routines_[i].suspendedFrame >= time_.frameCount)
      continue;
    auto& p = h.promise();
    if (p.wait != which) continue;
    if (which == Routine::Wait::Seconds && p.due > time_.time + kTimeEpsilon) continue;
    Behaviour* owner = routines_[i].owner.get();
    if (!owner || !owner->gameObject().activeInHierarchy()) {
      h.destroy();
      routines_[i].handle = {};
      continue;
    }
    h.resume();
    // The resumed step may have stopped this very routine or started others.
    if (!routines_[i].handle) continue;
    if (h.done()) {
      h.destroy();
      routines_[i].handle = {};
    } else {
      routines_[i].suspendedFrame = time_.frameCount;
    }
  }
  std::erase_if(routines_, [](const RoutineEntry& e) { return !e.handle; });
}

// ---------------------------------------------------------------------------------------------
// Threads

void World::PostToMainThread(std::function<void()> work) {
  std::lock_guard lock(mainThreadMutex_);
  mainThreadQueue_.push_back(std::move(work));
}

void World::RunOnWorker(float dueAfter, std::function<void()> work) {
  auto task = std::make_unique<WorkerTask>();
  task->due = time_.time + dueAfter;
  task->realTime = realTimeWorkers_;
  if (task->realTime) {
    task->thread = std::thread([t = task.get(), dueAfter, work = std::move(work)]() mutable {
      auto until = std::chrono::steady_clock::now() + std::chrono::duration<float>(dueAfter);
      while (std::chrono::steady_clock::now() < until && !t->cancelled.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      if (!t->cancelled.load()) work();
      t->finished.store(true, std::memory_order_release);
    });
  } else {
    task->thread = std::thread([gate = task->gate.get_future(), work = std::move(work)]() mutable {
      gate.wait();
      work();
    });
  }
  workers_.push_back(std::move(task));
}

void World::JoinDueWorkers(bool all) {
  for (auto& w : workers_) {
    if (!w->thread.joinable()) continue;
    if (w->realTime) {
      if (all) w->cancelled.store(true);
      if (all || w->finished.load(std::memory_order_acquire)) w->thread.join();
    } else if (all || w->due <= time_.time + kTimeEpsilon) {
      w->gate.set_value();
      w->thread.join();
    }
  }
  std::erase_if(workers_, [](const auto& w) { return !w->thread.joinable(); });
}

void World::DrainMainThread() {
  std::vector<std::function<void()>> work;
  {
    std::lock_guard lock(mainThreadMutex_);
    work.swap(mainThreadQueue_);
  }
  for (auto& w : work) w();
}

// ---------------------------------------------------------------------------------------------
// The frame

void World::PhysicsPhase(float dt) {
  physicsAccumulator_ += dt;
  int steps = 0;
  while (physicsAccumulator_ + kTimeEpsilon >= time_.fixedDeltaTime &&
         steps < kMaxPhysicsStepsPerFrame) {
    StartPending();
    time_.deltaTime = time_.fixedDeltaTime;
    ForEachActiveBehaviour([](Behaviour& b) { b.onPhysicsTick(); });
    physics_->Step(time_.fixedDeltaTime);
    ++time_.physicsStepCount;
    physicsAccumulator_ -= time_.fixedDeltaTime;
    ++steps;
  }
  // A long stall is not caught up: the game slows down instead of spiralling.
  if (steps == kMaxPhysicsStepsPerFrame)
    physicsAccumulator_ = std::min<double>(physicsAccumulator_, time_.fixedDeltaTime);
  time_.deltaTime = dt;
}

void World::Frame(float dt) {
  World* saved = tCurrent;
  tCurrent = this;
  ++time_.frameCount;
  time_.deltaTime = dt;
  if (paused_) {
    // Game time stands still; the frame only listens, draws and keeps the services going.
    input_->BeginFrame();
    if (inputSource_) inputSource_->Poll(*this);
    if (renderer_) renderer_->Render(*this);
    JoinDueWorkers(false);
    DrainMainThread();
    DestroyPending();
    tCurrent = saved;
    return;
  }
  time_.time += dt;

  using Clock = std::chrono::steady_clock;
  Clock::time_point marks[4];
  auto mark = [&](int i) {
    if (profiling_) marks[i] = Clock::now();
  };
  mark(0);
  input_->BeginFrame();
  if (inputSource_) inputSource_->Poll(*this);  // 1
  PhysicsPhase(dt);                             // 2
  mark(1);
  StartPending();                                            // 3
  ForEachActiveBehaviour([](Behaviour& b) { b.onTick(); });  // 4
  RunCalls();                                                // 5
  ResumeRoutines(Routine::Wait::Seconds);
  ResumeRoutines(Routine::Wait::Frame);
  mark(2);
  if (renderer_) renderer_->Render(*this);  // 6
  mark(3);
  ResumeRoutines(Routine::Wait::EndOfFrame);
  JoinDueWorkers(false);  // 7
  DrainMainThread();
  if (!pendingScene_.empty()) {
    std::string scene = std::move(pendingScene_);
    pendingScene_.clear();
    LoadSceneNow(scene);
  }
  DestroyPending();
  if (profiling_) {
    auto ms = [](Clock::time_point a, Clock::time_point b) {
      return std::chrono::duration<double, std::milli>(b - a).count();
    };
    // Input polling is counted with the logic: it is the game's own work, not the physics'.
    profile_.physicsMs = ms(marks[0], marks[1]);
    profile_.renderMs = ms(marks[2], marks[3]);
    profile_.logicMs = ms(marks[1], marks[2]) + ms(marks[3], Clock::now());
  }
  tCurrent = saved;
}

void World::Advance(double seconds) {
  double end = time_.time + seconds - kTimeEpsilon;
  if (paused_) {  // game time stands still: count the frames instead
    for (double t = 0; t < seconds - kTimeEpsilon; t += 1.0 / 60.0) Frame(1.0f / 60.0f);
    return;
  }
  while (time_.time < end) Frame(1.0f / 60.0f);
}

}  // namespace stilts
