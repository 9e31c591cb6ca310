// The coin reward popup after the finish stairs: offers to double the finish reward for a
// rewarded video. The offer is decided once, when the popup opens.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"

namespace stilts {

class CoinReward : public Behaviour {
 public:
  /// Seconds after the popup opens before the decline button appears.
  static constexpr float kNoThanksDelay = 3.0f;

  CoinReward();

  Ref<GameObject> nextButton;
  Ref<GameObject> _2xButton;
  Ref<GameObject> _noThanks;
  /// The coins line under the multiplier: the doubled total once the doubling video has paid.
  Ref<UiText> coinsText;

  void onCreated() override;

  /// With a ready video: the 2x button, and the decline button later; otherwise only continue.
  void onActivated() override;
  /// Called by name ("ShowNoThanksButton").
  void ShowNoThanksButton();
  /// The 2x button: asks for the doubling video and leaves the player the continue button,
  /// whatever the video's outcome.
  void Get2X();
};

}  // namespace stilts
