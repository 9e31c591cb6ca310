// The world: handle table, object lifetime, scenes, the frame loop, named calls and routines.
#include <algorithm>
#include <chrono>

#include "engine/world_state.h"

namespace stilts {

namespace {
// Runs the simulation of one world: it owns the objects, gives them handles, and drives every
// phase from Frame. A frame advances the clocks, polls input, steps physics, starts and ticks
// behaviours, then runs timed calls and routines, renders, and only at the end joins workers,
// drains posted work, loads a requested scene and destroys what was marked. Removal is therefore
// mostly two-step: entries are blanked or flagged while lists may be walked, and closed up later.
// Objects and behaviours store their own list index, so compaction has to rewrite it.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

World::State::State(World& w, const WorldConfig& config) : owner(w), random(config.seed) {}

// The subsystems are made in the body, not by State's constructor, because the world's accessors
// go through state_, which is not set until State is complete.
World::World(WorldConfig config) : state_(std::make_unique<State>(*this, config)) {
  state_->log.SetEcho(config.echoLog);
  state_->physics = std::make_unique<PhysicsWorld>(*this);
  state_->ui = std::make_unique<Ui>(*this);
  state_->input = std::make_unique<TouchInput>(*this);
}

// Objects are reset directly here, not through DestroyNow, so this path does not itself call
// OnDestroying. Routines go before the objects because a suspended coroutine's locals may refer to
// them.
World::~World() {
  // This has to come first: threaded work may still be using the world, and destroying a
  // std::thread that has not been joined ends the process.
  state_->JoinDueWorkers(true);
  for (auto& r : state_->routines)
    if (r.handle) r.handle.destroy();
  state_->routines.clear();
  state_->calls.clear();
  // Children before parents, newest first, so no component outlives what it points into.
  for (size_t i = state_->objects.size(); i-- > 0;) state_->objects[i].reset();
  state_->objects.clear();
  // These are raw pointers into the holders that services owns, so they are dropped before the
  // holders.
  serviceById_.clear();
  state_->services.clear();
  // The UI goes after the objects, since a tracked UiRect calls Untrack on it from its destructor.
  state_->ui.reset();
  state_->input.reset();
  state_->physics.reset();
}

// ---------------------------------------------------------------------------------------------
// Handles

void World::State::Register(Object& o) {
  uint32_t slot;
  if (!freeSlots.empty()) {
    slot = freeSlots.back();
    freeSlots.pop_back();
  } else {
    slot = static_cast<uint32_t>(owner.handles_.size());
    owner.handles_.push_back({});
  }
  // The object copies the slot's current generation. If slot 5 was freed at generation 2,
  // Unregister left it at 3, so the next object there gets 5 and 3, and a handle still carrying 2
  // can be told apart.
  owner.handles_[slot].object = &o;
  o.slot_ = slot;
  o.generation_ = owner.handles_[slot].generation;
}

void World::State::Unregister(Object& o) {
  HandleSlot& s = owner.handles_[o.slot_];
  // A slot that no longer points at this object is left alone, so a repeated call neither bumps
  // the generation again nor puts the slot on the free list twice.
  if (s.object != &o) return;
  s.object = nullptr;
  ++s.generation;
  freeSlots.push_back(o.slot_);
}

// ---------------------------------------------------------------------------------------------
// Objects

GameObject& World::CreateObject(std::string name, Transform* parent) {
  std::unique_ptr<GameObject> o(new GameObject(*this, std::move(name)));
  GameObject& ref = *o;
  // The index is the object's place in the list, and DestroyNow uses it to find the owning
  // pointer. Appending keeps the list in creation order.
  ref.index_ = state_->objects.size();
  state_->objects.push_back(std::move(o));
  if (parent) ref.transform().SetParent(parent, false);
  return ref;
}

// Marks the whole subtree at once but queues only its top, because DestroyNow takes the children
// along. The object stays alive until DestroyPending; a second call on it, or on a child already
// marked, does nothing.
void World::Destroy(GameObject& object) {
  if (object.pendingDestroy_) return;
  auto mark = [](auto& self, GameObject& o) -> void {
    o.pendingDestroy_ = true;
    for (Transform* c : o.transform().children()) self(self, c->gameObject());
  };
  mark(mark, object);
  state_->pendingDestroy.push_back(object);
}

GameObject* World::FindWithTag(std::string_view name) const {
  Tag tag;
  if (!Tag::Find(name, tag)) return nullptr;
  // The list is in creation order, so the oldest match wins. Null entries are holes left by
  // destroyed objects.
  for (const auto& o : state_->objects)
    if (o && o->activeInHierarchy_ && !o->pendingDestroy_ && o->tag_ == tag) return o.get();
  return nullptr;
}

std::vector<GameObject*> World::FindAllWithTag(std::string_view name) const {
  std::vector<GameObject*> found;
  Tag tag;
  if (!Tag::Find(name, tag)) return found;
  for (const auto& o : state_->objects)
    if (o && o->activeInHierarchy_ && !o->pendingDestroy_ && o->tag_ == tag)
      found.push_back(o.get());
  return found;
}

// Unlike the tag searches, this one also finds objects that are hidden.
GameObject* World::FindByName(std::string_view name) const {
  for (const auto& o : state_->objects)
    if (o && !o->pendingDestroy_ && o->name_ == name) return o.get();
  return nullptr;
}

// Hidden objects and those awaiting destruction are included. The result is a copy, so callers may
// change the hierarchy while walking it.
std::vector<GameObject*> World::Roots() const {
  std::vector<GameObject*> roots;
  for (const auto& o : state_->objects)
    if (o && !o->transform().parent()) roots.push_back(o.get());
  return roots;
}

size_t World::objectCount() const {
  return static_cast<size_t>(std::count_if(state_->objects.begin(), state_->objects.end(),
                                           [](const auto& o) { return o != nullptr; }));
}

// Destroys the subtree bottom up. All of an object's OnDestroying hooks run before any of its
// behaviours is unregistered or the object leaves its parent, so a hook still sees its own object
// whole, though its children are already gone.
void World::State::DestroyNow(GameObject& o) {
  // Children go first; copy the list because each child unlinks itself.
  std::vector<Transform*> kids = o.transform().children();
  for (Transform* c : kids) DestroyNow(c->gameObject());
  // Walking by index and reading the size each time keeps the loop valid if a hook adds a
  // component.
  for (size_t i = 0; i < o.components_.size(); ++i) o.components_[i]->OnDestroying();
  for (auto& c : o.components_)
    if (auto* b = ComponentCast<Behaviour>(c.get())) {
      if (!b->registered_) continue;
      // Blanked, not erased: the other behaviours' index_ values must hold until DestroyPending
      // compacts both lists, and a loop may be walking them.
      behaviours[b->index_] = nullptr;
      runnable[b->index_] = 0;
      ++flagsVersion;
      b->registered_ = false;
      compactBehaviours = true;
    }
  if (Transform* p = o.transform().parent()) std::erase(p->children_, &o.transform());
  o.transform().parent_ = nullptr;
  // This frees the object, so nothing may touch it afterwards. The hole keeps the other objects'
  // indexes valid.
  objects[o.index_].reset();
}

void World::State::DestroyPending() {
  if (pendingDestroy.empty() && !compactBehaviours) return;
  // Destroy hooks may destroy more; keep going until the list stays empty.
  while (!pendingDestroy.empty()) {
    auto batch = std::move(pendingDestroy);
    // A moved-from vector has unspecified contents, so it is cleared before hooks add to it again.
    pendingDestroy.clear();
    // A queued object may already be gone with an ancestor, or through an earlier entry; its
    // reference then gives null and is skipped.
    for (auto& ref : batch)
      if (GameObject* o = ref.get()) DestroyNow(*o);
  }
  if (compactBehaviours) {
    size_t n = 0;
    for (size_t i = 0; i < behaviours.size(); ++i)
      if (Behaviour* b = behaviours[i]) {
        // runnable runs parallel to behaviours, so both entries move together and the behaviour
        // learns its new place. Order is kept, which StartPending relies on when it sorts by
        // index_.
        b->index_ = n;
        runnable[n] = runnable[i];
        behaviours[n++] = b;
      }
    behaviours.resize(n);
    runnable.resize(n);
    ++flagsVersion;
    compactBehaviours = false;
  }
  // Compact the object list once it is mostly holes.
  size_t live = owner.objectCount();
  // With 100 entries, 49 live objects trigger compaction (98 < 100) and 50 do not. Lists of up to
  // 64 entries are left as they are.
  if (objects.size() > 64 && live * 2 < objects.size()) {
    size_t n = 0;
    for (auto& o : objects)
      if (o) {
        o->index_ = n;
        objects[n++] = std::move(o);
      }
    objects.resize(n);
  }
}

// ---------------------------------------------------------------------------------------------
// Scenes and templates

void World::RegisterScene(std::string name, std::function<void(World&)> build) {
  state_->scenes[std::move(name)] = std::move(build);
}

// Only records the request; Frame does the load at its end, when no behaviour loop is running. An
// unknown name throws here, at the caller, and a later request in the same frame replaces an
// earlier one.
void World::LoadScene(std::string_view name) {
  if (!state_->scenes.count(std::string(name)))
    throw std::logic_error("no scene registered as \"" + std::string(name) + "\"");
  state_->pendingScene = name;
}

// The survive flag is read on roots only, so a child stays or goes with its root whatever its own
// flag says. DestroyPending also flushes objects marked earlier.
void World::State::ClearSceneObjects() {
  for (GameObject* root : owner.Roots())
    if (!root->surviveSceneLoad_) owner.Destroy(*root);
  DestroyPending();
}

// Loads at once, destroying the old objects during the call, so it must not run from inside a
// behaviour's tick. The active name is set before the builder runs, so the builder already sees
// it.
void World::LoadSceneNow(std::string_view name) {
  auto it = state_->scenes.find(std::string(name));
  if (it == state_->scenes.end())
    throw std::logic_error("no scene registered as \"" + std::string(name) + "\"");
  state_->ClearSceneObjects();
  state_->activeScene = name;
  it->second(*this);
  state_->log.Info("scene \"" + state_->activeScene + "\" loaded");
}

GameObject& World::Instantiate(const Template& t, Transform* parent) {
  GameObject& o = t.build(*this);
  if (parent) o.transform().SetParent(parent, false);
  return o;
}

// ---------------------------------------------------------------------------------------------
// Behaviours, calls and routines

void World::State::AddBehaviour(Behaviour& b) {
  // The index must be taken before the push, and the two lists must grow together, since one index
  // serves both.
  b.index_ = behaviours.size();
  behaviours.push_back(&b);
  runnable.push_back(static_cast<uint8_t>(b.hooks_ | SkipTick(b)));
  ++flagsVersion;
  b.registered_ = true;
  b.startQueued_ = true;
  pendingStart.push_back(b);
}

void World::State::StartPending() {
  if (pendingStart.empty()) return;
  if (startOrderBroken) {
    // Behaviours start in creation order, whenever they were shown.
    std::erase_if(pendingStart, [](const Ref<Behaviour>& r) { return !r.get(); });
    std::stable_sort(pendingStart.begin(), pendingStart.end(),
                     [](const Ref<Behaviour>& x, const Ref<Behaviour>& y) {
                       return x.get()->index_ < y.get()->index_;
                     });
    startOrderBroken = false;
  }
  // Index loop: a first tick may create behaviours that start in the same pass. A hidden one
  // leaves the list until it is shown again (QueueStart), rather than being polled every frame.
  for (size_t i = 0; i < pendingStart.size(); ++i) {
    Behaviour* b = pendingStart[i].get();
    if (!b || b->started_) continue;
    // Cleared before the visibility check, so that a hidden behaviour dropped from this list can
    // be queued again when it is shown.
    b->startQueued_ = false;
    if (!b->isActiveAndEnabled()) continue;
    b->started_ = true;
    RefreshRunning(*b);
    b->onFirstTick();
  }
  pendingStart.clear();
  startOrderBroken = false;
}

void World::State::ScheduleCall(Behaviour& b, int op, std::string_view name, double delay,
                                double every) {
  // The due time is on the game clock, so a pause or a lower time scale delays the call
  // accordingly.
  calls.push_back({b, op, std::string(name), time.time + delay, every});
}

// Only flags the entries, because a call being run by RunCalls may cancel others while that loop
// walks the list. RunCalls erases them afterwards.
void World::State::CancelCalls(Behaviour& b, std::string_view name, bool all) {
  for (auto& c : calls)
    if (c.target.get() == &b && (all || c.name == name)) c.cancelled = true;
}

// A one-shot call is flagged before it runs, so it no longer counts while its own body executes.
bool World::State::HasCall(const Behaviour& b, std::string_view name) const {
  for (const auto& c : calls)
    if (!c.cancelled && c.target.get() == &b && c.name == name) return true;
  return false;
}

void World::State::RunCalls() {
  // The size is read on each turn, so a call scheduled with no delay by another call still runs in
  // this pass.
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].cancelled || calls[i].due > time.time + kTimeEpsilon) continue;
    Behaviour* b = calls[i].target.get();
    if (!b) {
      calls[i].cancelled = true;
      continue;
    }
    int op = calls[i].op;
    // The next time is counted from the due time, not from now, so lateness does not add up: due
    // at 1.0 every 0.5 and run at 1.01, it is next due at 1.5. Each entry runs at most once per
    // pass.
    if (calls[i].every > 0)
      calls[i].due += calls[i].every;
    else
      calls[i].cancelled = true;
    b->exposed_[op].call(*b);  // may push to calls: do not hold references across this
  }
  std::erase_if(calls, [](const Call& c) { return c.cancelled; });
}

