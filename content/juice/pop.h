// A swell for a moment: the object grows to `peak` times its size and settles back, as the coin
// counter does on each coin and the stairs' multiplier when it is paid. Only its scale changes,
// only in drawn frames; at rest it does not tick.
#pragma once

#include "platform/engine.h"

namespace stilts {

class Pop : public Behaviour {
 public:
  float peak = 1.35f, seconds = 0.25f;

  Pop() {
    SetTicking(false);
    SetTickingOnlyWhenDrawn(true);
  }

  /// Starts the swell again from the object's rest size.
  void Play();
  bool playing() const { return t_ >= 0; }

  void onTick() override;

 private:
  Vec3 rest_ = Vec3::One();
  float t_ = -1;
};

}  // namespace stilts
