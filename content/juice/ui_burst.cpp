/*
 * Throws small UI pieces from a canvas point and moves them until they expire. Emit builds the
 * pool on first use and then restarts pieces in ring order, while onTick ages, moves, shrinks and
 * hides them. Both keep alive_ equal to the number of live pieces, which lets an idle tick return
 * at once.
 */
#include "content/juice/ui_burst.h"

#include <algorithm>
#include <cmath>

namespace stilts {

// An element without a UiRect gives {0, 0}, the canvas origin.
Vec2 CanvasCentre(const GameObject& element) {
  const auto* rect = element.GetComponent<UiRect>();
  if (!rect) return {};
  Rect r = rect->CanvasRect();
  return {r.x + r.w * 0.5f, r.y + r.h * 0.5f};
}

// Keeps the top 24 bits, which a float holds exactly, so the result stays below 1. The state must
// never be zero, or it would stay zero.
float UiBurst::Random01() {
  rng_ ^= rng_ >> 12;
  rng_ ^= rng_ << 25;
  rng_ ^= rng_ >> 27;
  return static_cast<float>((rng_ * 2685821657736338717ull) >> 40) / static_cast<float>(1 << 24);
}

void UiBurst::Build() {
  // A bare root at the canvas's lower left: a piece's local position is its canvas point.
  auto& root = gameObject().AddComponent<UiRect>();
  root.anchor = root.pivot = {0, 0};
  root.size = {0, 0};
  // At least one piece, so the modulo in Emit never divides by zero.
  pieces_.resize(static_cast<size_t>(std::max(capacity, 1)));
  for (Piece& p : pieces_) {
    GameObject& o = world().CreateObject("BurstPiece", &transform());
    p.rect = &o.AddComponent<UiRect>();
    p.rect->anchor = {0, 0};
    p.rect->layer = layer;
    p.image = &o.AddComponent<UiImage>();
    p.image->rounding = 3;
    o.SetActive(false);
  }
}

void UiBurst::Emit(Vec2 at, int count, const Color* palette, int paletteSize, float speed) {
  if (!world().isRendered() || paletteSize <= 0) return;
  if (pieces_.empty()) Build();
  for (int n = 0; n < count; ++n) {
    Piece& p = pieces_[next_];
    next_ = (next_ + 1) % pieces_.size();
    // A piece still in flight is taken over without being counted twice: with 64 pieces, three
    // quick bursts of 30 reuse 26 and alive_ stays at 64.
    if (!p.live) ++alive_;
    float a = Random01() * 6.2831853f, r = 0.4f + 0.6f * Random01();
    // Mostly upwards, so the pieces rise over what opened before they fall.
    p.velocity = {std::cos(a) * speed * r, std::fabs(std::sin(a)) * speed * r + speed * 0.35f};
    p.age = 0;
    p.life = 0.55f + 0.35f * Random01();
    p.size = 9 + 9 * Random01();
    p.live = true;
    p.image->color = palette[n % paletteSize];
    p.rect->size = {p.size, p.size};
    p.rect->transform().SetLocalPosition({at.x, at.y, 0});
    p.rect->gameObject().SetActive(true);
  }
}

void UiBurst::onTick() {
  if (alive_ == 0) return;
  // Menus run while the world stands still (a paused race): the burst keeps the frame's time.
  float dt = world().paused() ? 1.0f / 60 : world().time().deltaTime;
  for (Piece& p : pieces_) {
    if (!p.live) continue;
    p.age += dt;
    if (p.age >= p.life) {
      p.live = false;
      --alive_;
      p.rect->gameObject().SetActive(false);
      continue;
    }
    p.velocity.y -= gravity * dt;
    Transform& t = p.rect->transform();
    Vec3 at = t.localPosition();
    t.SetLocalPosition({at.x + p.velocity.x * dt, at.y + p.velocity.y * dt, 0});
    float k = 1 - p.age / p.life;
    p.rect->size = Vec2{p.size, p.size} * std::sqrt(k);
    // Opaque until 40% of the life is left, then fading to nothing; this replaces the palette's
    // own alpha.
    p.image->color.a = std::min(1.0f, k * 2.5f);
  }
}

}  // namespace stilts