void World::State::AddRoutine(Behaviour& b, Routine::Handle h) {
  if (!h) return;
  // Its waits are timed on this world's clock, whichever world runs the code that starts it.
  h.promise().clock = &time.time;
  if (!b.gameObject().activeInHierarchy()) {
    h.destroy();  // like its owner, a routine only runs while shown
    return;
  }
  // The first step runs right here, inside the caller. A routine that finishes in it, or hides its
  // owner, is never listed.
  h.resume();
  if (h.done() || !b.gameObject().activeInHierarchy()) {
    h.destroy();
    return;
  }
  routines.push_back({b, h, time.frameCount});
}

void World::State::StopRoutines(Behaviour& b) {
  for (auto& r : routines)
    if (r.handle && r.owner.get() == &b) {
      r.handle.destroy();
      r.handle = {};
    }
}

// Resumes the routines suspended on the given kind of wait. A routine whose owner is gone or
// hidden is destroyed when its turn comes.
void World::State::ResumeRoutines(Routine::Wait which) {
  // Fixed up front, so routines started during this pass are left out of it. Entries are reached
  // by index because such a start may reallocate the list.
  size_t n = routines.size();
  for (size_t i = 0; i < n; ++i) {
    Routine::Handle h = routines[i].handle;
    if (!h) continue;
    // A routine suspended in this frame waits for a later one, except for the end of this frame.
    if (which != Routine::Wait::EndOfFrame && routines[i].suspendedFrame >= time.frameCount)
      continue;
    auto& p = h.promise();
    if (p.wait != which) continue;
    if (which == Routine::Wait::Seconds && p.due > time.time + kTimeEpsilon) continue;
    Behaviour* owner = routines[i].owner.get();
    if (!owner || !owner->gameObject().activeInHierarchy()) {
      h.destroy();
      routines[i].handle = {};
      continue;
    }
    h.resume();
    // The resumed step may have stopped this very routine or started others.
    if (!routines[i].handle) continue;
    if (h.done()) {
      h.destroy();
      routines[i].handle = {};
    } else {
      // Stamped so that a routine resumed by the Seconds pass and now waiting for a frame is not
      // resumed again by the Frame pass that follows at once.
      routines[i].suspendedFrame = time.frameCount;
    }
  }
  std::erase_if(routines, [](const RoutineEntry& e) { return !e.handle; });
}

