// The first-race hint: "hold to grow", "let go to duck under walls", with a finger that shows
// how. It is shown over the world while a race runs and goes away for good (saved key
// "HintSeen") once the player has both held the finger down and passed under a wall with it
// lifted.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"

#include <vector>

namespace stilts {

class Camera;
class RaceState;
class PlayerScript;

class FirstRaceHint : public Behaviour {
 public:
  Ref<RaceState> race;
  Ref<PlayerScript> player;
  Ref<GameObject> root;
  Ref<UiText> holdLine, releaseLine;
  Ref<GameObject> finger, ring;
  Ref<UiImage> panel;
  /// The racers the hint keeps off, and where it may stand (local positions of the root, in
  /// order of preference).
  std::vector<Ref<GameObject>> racers;
  /// UI elements the hint keeps clear of while they show (the perfect start's pop).
  std::vector<Ref<GameObject>> keepClearOf;
  std::vector<Vec3> spots;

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
  /// Moves the hint to the first spot clear of every racer; with none clear it fades out.
  void Place();
  bool seen_ = false;
  float shown_ = 1;
  float panelAlpha_ = 1;
  Ref<Camera> camera_;
  std::vector<Rect> boxes_;
  Vec3 fingerRest_{};
};

}  // namespace stilts
