// A skin's icon drawn from the skin itself: a small front view of the racer (body, the cross of
// legs, four feet) in the skin's own colours, textures and body shape, so a new skin needs no
// hand-drawn sprite.
#pragma once

#include <array>

#include "platform/engine.h"
#include "platform/ui.h"
#include "skins/skin_item.h"

namespace stilts {

class SkinIcon : public Component {
 public:
  // Scene values: the icon's parts, laid out by the scene.
  Ref<UiImage> body;
  std::array<Ref<UiImage>, 2> legs;
  std::array<Ref<UiImage>, 4> feet;
  /// Colours of a part whose skin leaves it unset (the racer's scene look).
  Color bodyBase = Color::White(), legBase{0.25f, 0.27f, 0.32f, 1}, footBase = Color::White();

  /// Paints the skin's look; null paints the scene look.
  void Paint(const SkinItem* skin);
};

}  // namespace stilts