// ---------------------------------------------------------------------------------------------
// Threads

void World::PostToMainThread(std::function<void()> work) {
  std::lock_guard lock(state_->mainThreadMutex);
  state_->mainThreadQueue.push_back(std::move(work));
}

void World::State::DrainMainThread() {
  std::vector<std::function<void()>> work;
  {
    std::lock_guard lock(mainThreadMutex);
    // The queue is swapped out so the lock is not held while the work runs. Work that posts more
    // can then take the lock, and its post waits for the next drain.
    work.swap(mainThreadQueue);
  }
  for (auto& w : work) w();
}

// ---------------------------------------------------------------------------------------------
// The frame

void World::State::PhysicsPhase(float dt) {
  // Time left over carries to the next frame. With a fixed step of 0.02 and frames of 0.0167, the
  // first frame makes no step, and the second reaches 0.0334, makes one and keeps 0.0134.
  physicsAccumulator += dt;
  int steps = 0;
  while (physicsAccumulator + kTimeEpsilon >= time.fixedDeltaTime &&
         steps < kMaxPhysicsStepsPerFrame) {
    // Repeated before each step, so a behaviour created during the previous one gets its first
    // tick before its first physics tick.
    StartPending();
    // Physics ticks see the fixed step as deltaTime; the frame's own value is put back after the
    // loop.
    time.deltaTime = time.fixedDeltaTime;
    ForEachActiveBehaviour<Behaviour::kPhysicsTicks>([](Behaviour& b) { b.onPhysicsTick(); });
    physics->Step(time.fixedDeltaTime);
    ++time.physicsStepCount;
    physicsAccumulator -= time.fixedDeltaTime;
    ++steps;
  }
  // A long stall is not caught up: the game slows down instead of spiralling.
  if (steps == kMaxPhysicsStepsPerFrame)
    physicsAccumulator = std::min<double>(physicsAccumulator, time.fixedDeltaTime);
  time.deltaTime = dt;
}

