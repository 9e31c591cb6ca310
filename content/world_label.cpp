#include "content/world_label.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/render.h"
#include "platform/ui.h"

namespace stilts {

bool WorldLabel::Project(const Camera& cam, Vec3 p, Vec2& canvas) {
  Transform& t = cam.transform();
  Vec3 v = t.rotation().Inverse() * (p - cam.ViewPosition());
  if (v.z < 0.1f) return false;
  const Ui& ui = cam.world().ui();
  Vec2 size = ui.canvas();
  // The view fills the window, the canvas stands centred in it: a landscape view reaches past
  // the canvas's sides, and its lens shift moves the picture by a share of the view's size.
  float aspect = ui.viewAspect();
  float tanHalf = cam.TanHalfY(aspect);
  float nx = v.x / (v.z * tanHalf * aspect) + cam.lensShiftX;
  float ny = v.y / (v.z * tanHalf) + cam.lensShiftY;
  canvas = {0.5f * size.x + nx * 0.5f * size.y * aspect, (ny + 1) * 0.5f * size.y};
  return true;
}

bool WorldLabel::ScreenBox(const Camera& camera, GameObject& root, Rect& box) {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  std::vector<GameObject*> open{&root};
  while (!open.empty()) {
    GameObject& o = *open.back();
    open.pop_back();
    if (!o.activeInHierarchy()) continue;
    for (Transform* c : o.transform().children()) open.push_back(&c->gameObject());
    auto* r = o.GetComponent<MeshRenderer>();
    if (!r || !r->enabled) continue;
    for (int k = 0; k < 8; ++k) {
      Vec3 corner{k & 1 ? 0.5f : -0.5f, k & 2 ? 0.5f : -0.5f, k & 4 ? 0.5f : -0.5f};
      Vec2 c;
      if (!Project(camera, o.transform().TransformPoint(corner), c)) return false;
      x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
      y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
    }
  }
  box = {x0, y0, x1 - x0, y1 - y0};
  return x1 > x0;
}

void WorldLabel::onTick() {
  // Only a drawn frame shows the label; headless runs skip the projection.
  if (!world().isRendered() || !target) return;
  if (!camera_) camera_ = world().FindComponent<Camera>();
  Vec2 c;
  if (!camera_ || !Project(*camera_, target->transform().position() + offset, c))
    c = {-1000, -1000};
  transform().SetLocalPosition({c.x, c.y, 0});
}

}  // namespace stilts
