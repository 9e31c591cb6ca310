// Particles: small coloured pieces thrown from a point that fall, spin and shrink away (coin
// pickups, the perfect start, boosts, confetti on a win). They are scene objects without
// colliders from a fixed pool, drawn like any mesh; nothing in the race reads them, and they
// draw their randomness from a generator of their own, so a race runs the same with or without.
// Headless (nothing draws the world) a burst does nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine.h"

namespace stilts {

class MeshRenderer;

class ParticleSystem : public Behaviour {
 public:
  /// Pieces alive at once at most; a burst beyond it reuses the oldest.
  int capacity = 192;
  float gravity = 14;

  struct Burst {
    Vec3 at;
    int count = 12;
    Color color = Color::White();
    /// Several colours (confetti): each piece takes one in turn.
    const Color* palette = nullptr;
    int paletteSize = 0;
    float speed = 5;    // sideways spread, units per second
    float lift = 6;     // upward push
    Vec3 drift{};       // added to every piece's velocity
    float life = 0.8f;  // seconds
    float size = 0.25f;
  };
  void Emit(const Burst& b);
  int alive() const { return alive_; }

  void onTick() override;

 private:
  struct Piece {
    GameObject* object = nullptr;
    MeshRenderer* renderer = nullptr;
    Vec3 velocity{};
    Vec3 spin{};
    float age = 0, life = 0, size = 0;
    bool live = false;
  };
  void BuildPool();
  float Random01();

  std::vector<Piece> pieces_;
  size_t next_ = 0;
  int alive_ = 0;
  uint64_t rng_ = 0x9E3779B97F4A7C15ull;
};

}  // namespace stilts
