// Turns moments of the race and its menus into something seen, beside the sound and the pulse
// each already has: a burst on a perfect start, sparks and a pop of the counter for each coin, a
// shake of the view at a wall, speed lines and a wider view on a boost, a pop of the multiplier
// and a burst on the stairs, confetti on a win, a burst from an opened chest. It reads the race
// and writes only what is drawn; a world nothing draws skips it.
#pragma once

#include <vector>

#include "platform/engine.h"

namespace stilts {

class ChestScript;
class ParticleSystem;
class PlayerScript;
class Pop;
class RaceState;
class SpeedLines;
class UiBurst;
class UiText;
class ViewFx;

class FeedbackDirector : public Behaviour {
 public:
  Ref<RaceState> race;
  Ref<PlayerScript> player;
  Ref<ParticleSystem> particles;
  Ref<ViewFx> view;
  Ref<SpeedLines> speedLines;
  Ref<UiBurst> uiBurst;
  Ref<Pop> coinCounterPop, multiplierPop;
  std::vector<Ref<ChestScript>> chests;

  FeedbackDirector() { SetTickingOnlyWhenDrawn(true); }

  void onFirstTick() override;
  void onTick() override;

 private:
  void RaceMoments(float dt);
  void ShakeView();
  void Chests();

  int coins_ = 0;
  bool onPlay_ = false, boosted_ = false, finished_ = false, stairs_ = false;
  float confetti_ = 0, trail_ = 0;
  std::vector<bool> opened_;
};

}  // namespace stilts
