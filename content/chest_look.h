// A chest in the chest room drawn as a chest: a wooden box with its lid, straps and lock while
// closed; open, the lid is raised, the lock gone, and the coins it paid stand on a dark plate
// that any colour of text reads against. Presentation only: it follows the chest's state.
#pragma once

#include "platform/engine.h"

namespace stilts {

class ChestScript;

class ChestLook : public Behaviour {
 public:
  Ref<ChestScript> chest;
  Ref<GameObject> lid, lock, plate;
  void onTick() override;

 private:
  int shown_ = -1;  // 1 open, 0 closed, -1 not drawn yet
};

}  // namespace stilts
