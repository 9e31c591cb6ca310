#include "content/world_label.h"

#include <cmath>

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
