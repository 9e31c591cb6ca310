// The skin change event: carries a newly selected skin to every racer that wears the player's
// skin. The listener list belongs to the world, so each world (test case, simulator thread) has
// its own.
#pragma once

#include "core/listener_list.h"
#include "platform/engine.h"
#include "skins/skin_item.h"

namespace stilts {

/// Carries a newly selected skin; listeners may join from any thread (see core/listener_list.h).
using SkinChangeEvent = ListenerList<const SkinData&>;
using SkinChangeAction = SkinChangeEvent::Fn;

class EventManager {
 public:
  /// The world's skin change event, created on first use. Make the first use on the main thread
  /// (the racers and the skin manager do, at creation); later adds may come from any thread.
  static SkinChangeEvent& OnSkinChange(World& world);

  /// Raises the skin change event; with no listener nothing happens.
  static void ChangeSkin(World& world, const SkinData& skinData);
};

}  // namespace stilts
