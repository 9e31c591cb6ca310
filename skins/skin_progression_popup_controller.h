// The popup that shows the skin progression bar and offers the drawn skin. This is the interface
// the skin manager drives; the popup itself derives from it and overrides both operations.
#pragma once

#include "platform/engine.h"

namespace stilts {

class SkinProgressionPopupController : public Behaviour {
 public:
  /// Opens the popup with the bar filled to `progression` steps (1..6).
  virtual void SetProgressBar(int progression);
  /// The rewarded video for the offered skin was granted and the skin is now worn.
  virtual void ClaimVideoWatched();
};

}  // namespace stilts
