// Touch input: this frame's finger, handed on to the UI model.
#include "platform/input.h"
#include "platform/ui.h"

namespace stilts {

void TouchInput::Press(Vec2 p) {
  position_ = p;
  held_ = true;
  // Judged before the UI sees the press, which may select or deselect a field. Of several presses
  // in one frame, one the UI did not take is the game's.
  const bool taken = world_->ui().IsPointOverUi(p) || world_->ui().HasSelection();
  pending_.uiTookPress = (pending_.pressed ? pending_.uiTookPress : true) && taken;
  pending_.pressed = true;
  world_->ui().PointerDown(p);
  if (!polling_) EndPoll();
}

void TouchInput::Release(Vec2 p) {
  position_ = p;
  held_ = false;
  pending_.released = true;
  world_->ui().PointerUp(p);
  if (!polling_) EndPoll();
}

void TouchInput::EndPoll() {
  polling_ = false;
  frame_ = pending_;
  frame_.held = held_;
  frame_.position = position_;
  pending_ = {};
  if (!frame_.pressed) return;
  for (size_t i = 0; i < readers_.size(); ++i) readers_[i](frame_);
}

}  // namespace stilts
