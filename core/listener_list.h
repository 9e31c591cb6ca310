// A list of listeners that join by adding themselves. A listener added with an owner is dropped
// once that owner is destroyed and is never called after, so a removed level's finish section or
// a destroyed racer is never reached.
//
// Adding and removing may happen on any thread: each installs a new copy of the list, and a raise
// works on the copy that was current when it began, so a listener that adds or removes listeners
// affects only later raises. Raise on the main thread (owners are checked through their handles).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/engine.h"

namespace stilts {

template <class... Args>
class ListenerList {
 public:
  using Fn = std::function<void(Args...)>;
  using ListenerId = uint64_t;

  /// Adds a listener; returns the id that removes it.
  ListenerId Add(Fn fn, Behaviour* owner = nullptr) {
    std::lock_guard lock(mutex_);
    auto next = std::make_shared<List>(*list_);
    ListenerId id = nextId_++;
    next->push_back({id, std::move(fn), Ref<Behaviour>(owner), owner != nullptr});
    list_ = std::move(next);
    return id;
  }
  /// Removes the listener with this id; false when there is none.
  bool Remove(ListenerId id) {
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < list_->size(); ++i)
      if ((*list_)[i].id == id) {
        auto next = std::make_shared<List>(*list_);
        next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
        list_ = std::move(next);
        return true;
      }
    return false;
  }
  /// True when at least one listener is still alive.
  bool HasListeners() const {
    for (const Entry& e : *Snapshot())
      if (e.Live()) return true;
    return false;
  }
  /// Calls every live listener in order of adding, on the calling thread.
  void Raise(Args... args) {
    std::shared_ptr<const List> snapshot = Snapshot();
    bool sawDead = false;
    for (const Entry& e : *snapshot) {
      if (!e.Live()) {
        sawDead = true;
        continue;
      }
      e.fn(args...);
    }
    if (!sawDead) return;
    // Drop listeners whose owner is gone, so they cost nothing on later raises.
    std::lock_guard lock(mutex_);
    auto next = std::make_shared<List>(*list_);
    std::erase_if(*next, [](const Entry& e) { return !e.Live(); });
    list_ = std::move(next);
  }
  /// Listeners added and not removed or dropped yet (owners not checked).
  size_t size() const { return Snapshot()->size(); }

 private:
  struct Entry {
    ListenerId id;
    Fn fn;
    Ref<Behaviour> owner;
    bool owned;
    bool Live() const { return !owned || owner; }
  };
  using List = std::vector<Entry>;

  std::shared_ptr<const List> Snapshot() const {
    std::lock_guard lock(mutex_);
    return list_;
  }

  mutable std::mutex mutex_;
  std::shared_ptr<const List> list_ = std::make_shared<const List>();
  ListenerId nextId_ = 1;
};

}  // namespace stilts