void World::Frame(float dt) {
  ++state_->time.frameCount;
  // Unscaled time moves on even while paused; time and deltaTime use the paused or scaled step.
  state_->time.unscaledTime += dt;
  const float gameDt = state_->paused ? 0.0f : dt * state_->timeScale;
  state_->time.time += gameDt;
  state_->time.deltaTime = gameDt;

  using Clock = std::chrono::steady_clock;
  Clock::time_point marks[4];
  auto mark = [&](int i) {
    if (state_->profiling) marks[i] = Clock::now();
  };
  mark(0);
  state_->input->BeginPoll();
  if (state_->inputSource) state_->inputSource->Poll(*this);  // 1
  state_->input->EndPoll();
  state_->PhysicsPhase(gameDt);  // 2
  mark(1);
  state_->StartPending();  // 3
  // Read once after the physics and first ticks, so a tick that pauses the game does not cut off
  // the behaviours behind it in this loop.
  const bool paused = state_->paused;
  state_->ForEachActiveBehaviour<Behaviour::kTicks>([paused](Behaviour& b) {  // 4
    if (!paused || b.tickWhilePaused) b.onTick();
  });
  state_->RunCalls();  // 5
  state_->ResumeRoutines(Routine::Wait::Seconds);
  // This pass does not look at the pause: routines waiting for a frame go on while the game is
  // paused, whereas waits in seconds stand still with the game clock.
  state_->ResumeRoutines(Routine::Wait::Frame);
  mark(2);
  if (state_->renderer) state_->renderer->Render(*this);  // 6
  mark(3);
  state_->ResumeRoutines(Routine::Wait::EndOfFrame);
  state_->JoinDueWorkers(false);  // 7
  // Comes after the join, so whatever a worker joined in this frame has posted runs in this frame
  // too.
  state_->DrainMainThread();
  if (!state_->pendingScene.empty()) {
    // The request is taken out before loading, so a scene builder that calls LoadScene leaves a
    // new request for the next frame.
    std::string scene = std::move(state_->pendingScene);
    state_->pendingScene.clear();
    LoadSceneNow(scene);
  }
  state_->DestroyPending();
  if (state_->profiling) {
    auto ms = [](Clock::time_point a, Clock::time_point b) {
      return std::chrono::duration<double, std::milli>(b - a).count();
    };
    // Input polling is counted with the logic: it is the game's own work, not the physics'.
    state_->profile.physicsMs = ms(marks[0], marks[1]);
    state_->profile.renderMs = ms(marks[2], marks[3]);
    state_->profile.logicMs = ms(marks[1], marks[2]) + ms(marks[3], Clock::now());
  }
}

