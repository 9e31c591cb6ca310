// A computer-driven racer: the same body as the player's, steered by three ray probes that look
// for overhead obstacles and by a random rhythm.
#pragma once

#include <string>

#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/ui.h"

namespace stilts {

class GameManager;
class SkinController;

class BotAI : public Behaviour {
 public:
  Rigidbody* rb = nullptr;
  float maxSize = 4.0f;
  float minSize = 1.0f;
  float scaleUpSpeed = 0.05f;
  float scaleDownSpeed = 0.05f;
  Vec3 firstTransform{};
  Vec3 firstSize = Vec3::One();
  Ref<SkinController> skinController;
  float acceleration = 10.0f;
  float force = 10.0f;
  bool scaleUp = false;
  float size = 1.0f;
  Ref<GameObject> legsMainObject;
  Ref<GameObject> legsMeshContainerObject;
  float maxSizeMesh = 4.0f;
  float minSizeMesh = 1.0f;
  float meshSize = 1.0f;
  int randomInt = 0;
  Ref<GameManager> gM;
  bool finished = false;
  Ref<UiText> ratingIndexText;
  std::string playerName;
  Ref<UiText> nameText;

  void onCreated() override;
  void onFirstTick() override;
  void onTick() override;
  void onPhysicsTick() override;
  void onZoneEnter(Collider& other) override;

  /// Maximum spin rate i / 20 in whole numbers; stores i under "maxSpeed".
  void SetMaxSpeed(int i);
  /// Stores the scaling level and sets the growth step from the value read back.
  void SetScaleUpSpeedPlus(int i);
  void ChangeSkin();
  Routine RandomChanger(float waitTime);

 private:
  void Sense();
};

}  // namespace stilts
