// The popup shown after a won race while skin rewards are on: a six-step bar fills to the new
// step; on the sixth a box opens and reveals the drawn locked skin, which the player may claim by
// watching a rewarded video or decline. Leaving it opens the end-of-race menu.
//
// The skin manager drives it (SetProgressBar, ClaimVideoWatched); the scene wires its buttons
// and plays the box-opening animation, which calls ProgressionComplete once the box is open.
#pragma once

#include <functional>
#include <string>

#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace stilts {

class SkinIcon;

class SkinProgressionPopupController : public Behaviour {
 public:
  /// Seconds between the reveal (claim offered) and the way out (no thanks) appearing.
  static constexpr float kNoThanksDelay = 3.0f;
  /// Share of the whole bar filled per second.
  static constexpr float kFillPerSecond = 0.3f;

  SkinProgressionPopupController();

  // Scene values. The parent of `progressBar` is the bar group, the parent of
  // `unlockedWheelImage` the reveal group.
  Ref<UiImage> progressBar;
  Ref<Animator> animator;
  Ref<GameObject> boxOpenedImage;
  Ref<UiImage> unlockedWheelImage;
  Ref<GameObject> claimButton;
  Ref<GameObject> noThanksButton;
  Ref<GameObject> nextButton;
  Ref<UiText> percentageText;
  /// Optional: the drawn skin's name, shown with its icon.
  Ref<UiText> unlockedSkinName;
  /// What follows the popup: the end of race (the scene wires the player's racer here).
  std::function<void()> whenDone;

  // State of the fill routine
  int progression = 0;
  float currentValue = 0;
  float target = 0;

  void onCreated() override;

  /// Opens the popup and fills the bar from step p - 1 to step p (1..6).
  virtual void SetProgressBar(int skinProgression);
  /// Reveals the drawn skin and offers the claim; the no-thanks button follows 3 s later.
  void ProgressionComplete();
  /// The claim video was granted: only the way on remains.
  virtual void ClaimVideoWatched();
  void ClaimRandomWheel();
  /// Hides the popup and opens the end-of-race menu.
  void Next();
  void SetButtonsInactive();
  void ShowNoThanksButton();

  /// True when every reference the popup needs is set; otherwise `why` names the missing one.
  bool IsValid(std::string* why) const;

 private:
  Routine ProgressBarUpdate(int p);
  void ShowPercentage(float value);
};

}  // namespace stilts
