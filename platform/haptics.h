// Short vibration pulses on the few moments a player should feel: not on every coin or button.
// The world holds one Haptics service: the browser installs one that drives the phone's
// vibrator, the desktop and headless runs keep NullHaptics, which only remembers the switch.
// Game code pulses through the helper at the bottom, which does nothing in a world without
// the service.
#pragma once

#include "platform/engine.h"

namespace stilts {

/// The moments that vibrate; the implementation picks each one's pattern.
enum class Haptic {
  PerfectStart,  // the start tap landed in the gauge's perfect zone
  WallHit,       // the player's racer runs into an overhead obstacle
  Boost,         // the player's racer rolls onto a boost pad
  Finish,        // the player's racer crosses the finish line
  ChestOpen,     // a key chest opens
  Duck,          // the player's racer passes under a wall without touching it
  Count
};

class Haptics {
 public:
  virtual ~Haptics() = default;

  /// One pulse for the moment; nothing while vibration is off. Main thread, cheap, never fails
  /// (a device without a vibrator stays still).
  virtual void Pulse(Haptic moment) = 0;
  /// Vibration on or off, from the saved setting; takes effect at once.
  virtual void SetOn(bool on) = 0;
  virtual bool on() const = 0;
};

/// No vibrator: the desktop window and headless runs.
class NullHaptics final : public Haptics {
 public:
  explicit NullHaptics(bool on = true) : on_(on) {}
  void Pulse(Haptic) override {}
  void SetOn(bool on) override { on_ = on; }
  bool on() const override { return on_; }

 private:
  bool on_;
};

/// Pulses the world's Haptics for `moment`, if it has one.
inline void Vibrate(World& world, Haptic moment) {
  if (Haptics* h = world.Service<Haptics>()) h->Pulse(moment);
}

}  // namespace stilts
