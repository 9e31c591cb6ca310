// The UI canvas (origin bottom left, y up) fitted into a window of any size: 540 units wide and
// as tall as the window's shape asks (at least 960), one uniform scale; a window wider than 9:16
// gets bars at the sides.
#pragma once

#include <algorithm>

#include "platform/ui.h"

namespace stilts::render {

struct CanvasFit {
  float scale = 1, offsetX = 0, offsetY = 0;
  Vec2 canvas = Ui::kCanvas;

  /// The canvas a window of this size shows.
  static Vec2 CanvasFor(int width, int height) {
    if (width <= 0 || height <= 0) return Ui::kCanvas;
    float tall = Ui::kCanvas.x * static_cast<float>(height) / static_cast<float>(width);
    return {Ui::kCanvas.x, std::max(Ui::kCanvas.y, tall)};
  }
  /// Notch and gesture-bar margins (canvas units) of a phone this shape: only phones taller
  /// than 2:1 have them.
  static void SafeInsets(Vec2 canvas, float& top, float& bottom) {
    bool tallPhone = canvas.y / canvas.x > 2.0f;
    top = tallPhone ? 44.0f : 0.0f;
    bottom = tallPhone ? 28.0f : 0.0f;
  }

  static CanvasFit For(int width, int height) {
    CanvasFit f;
    f.canvas = CanvasFor(width, height);
    f.scale = std::max(std::min(width / f.canvas.x, height / f.canvas.y), 1e-6f);
    f.offsetX = (width - f.canvas.x * f.scale) * 0.5f;
    f.offsetY = (height - f.canvas.y * f.scale) * 0.5f;
    return f;
  }
  /// Window pixel (origin top left, y down) to canvas point.
  Vec2 ToCanvas(float px, float py) const {
    return {(px - offsetX) / scale, canvas.y - (py - offsetY) / scale};
  }
  /// Canvas point to window pixel.
  Vec2 ToPixels(Vec2 c) const {
    return {offsetX + c.x * scale, offsetY + (canvas.y - c.y) * scale};
  }
};

}  // namespace stilts::render