void World::Advance(double seconds) {
  // The margin keeps rounding from adding a frame: one second gives 60 frames, and zero gives
  // none.
  double end = state_->time.unscaledTime + seconds - kTimeEpsilon;
  while (state_->time.unscaledTime < end) Frame(1.0f / 60.0f);
}

// ---------------------------------------------------------------------------------------------
// Accessors

const std::vector<std::unique_ptr<GameObject>>& World::objects() const {
  // Entries may be null where objects were destroyed since the last compaction.
  return state_->objects;
}
const std::string& World::activeScene() const {
  return state_->activeScene;
}
Time& World::time() {
  return state_->time;
}
const Time& World::time() const {
  return state_->time;
}
void World::SetInputSource(InputSource* source) {
  state_->inputSource = source;
}
void World::SetFrameRenderer(FrameRenderer* renderer) {
  const bool wasDrawn = state_->renderer != nullptr;
  state_->renderer = renderer;
  // Only a change between drawn and not drawn matters to drawnOnly_ behaviours; swapping one
  // renderer for another refreshes nothing.
  if (wasDrawn != (renderer != nullptr))
    for (Behaviour* b : state_->behaviours)
      if (b && b->drawnOnly_) state_->RefreshSkipTick(*b);
}
void World::SetProfiling(bool on) {
  state_->profiling = on;
}
const FrameProfile& World::lastFrameProfile() const {
  return state_->profile;
}
void World::SetPaused(bool paused) {
  state_->paused = paused;
}
bool World::paused() const {
  return state_->paused;
}
void World::SetTimeScale(float scale) {
  // The game can be slowed but not sped up: 2 becomes 1, and a negative scale becomes 0.
  state_->timeScale = std::clamp(scale, 0.0f, 1.0f);
}
float World::timeScale() const {
  return state_->timeScale;
}
void World::SetRealTimeWorkers(bool on) {
  state_->realTimeWorkers = on;
}
bool World::isRendered() const {
  return state_->renderer != nullptr;
}
Random& World::random() {
  return state_->random;
}
Log& World::log() {
  return state_->log;
}
Ui& World::ui() {
  return *state_->ui;
}
TouchInput& World::input() {
  return *state_->input;
}

void World::PutService(std::type_index type, uint32_t id, std::unique_ptr<ServiceHolder> holder) {
  if (id >= serviceById_.size()) serviceById_.resize(id + 1, nullptr);
  // The lookup entry is switched first, because the assignment below destroys any earlier holder
  // of the same type.
  serviceById_[id] = holder.get();
  state_->services[type] = std::move(holder);
}

}  // namespace stilts
