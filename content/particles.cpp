/*
 * Keeps a ring of mesh objects and reuses them as short-lived pieces. A burst claims slots in
 * turn, building the ring on first use; each tick then moves, spins and shrinks the live ones
 * until their life runs out, when the object is switched off and kept for a later burst. The alive
 * count rises only when a dead slot is claimed and falls only on expiry, so a tick with nothing
 * alive returns at once.
 */
#include "content/particles.h"

#include <cmath>

#include "platform/render.h"

namespace stilts {

void ParticleSystem::BuildPool() {
  // Capacity is read once, at the first burst that is drawn. At least one slot is made, so the
  // modulo in Emit never divides by zero.
  pieces_.resize(static_cast<size_t>(std::max(capacity, 1)));
  for (size_t i = 0; i < pieces_.size(); ++i) {
    GameObject& o = world().CreateObject("Particle", &transform());
    o.AddComponent<MeshFilter>().mesh = {i % 3 == 0 ? "sphere" : "box"};
    auto& r = o.AddComponent<MeshRenderer>();
    r.castShadows = false;
    o.SetActive(false);
    pieces_[i].object = &o;
    pieces_[i].renderer = &r;
  }
}

float ParticleSystem::Random01() {
  // xorshift64*: cheap, and apart from the world's generator the race draws from.
  rng_ ^= rng_ >> 12;
  rng_ ^= rng_ << 25;
  rng_ ^= rng_ >> 27;
  // The top 24 bits over 2^24 give a value from 0 up to, but never reaching, 1.
  return static_cast<float>((rng_ * 2685821657736338717ull) >> 40) / static_cast<float>(1 << 24);
}

void ParticleSystem::Emit(const Burst& b) {
  if (!world().isRendered()) return;
  if (pieces_.empty()) BuildPool();
  for (int n = 0; n < b.count; ++n) {
    Piece& p = pieces_[next_];
    next_ = (next_ + 1) % pieces_.size();
    // A piece overwritten in flight is already counted.
    if (!p.live) ++alive_;
    float a = Random01() * 6.2831853f, r = 0.35f + 0.65f * Random01();
    p.velocity = Vec3{std::cos(a) * b.speed * r, b.lift * (0.6f + 0.6f * Random01()),
                      std::sin(a) * b.speed * r} +
                 b.drift;
    p.spin = {Random01() * 720 - 360, Random01() * 720 - 360, Random01() * 720 - 360};
    p.age = 0;
    p.life = b.life * (0.7f + 0.6f * Random01());
    p.size = b.size * (0.7f + 0.6f * Random01());
    p.live = true;
    Color c = b.palette && b.paletteSize > 0 ? b.palette[n % b.paletteSize] : b.color;
    p.renderer->materials[0].color = c;
    p.object->transform().SetLocalPosition(b.at - transform().position());
    p.object->transform().SetLocalScale(Vec3::One() * p.size);
    p.object->SetActive(true);
  }
}

void ParticleSystem::onTick() {
  if (alive_ == 0) return;
  float dt = world().time().deltaTime;
  for (Piece& p : pieces_) {
    if (!p.live) continue;
    p.age += dt;
    if (p.age >= p.life) {
      p.live = false;
      --alive_;
      p.object->SetActive(false);
      continue;
    }
    p.velocity.y -= gravity * dt;
    p.velocity = p.velocity * (1 - 1.2f * dt);  // air: confetti floats, sparks settle
    Transform& t = p.object->transform();
    t.SetLocalPosition(t.localPosition() + p.velocity * dt);
    t.SetLocalEulerAngles(t.localEulerAngles() + p.spin * dt);
    // k falls from 1 towards 0, and its root keeps pieces large for longer: at three quarters of
    // the life the scale is still half.
    float k = 1 - p.age / p.life;
    t.SetLocalScale(Vec3::One() * (p.size * std::sqrt(k)));
  }
}

}  // namespace stilts
