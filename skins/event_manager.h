// The skin change event: carries a newly selected skin to every racer that wears the player's
// skin. The listener list belongs to the world, so each world (test case, simulator thread) has
// its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/engine.h"
#include "skins/skin_item.h"

namespace stilts {

using SkinChangeAction = std::function<void(const SkinData&)>;

/// A multicast list of SkinChangeAction. Adding and removing may happen on any thread: each
/// installs a new copy of the list, and a raise works on the copy that was current when it began,
/// so a listener that adds or removes listeners affects only later raises.
class SkinChangeEvent {
 public:
  using ListenerId = uint64_t;

  /// Adds a listener; one added with an owner is dropped once that owner is destroyed. Returns
  /// the id that removes it.
  ListenerId Add(SkinChangeAction listener, Behaviour* owner = nullptr);
  /// Removes the listener with this id; false when there is none.
  bool Remove(ListenerId id);
  /// Calls every live listener in the order they were added, on the calling thread (main thread:
  /// owners are checked through their handles).
  void Raise(const SkinData& skinData);
  /// Listeners added and not removed (owners not checked).
  size_t size() const;

 private:
  struct Entry {
    ListenerId id;
    SkinChangeAction fn;
    Ref<Behaviour> owner;
    bool owned;
  };
  using List = std::vector<Entry>;

  mutable std::mutex mutex_;
  std::shared_ptr<const List> list_ = std::make_shared<const List>();
  ListenerId nextId_ = 1;
};

class EventManager {
 public:
  /// The world's skin change event, created on first use. Make the first use on the main thread
  /// (the racers and the skin manager do, at creation); later adds may come from any thread.
  static SkinChangeEvent& OnSkinChange(World& world);

  /// Raises the skin change event; with no listener nothing happens.
  static void ChangeSkin(World& world, const SkinData& skinData);
};

}  // namespace stilts
