#include "skins/skin_progression_popup_controller.h"

#include <string>

namespace stilts {

void SkinProgressionPopupController::SetProgressBar(int progression) {
  world().log().Info("skin progression popup: bar at " + std::to_string(progression));
}

void SkinProgressionPopupController::ClaimVideoWatched() {
  world().log().Info("skin progression popup: claim video watched");
}

}  // namespace stilts
