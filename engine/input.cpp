// Touch input: this frame's finger, handed on to the UI model.
#include "platform/input.h"
#include "platform/ui.h"

namespace stilts {

void TouchInput::Press(Vec2 p) {
  position_ = p;
  held_ = true;
  downThisFrame_ = true;
  Finger f{0, p, world_->ui().IsPointOverUi(p)};
  for (size_t i = 0; i < fingerDown_.size(); ++i) fingerDown_[i](f);
  world_->ui().PointerDown(p);
}

void TouchInput::Release(Vec2 p) {
  position_ = p;
  held_ = false;
  upThisFrame_ = true;
  world_->ui().PointerUp(p);
}

}  // namespace stilts
