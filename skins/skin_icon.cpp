#include "skins/skin_icon.h"

namespace stilts {

void SkinIcon::Paint(const SkinItem* skin) {
  SkinController* m = model.get();
  if (!m) return;
  // Skins layer on a racer; an icon stands for one skin alone, so it starts from the scene look.
  m->SetSkin(sceneLook);
  if (skin) m->SetSkin(skin->GetSkinData());
}

}  // namespace stilts
