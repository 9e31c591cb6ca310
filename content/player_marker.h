// What marks the player's racer apart from the bots, who may wear the same skin: a ring on the
// track under it that follows it down the course. Presentation only: it reads where the racer
// is and writes nothing the race reads.
#pragma once

#include "platform/engine.h"

namespace stilts {

class PlayerRing : public Behaviour {
 public:
  PlayerRing() { SetTickingOnlyWhenDrawn(true); }
  Ref<GameObject> racer;
  /// How far below the racer's centre the track is looked for.
  float reach = 30;
  void onTick() override;
};

}  // namespace stilts
