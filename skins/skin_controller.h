// Dresses one racer model (the player's racer, a bot, the skin panel's preview) in a skin.
#pragma once

#include "platform/engine.h"
#include "platform/render.h"
#include "skins/skin_item.h"

namespace stilts {

class SkinController : public Behaviour {
 public:
  // The racer's seven parts; the scene points them at the model's objects. An unset reference
  // is skipped.
  Ref<MeshFilter> center;
  Ref<MeshFilter> footTop;
  Ref<MeshFilter> footBottom;
  Ref<MeshFilter> footFront;
  Ref<MeshFilter> footBack;
  Ref<MeshFilter> legVertical;
  Ref<MeshFilter> legHorizontal;
  Ref<MeshRenderer> centerRenderer;
  Ref<MeshRenderer> footTopRenderer;
  Ref<MeshRenderer> footBottomRenderer;
  Ref<MeshRenderer> footFrontRenderer;
  Ref<MeshRenderer> footBackRenderer;
  Ref<MeshRenderer> legVerticalRenderer;
  Ref<MeshRenderer> legHorizontalRenderer;

  /// Puts the record's meshes and non-empty material lists on the parts. Whatever the record
  /// leaves out keeps what the previous skin (or the scene) gave it, so skins layer.
  void SetSkin(const SkinData& skinData);
  /// The meshes and materials the parts wear now, as a record that SetSkin puts back (legs
  /// and feet as the vertical leg and the top foot wear them). Unset parts are left out.
  SkinData CurrentLook() const;
};

}  // namespace stilts
