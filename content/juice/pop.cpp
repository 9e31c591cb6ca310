#include "content/juice/pop.h"

#include <cmath>

namespace stilts {

void Pop::Play() {
  if (!world().isRendered()) return;
  if (t_ < 0) rest_ = transform().localScale();
  t_ = 0;
  SetTicking(true);
}

void Pop::onTick() {
  if (t_ < 0) return;
  t_ += world().time().deltaTime;
  if (t_ >= seconds) {
    transform().SetLocalScale(rest_);
    t_ = -1;
    SetTicking(false);
    return;
  }
  // Up fast, down a little slower: the peak comes at a third of the way.
  float u = t_ / seconds;
  float k = u < 0.33f ? u / 0.33f : 1 - (u - 0.33f) / 0.67f;
  transform().SetLocalScale(rest_ * (1 + (peak - 1) * std::sin(k * 1.5707963f)));
}

}  // namespace stilts
