// Lets callbacks that arrive on other threads (or after a frame) reach an object only while it
// lives: the owner cuts the line when it goes, and a callback in flight finishes first.
#pragma once

#include <memory>
#include <mutex>

namespace stilts {

template <class T>
class LifeLine {
 public:
  explicit LifeLine(T* target) : state_(std::make_shared<State>()) { state_->target = target; }
  ~LifeLine() { Cut(); }
  LifeLine(const LifeLine&) = delete;
  LifeLine& operator=(const LifeLine&) = delete;

  /// A callable that runs `f(T&, args...)` while the target lives, and does nothing after.
  /// `f` must not wait for the thread that cuts the line.
  template <class F>
  auto Guard(F f) const {
    return [state = state_, f = std::move(f)](auto&&... args) {
      std::lock_guard lock(state->mutex);
      if (state->target) f(*state->target, std::forward<decltype(args)>(args)...);
    };
  }
  /// From now on no guarded callable reaches the target; waits for one that is running.
  void Cut() {
    std::lock_guard lock(state_->mutex);
    state_->target = nullptr;
  }

 private:
  struct State {
    std::recursive_mutex mutex;  // a guarded call may raise another on the same thread
    T* target = nullptr;
  };
  std::shared_ptr<State> state_;
};

}  // namespace stilts
