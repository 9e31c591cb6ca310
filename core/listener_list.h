// A list of listeners that join by adding themselves. A listener added with an owner is dropped
// once that owner is destroyed, so a removed level's finish section is never called again.
#pragma once

#include <functional>
#include <vector>

#include "platform/engine.h"

namespace stilts {

template <class... Args>
class ListenerList {
 public:
  using Fn = std::function<void(Args...)>;

  void Add(Fn fn, Behaviour* owner = nullptr) {
    entries_.push_back({std::move(fn), owner, owner != nullptr});
  }
  /// True when at least one listener is still alive.
  bool HasListeners() const {
    for (const auto& e : entries_)
      if (!e.owned || e.owner) return true;
    return false;
  }
  /// Calls every live listener in order of adding (on the calling thread).
  void Raise(Args... args) {
    std::erase_if(entries_, [](const Entry& e) { return e.owned && !e.owner; });
    auto snapshot = entries_;  // a listener may add listeners
    for (auto& e : snapshot)
      if (!e.owned || e.owner) e.fn(args...);
  }
  size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    Fn fn;
    Ref<Behaviour> owner;
    bool owned;
  };
  std::vector<Entry> entries_;
};

}  // namespace stilts
