#include "skins/skin_icon.h"

#include <algorithm>

namespace stilts {

namespace {

void PaintPart(const Ref<UiImage>& part, const std::optional<std::vector<Material>>& materials,
               Color base) {
  UiImage* image = part.get();
  if (!image) return;
  if (materials && !materials->empty()) {
    image->color = materials->front().color;
    image->sprite = materials->front().texture;
  } else {
    image->color = base;
    image->sprite.clear();
  }
}

// Round meshes get a round body so the icon tells a ball from a block at a glance.
float Rounding(const std::optional<Mesh>& mesh, const UiImage& image) {
  const UiRect* rect = image.gameObject().GetComponent<UiRect>();
  const float half = rect ? std::min(rect->size.x, rect->size.y) / 2 : 8;
  if (!mesh) return half * 0.2f;
  const std::string& n = mesh->name;
  if (n == "sphere") return half;
  if (n == "capsule" || n == "cylinder") return half * 0.7f;
  if (n == "box") return half * 0.15f;
  return half * 0.4f;  // ramps and modelled shapes
}

}  // namespace

void SkinIcon::Paint(const SkinItem* skin) {
  const SkinData none;
  const SkinData& data = skin ? skin->GetSkinData() : none;
  PaintPart(body, data.CenterMaterials(), bodyBase);
  if (UiImage* b = body.get()) b->rounding = Rounding(data.Center(), *b);
  for (const Ref<UiImage>& leg : legs) PaintPart(leg, data.LegMaterials(), legBase);
  for (const Ref<UiImage>& foot : feet) {
    PaintPart(foot, data.FootMaterials(), footBase);
    if (UiImage* f = foot.get()) f->rounding = Rounding(data.FootTop(), *f);
  }
}

}  // namespace stilts
