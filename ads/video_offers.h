// Keeps video offers honest: the skip-level offer shows only while a video is ready, and a
// pressed offer that finds no video after all gets a short notice instead of silence.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"

namespace stilts {

class VideoOffers : public Behaviour {
 public:
  static constexpr const char* kNoVideoText = "No video right now, try again later";
  static constexpr float kToastSeconds = 2.5f;

  VideoOffers();

  /// Offers the game arranges by itself; hidden here while no video is ready.
  Ref<GameObject> skipLevelButton;
  Ref<GameObject> toast;
  Ref<UiText> toastText;

  void onFirstTick() override;
  void onTick() override;
  void ShowToast();
  void HideToast();

 private:
  bool skipWanted_ = false;  // the end-of-race menu asked for the skip offer
};

}  // namespace stilts
