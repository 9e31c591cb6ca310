// Teaching at the walls. In the first race, as the player's racer nears the first wall on long
// legs with the finger down, time slows and "LET GO!" shows until the finger lifts. In any race,
// a racer held up against a wall for a second gets a bump sound, a pulse and the prompt again;
// the racer itself is left to its drive, which is the whole of its physics. Before the first start,
// a note under the gauge explains the perfect start. A wall passed without a touch (a clean duck)
// gets a light tick and a flash.
#pragma once

#include <vector>

#include "core/listener_list.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace stilts {

class RaceState;
class PlayerScript;

class WallCoach : public Behaviour {
 public:
  static constexpr float kSlowMotion = 0.3f;
  /// A wall's lesson in the first race starts this long (game seconds) before the legs would meet
  /// it.
  static constexpr float kLessonLead = 0.4f;
  /// Legs at least this long are too long to pass under a low wall.
  static constexpr float kLongLegs = 2.5f;
  static constexpr double kBumpAfterSeconds = 1.0;
  /// How long the prompt stays after a bump (game seconds).
  static constexpr double kBumpPromptSeconds = 1.5;
  /// The clean duck's flash: its strongest alpha and how long it fades (real seconds).
  static constexpr float kFlashAlpha = 0.35f, kFlashSeconds = 0.3f;
  static constexpr const char* kLetGoText = "LET GO!";
  static constexpr const char* kGaugeText =
      "TAP WHILE THE NEEDLE IS IN THE GREEN BAND FOR A PERFECT START";

  Ref<RaceState> race;
  Ref<PlayerScript> player;
  Ref<GameObject> prompt;
  Ref<GameObject> gaugeNote;
  /// A light over the screen, flashed on a clean duck.
  Ref<UiImage> flash;
  /// Raised when the legs have been held against a wall for a second, for view-only effects.
  ListenerList<> onHeldAtWall;

  bool promptShown() const { return prompt && prompt->activeSelf(); }
  bool slowed() const { return slowed_; }
  int bumps() const { return bumps_; }
  int cleanDucks() const { return cleanDucks_; }

  void onFirstTick() override;
  void onTick() override;

 private:
  struct Wall {
    float front, back;
  };
  void ReadWalls();
  /// The metres from the legs' tips to the next wall still ahead, or a large number.
  float DistanceToNextWall() const;
  void Lesson(bool held, float distance);
  void Bumps(bool held, float distance);
  void SetSlow(bool slow);
  void Ducks();
  void Flash(float dt);

  GameObject* level_ = nullptr;
  std::vector<Wall> walls_;
  bool taught_ = false, gaugeExplained_ = false;
  bool slowed_ = false;
  double againstSince_ = -1, promptUntil_ = -1;
  float againstZ_ = 0;
  int bumps_ = 0;
  size_t nextWall_ = 0;  // the first wall the racer has not yet passed
  int touchesBefore_ = 0, bumpsBefore_ = 0;
  int cleanDucks_ = 0;
  float flashLeft_ = 0;
};

}  // namespace stilts
