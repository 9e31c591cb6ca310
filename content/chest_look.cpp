#include "content/chest_look.h"

#include "progression/chests.h"

namespace stilts {

namespace {
constexpr float kLidRaise = 16;  // canvas units the lid lifts when the chest opens
}  // namespace

void ChestLook::onTick() {
  if (!chest) return;
  const int open = chest->rewardGived ? 1 : 0;
  if (open == shown_) return;
  if (lid) {
    Vec3 at = lid->transform().localPosition();
    if (shown_ != -1) at.y += open ? kLidRaise : -kLidRaise;
    lid->transform().SetLocalPosition(at);
  }
  if (lock) lock->SetActive(!open);
  if (plate) plate->SetActive(open);
  shown_ = open;
}

}  // namespace stilts
