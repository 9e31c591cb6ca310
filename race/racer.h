// What the player's racer and the bots share: the body, the legs and their growth, the name and
// rank label, and the race's reset. The race manager, the standings and the upgrades see racers
// through this alone; PlayerScript and BotAI decide when the legs grow.
#pragma once

#include <string>

#include "platform/engine.h"
#include "platform/math.h"
#include "platform/physics.h"
#include "platform/ui.h"

namespace stilts {

class GameManager;
class RaceState;
class SkinController;

class Racer : public Behaviour {
 public:
  Rigidbody* rb = nullptr;
  float maxSize = 4.0f;
  float minSize = 1.0f;
  float scaleUpSpeed = 0.05f;
  float scaleDownSpeed = 0.05f;
  Vec3 firstTransform{};
  Quat firstRotation = Quat::Identity();
  Vec3 firstSize = Vec3::One();
  float acceleration = 10.0f;
  float force = 10.0f;
  bool scaleUp = false;
  float size = 1.0f;
  Ref<GameObject> legsMainObject;
  Ref<GameObject> legsMeshContainerObject;
  float maxSizeMesh = 4.0f;
  float minSizeMesh = 1.0f;
  float meshSize = 1.0f;
  Ref<GameManager> gM;
  /// The race being run: gM's race state, for racers that need nothing else of the manager.
  Ref<RaceState> race;
  bool finished = false;
  std::string playerName;
  Ref<UiText> ratingIndexText;
  Ref<SkinController> skinController;

  /// A bot takes a drawn name for each race; the player keeps the one typed.
  virtual bool isBot() const { return false; }
  /// The racer's name label over the track, when it has one (bots).
  virtual UiText* nameLabel() const { return nullptr; }
  /// Back on the start line for a new race.
  virtual void ResetForRace() = 0;
  /// The saved top speed applied to this racer's body.
  virtual void SetMaxSpeed(int i) = 0;
  /// The saved growth level applied to this racer's legs.
  virtual void SetScaleUpSpeedPlus(int i) = 0;

 protected:
  /// Finds the race manager (gM) and its race by the scene tag "GameManager".
  void FindRaceManager();
  /// One frame of leg growth, `step` towards the top or the bottom. The mesh moves in proportion,
  /// divided by the current maxSize, also while an overhead obstacle lowers it.
  void GrowLegs(bool up, float step) {
    const float meshRatio = maxSizeMesh / maxSize;
    if (up) {
      size = MoveTowards(size, maxSize, step);
      meshSize = MoveTowards(meshSize, maxSizeMesh, step * meshRatio);
    } else {
      size = MoveTowards(size, minSize, step);
      meshSize = MoveTowards(meshSize, minSizeMesh, step * meshRatio);
    }
  }
  /// On the start line: kinematic, at the first position, upright, legs at their first scale.
  /// Upright as well: a race ends at any roll, and a racer left tilted starts its next race
  /// with its legs elsewhere than in the first race of a launch.
  void BackToStart() {
    if (auto* body = gameObject().GetComponent<Rigidbody>()) body->SetKinematic(true);
    gameObject().transform().SetPosition(firstTransform);
    gameObject().transform().SetRotation(firstRotation);
    if (legsMainObject) legsMainObject->transform().SetLocalScale(firstSize);
  }
};

}  // namespace stilts
