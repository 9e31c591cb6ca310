// Bursts of small pieces over the menus (a chest opening, the stairs' multiplier): UI images from
// a fixed pool, thrown from a point of the canvas, falling and shrinking away above every menu.
// They take no touches, draw their randomness from a generator of their own and are built on the
// first burst of a drawn frame only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"

namespace stilts {

class UiBurst : public Behaviour {
 public:
  int capacity = 64;
  /// Above the pause menu and every popup.
  int layer = 60;
  float gravity = 1400;  // canvas units per second squared

  UiBurst() { SetTickingOnlyWhenDrawn(true); }

  /// `count` pieces from `at` (canvas units), each taking the palette's colours in turn.
  void Emit(Vec2 at, int count, const Color* palette, int paletteSize, float speed = 520);
  int alive() const { return alive_; }

  void onTick() override;

 private:
  struct Piece {
    UiRect* rect = nullptr;
    UiImage* image = nullptr;
    Vec2 velocity{};
    float age = 0, life = 0, size = 0;
    bool live = false;
  };
  void Build();
  float Random01();

  std::vector<Piece> pieces_;
  size_t next_ = 0;
  int alive_ = 0;
  uint64_t rng_ = 0xA0761D6478BD642Full;
};

/// The centre of a UI element on the canvas, where a burst over it starts.
Vec2 CanvasCentre(const GameObject& element);

}  // namespace stilts
