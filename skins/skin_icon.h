// A skin's icon drawn from the skin itself: a small racer model (the parts a SkinController
// dresses) is put in the skin's meshes and materials, and the window pictures it in the icon
// (UiModelView), so the icon shows the skin as it looks on the track and a new skin needs no
// hand-drawn sprite.
#pragma once

#include "platform/engine.h"
#include "skins/skin_controller.h"
#include "skins/skin_item.h"

namespace stilts {

class SkinIcon : public Component {
 public:
  // Scene values: the icon's model, kept inactive out of the game view, and the look it has in
  // the scene (what a skin leaves out shows as that, not as the previous icon's skin).
  Ref<SkinController> model;
  SkinData sceneLook;

  /// Dresses the model in the skin's look; null shows the scene look.
  void Paint(const SkinItem* skin);
};

}  // namespace stilts
