// The UI canvas (540×960 units, origin bottom left, y up) fitted into a window of any size: one
// uniform scale, centred, with bars on the long side.
#pragma once

#include <algorithm>

#include "platform/ui.h"

namespace stilts::render {

struct CanvasFit {
  float scale = 1, offsetX = 0, offsetY = 0;

  static CanvasFit For(int width, int height) {
    CanvasFit f;
    f.scale = std::max(std::min(width / Ui::kCanvas.x, height / Ui::kCanvas.y), 1e-6f);
    f.offsetX = (width - Ui::kCanvas.x * f.scale) * 0.5f;
    f.offsetY = (height - Ui::kCanvas.y * f.scale) * 0.5f;
    return f;
  }
  /// Window pixel (origin top left, y down) to canvas point.
  Vec2 ToCanvas(float px, float py) const {
    return {(px - offsetX) / scale, Ui::kCanvas.y - (py - offsetY) / scale};
  }
  /// Canvas point to window pixel.
  Vec2 ToPixels(Vec2 c) const {
    return {offsetX + c.x * scale, offsetY + (Ui::kCanvas.y - c.y) * scale};
  }
};

}  // namespace stilts::render
