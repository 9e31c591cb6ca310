// The first-race hint: "hold to grow", "let go to duck under walls", with a finger that shows
// how. It is shown over the world while a race runs and goes away for good (saved key
// "HintSeen") once the player has both held the finger down and passed under a wall with it
// lifted.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"

namespace stilts {

class RaceState;
class PlayerScript;

class FirstRaceHint : public Behaviour {
 public:
  Ref<RaceState> race;
  Ref<PlayerScript> player;
  Ref<GameObject> root;
  Ref<UiText> holdLine, releaseLine;
  Ref<GameObject> finger, ring;

  bool held = false;
  bool letGoUnderWall = false;
  /// The hint has been learnt (now or in an earlier launch).
  bool seen() const { return seen_; }
  bool isShown() const { return root && root->activeSelf(); }

  void onFirstTick() override;
  void onTick() override;

 private:
  bool UnderWall() const;
  void Animate();
  bool seen_ = false;
  Vec3 fingerRest_{};
};

}  // namespace stilts
