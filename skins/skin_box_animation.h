// The box-opening animation of the skin progression popup: the "OpenBox" trigger shakes the
// closed box, swaps it for the opened one and, once the box is open, calls the popup's
// ProgressionComplete (the animation event the popup waits for).
#pragma once

#include "platform/engine.h"
#include "platform/render.h"
#include "skins/skin_progression_popup_controller.h"

namespace stilts {

class SkinBoxAnimation : public Behaviour {
 public:
  static constexpr float kShakeSeconds = 0.7f;
  static constexpr float kOpenSeconds = 0.35f;

  // Scene values
  Ref<Animator> animator;
  Ref<GameObject> closedBox;
  Ref<GameObject> boxOpenedImage;
  Ref<SkinProgressionPopupController> popup;

  void onActivated() override;
  void onTick() override;
  bool isOpening() const { return opening_; }

 private:
  Routine Open();
  void ResetClosedBox();
  size_t seenTriggers_ = 0;
  bool opening_ = false;
};

}  // namespace stilts
