// A computer-driven racer: the same body as the player's, steered by three ray probes that look
// for overhead obstacles and by a random rhythm.
#pragma once

#include "race/racer.h"

namespace stilts {

class BotAI : public Racer {
 public:
  /// The level's share of the bot's drive (its "botPace").
  float pace = 1.0f;
  int randomInt = 0;
  Ref<UiText> nameText;

  bool isBot() const override { return true; }
  UiText* nameLabel() const override { return nameText.get(); }
  void ResetForRace() override;

  void onCreated() override;
  void onFirstTick() override;
  void onTick() override;
  void onPhysicsTick() override;
  void onZoneEnter(Collider& other) override;

  /// Maximum spin rate i / 20 in whole numbers; stores i under "maxSpeed".
  void SetMaxSpeed(int i) override;
  /// Stores the scaling level and sets the growth step from the value read back.
  void SetScaleUpSpeedPlus(int i) override;
  void ChangeSkin();
  Routine RandomChanger(float waitTime);

 private:
  void Sense();
};

}  // namespace stilts
