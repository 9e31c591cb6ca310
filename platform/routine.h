// Stepped routines: C++20 coroutines a behaviour starts with Behaviour::StartRoutine and that
// wait for seconds of world time, the next frame or the end of this frame.
#pragma once

#include <cstdint>
#include "platform/coroutine_compat.h"

namespace stilts {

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
    /// The owning world's game time, set when the routine is started.
    const double* clock = nullptr;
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

}  // namespace stilts
