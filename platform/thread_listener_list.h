// A listener list raised on threads other than the main one (push messages, the services'
// start-up). Listeners are plain functions; one that captures an object leaves before the
// object goes, with the token it got when it joined.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace stilts {

template <class... Args>
class ThreadListenerList {
 public:
  using Fn = std::function<void(Args...)>;
  using Token = uint64_t;

  Token Add(Fn fn) {
    std::lock_guard lock(mutex_);
    entries_.push_back({++last_, std::move(fn)});
    return last_;
  }
  /// Once this returns the listener is not running and is never called again.
  void Remove(Token token) {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [token](const Entry& e) { return e.token == token; });
  }
  bool HasListeners() const {
    std::lock_guard lock(mutex_);
    return !entries_.empty();
  }
  /// Calls every listener in order of adding, on the calling thread.
  void Raise(Args... args) {
    std::lock_guard lock(mutex_);
    for (auto& e : entries_) e.fn(args...);
  }

 private:
  struct Entry {
    Token token;
    Fn fn;
  };
  mutable std::recursive_mutex mutex_;
  std::vector<Entry> entries_;
  Token last_ = 0;
};

}  // namespace stilts
