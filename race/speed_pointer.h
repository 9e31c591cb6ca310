// The start gauge's needle: swings back and forth while the race waits for the first touch and
// tells the race manager whether a touch now would be a perfect start.
#pragma once

#include "platform/engine.h"

namespace stilts {

class GameManager;

/// Sits on the gauge's needle, a UI element the race manager shows and hides as `pointer`.
class SpeedPointer : public Behaviour {
 public:
  /// The perfect zone in needle degrees, both ends included.
  static constexpr float kPerfectMin = -67.0f;
  static constexpr float kPerfectMax = -17.0f;
  /// Needle angle at the start of the swing; the other end is `maxAngle` degrees further.
  static constexpr float kSwingStart = -80.0f;

  float speed = 0;     // degrees of swing per second
  float maxAngle = 0;  // width of the swing in degrees
  /// Accumulated swing; never reset, so a re-shown gauge carries on where it stopped.
  float angle = 0;
  /// The needle's angle now, kSwingStart .. kSwingStart + maxAngle.
  float anglePingPong = kSwingStart;
  Ref<GameManager> gM;

  void onActivated() override;
  void onFirstTick() override;
  void onTick() override;

  /// The needle's current angle in degrees about the screen normal (what the window draws).
  float NeedleAngle() const { return anglePingPong; }
  static bool IsPerfect(float needleAngle) {
    return needleAngle >= kPerfectMin && needleAngle <= kPerfectMax;
  }

 private:
  void FindGameManager();
};

}  // namespace stilts
