/*
 * Writes a skin record onto the seven parts of a model and reads one back from them. Both
 * directions skip unset references, and SetSkin touches a part only when the record has something
 * for it, so calls build on what earlier ones left. One foot list goes to four renderers and one
 * leg list to two, so CurrentLook reads just one renderer of each group.
 */
#include "skins/skin_controller.h"

namespace stilts {

namespace {

void PutMesh(const Ref<MeshFilter>& part, const std::optional<Mesh>& mesh) {
  if (!mesh) return;
  if (MeshFilter* f = part.get()) f->mesh = *mesh;
}

// An empty list counts as absent, so a record cannot strip a part of its materials.
bool HasEntries(const std::optional<std::vector<Material>>& list) {
  return list && !list->empty();
}

void PutMaterials(const Ref<MeshRenderer>& part, const std::vector<Material>& materials) {
  if (MeshRenderer* r = part.get()) r->materials = materials;
}

}  // namespace

void SkinController::SetSkin(const SkinData& skinData) {
  PutMesh(center, skinData.Center());
  PutMesh(footTop, skinData.FootTop());
  PutMesh(footBottom, skinData.FootBottom());
  PutMesh(footFront, skinData.FootFront());
  PutMesh(footBack, skinData.FootBack());
  PutMesh(legVertical, skinData.LegVertical());
  PutMesh(legHorizontal, skinData.LegHorizontal());

  if (HasEntries(skinData.CenterMaterials()))
    PutMaterials(centerRenderer, *skinData.CenterMaterials());
  if (HasEntries(skinData.FootMaterials())) {
    const auto& feet = *skinData.FootMaterials();
    PutMaterials(footBackRenderer, feet);
    PutMaterials(footBottomRenderer, feet);
    PutMaterials(footFrontRenderer, feet);
    PutMaterials(footTopRenderer, feet);
  }
  // Leg colours are part of every skin's look: a skin that recoloured all but the legs would
  // leave the previous skin's legs on it.
  if (HasEntries(skinData.LegMaterials())) {
    const auto& legs = *skinData.LegMaterials();
    PutMaterials(legVerticalRenderer, legs);
    PutMaterials(legHorizontalRenderer, legs);
  }
}

// An unset reference gives nullopt, but a renderer without materials gives a present, empty list.
// SetSkin skips that as well, so putting such a look back leaves the materials worn by then in
// place.
SkinData SkinController::CurrentLook() const {
  auto mesh = [](const Ref<MeshFilter>& f) -> std::optional<Mesh> {
    if (const MeshFilter* m = f.get()) return m->mesh;
    return std::nullopt;
  };
  auto materials = [](const Ref<MeshRenderer>& r) -> std::optional<std::vector<Material>> {
    if (const MeshRenderer* m = r.get()) return m->materials;
    return std::nullopt;
  };
  SkinData look;
  look.center = mesh(center);
  look.footTop = mesh(footTop);
  look.footBottom = mesh(footBottom);
  look.footFront = mesh(footFront);
  look.footBack = mesh(footBack);
  look.legVertical = mesh(legVertical);
  look.legHorizontal = mesh(legHorizontal);
  look.centerMaterials = materials(centerRenderer);
  look.footMaterials = materials(footTopRenderer);
  look.legMaterials = materials(legVerticalRenderer);
  return look;
}

}  // namespace stilts
