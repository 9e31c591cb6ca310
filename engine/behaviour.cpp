// Behaviours: hooks from engine notifications, named calls and routines.
#include "engine/world_state.h"

namespace stilts {

// Joins the world before onCreated, so that hook can already schedule calls and start routines.
void Behaviour::OnAttach() {
  WorldAccess::Of(world()).AddBehaviour(*this);
  onCreated();
  if (isActiveAndEnabled()) onActivated();
}

// Refreshes the world's view even for a disabled behaviour, but such a behaviour gets neither
// hook: SetEnabled has run its onDeactivated already.
void Behaviour::OnActiveChanged(bool active) {
  WorldAccess::Of(world()).RefreshRunning(*this);
  if (!enabled_) return;
  if (active) {
    WorldAccess::Of(world()).QueueStart(*this);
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

// Changes nothing further while the object is inactive; OnActiveChanged reads the flag later.
// Unlike deactivating the object, disabling makes no StopRoutines call here.
void Behaviour::SetEnabled(bool e) {
  if (e == enabled_) return;
  enabled_ = e;
  WorldAccess::Of(world()).RefreshRunning(*this);
  if (!gameObject().activeInHierarchy()) return;
  if (e) {
    WorldAccess::Of(world()).QueueStart(*this);
    onActivated();
  } else {
    onDeactivated();
  }
}

// Before registration just the flag is kept, as the world has no entry to refresh yet.
void Behaviour::SetTicking(bool on) {
  tickIdle_ = !on;
  if (registered_) WorldAccess::Of(world()).RefreshSkipTick(*this);
}

void Behaviour::SetTickingOnlyWhenDrawn(bool only) {
  drawnOnly_ = only;
  if (registered_) WorldAccess::Of(world()).RefreshSkipTick(*this);
}

int Behaviour::ExposedIndex(std::string_view name) const {
  for (size_t i = 0; i < exposed_.size(); ++i)
    if (exposed_[i].name == name) return static_cast<int>(i);
  return -1;
}

bool Behaviour::Exposes(std::string_view name) const {
  return ExposedIndex(name) >= 0;
}

// Passes a found index through; for -1 it logs and throws, so callers can use the result as an
// index unchecked.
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
  // An interval of 0 is what Invoke passes for a single call, so zero or negative intervals become
  // a tiny positive one to stay repeating.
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

// Runs the operation at once, without the world's schedule.
void Behaviour::Call(std::string_view name) {
  exposed_[RequireExposed(*this, ExposedIndex(name), name)].call(*this);
}

// Release hands the coroutine over, so the world keeps it after the parameter is gone.
void Behaviour::StartRoutine(Routine routine) {
  WorldAccess::Of(world()).AddRoutine(*this, routine.Release());
}
void Behaviour::StopAllRoutines() {
  WorldAccess::Of(world()).StopRoutines(*this);
}

// Records the wake-up time and suspends even for a wait of zero. With the clock at 2.0, waiting
// 0.5 gives due 2.5. The clock pointer must be set before the routine gets here.
std::suspend_always Routine::promise_type::await_transform(WaitSeconds w) {
  wait = Wait::Seconds;
  due = *clock + w.seconds;
  return {};
}

}  // namespace stilts
