// Keeps video offers honest: the skip-level offer shows only while a video is ready, a pressed
// offer that finds no video after all gets a short notice instead of silence, and so does a
// video closed before it paid.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"

namespace stilts {

class VideoOffers : public Behaviour {
 public:
  static constexpr const char* kNoVideoText = "No video right now, try again later";
  static constexpr const char* kClosedEarlyText = "Video closed early: no reward this time";
  static constexpr float kToastSeconds = 2.5f;

  VideoOffers();

  /// Offers the game arranges by itself; hidden here while no video is ready.
  Ref<GameObject> skipLevelButton;
  Ref<GameObject> toast;
  Ref<UiText> toastText;

  void onFirstTick() override;
  void onTick() override;
  void ShowToast(const char* text = kNoVideoText);
  void HideToast();

 private:
  bool skipWanted_ = false;  // the end-of-race menu asked for the skip offer
};

}  // namespace stilts
