#include "content/scenery.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/render.h"

namespace stilts {

namespace {

// The race's own generator must not move for a look, so scenery draws from its own, seeded by
// what the level is.
class Dice {
 public:
  explicit Dice(const LevelData& level) {
    for (char c : level.name) state_ = (state_ ^ static_cast<uint8_t>(c)) * 1099511628211ull;
    state_ ^= static_cast<uint64_t>(level.finishZ * 16) * 0x9E3779B97F4A7C15ull;
    state_ |= 1;
  }
  float Uniform(float a, float b) {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    const float u =
        static_cast<float>((state_ * 2685821657736338717ull) >> 40) / static_cast<float>(1 << 24);
    return a + (b - a) * u;
  }
  bool Chance(float p) { return Uniform(0, 1) < p; }

 private:
  uint64_t state_ = 14695981039346656037ull;
};

Color Shade(Color c, float k) {
  return {std::min(c.r * k, 1.0f), std::min(c.g * k, 1.0f), std::min(c.b * k, 1.0f), c.a};
}

Color Mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}

class Fields {
 public:
  Fields(World& w, Transform& parent) : w_(w), parent_(parent) {}
  /// The field of `mesh` chequered in `checker`-wide squares (0: plain).
  SceneryField& Of(const std::string& mesh, float checker = 0) {
    for (SceneryField* f : fields_)
      if (f->mesh.name == mesh && f->checker == checker) return *f;
    GameObject& o = w_.CreateObject("Scenery " + mesh, &parent_);
    SceneryField& f = o.AddComponent<SceneryField>();
    f.mesh = {mesh};
    f.checker = checker;
    f.checkerShade = 0.7f;
    fields_.push_back(&f);
    return f;
  }
  void Add(const std::string& mesh, Vec3 at, Vec3 scale, Color c, Vec3 turn = {}) {
    Of(mesh).items.push_back({at, turn, scale, c});
  }

 private:
  World& w_;
  Transform& parent_;
  std::vector<SceneryField*> fields_;
};

constexpr float kGroundY = -22;        // the land or sea, far below the floating track
constexpr float kPrismHeight = 1.16f;  // models/hex_prism.obj, end to end

// One prop of the theme's kit standing on ground at `base`, at most `height` tall.
void Prop(Fields& add, Dice& d, const ThemeData& t, Vec3 base, float height) {
  const float turn = d.Uniform(0, 360);
  const Color a = Shade(t.propA, d.Uniform(0.85f, 1.1f)),
              b = Shade(t.propB, d.Uniform(0.85f, 1.1f));
  switch (t.kit) {
    case SceneryKit::Trees: {
      const float trunk = height * 0.35f, crown = height * 0.65f;
      add.Add("cylinder", base + Vec3{0, trunk / 2, 0}, {0.5f, trunk, 0.5f},
              Color{0.45f, 0.3f, 0.2f, 1});
      if (d.Chance(0.5f))  // a round tree
        add.Add("sphere", base + Vec3{0, trunk + crown * 0.4f, 0}, Vec3{1, 1, 1} * crown,
                d.Chance(0.5f) ? a : b);
      else  // a pine: the gem stood on its point upside down
        add.Add("models/gem.obj", base + Vec3{0, trunk + crown * 0.45f, 0},
                {crown * 1.4f, crown * 1.2f, crown * 1.4f}, d.Chance(0.5f) ? a : b, {180, turn, 0});
      break;
    }
    case SceneryKit::Rocks:
    case SceneryKit::Dunes: {
      const float s = height * 0.6f;
      if (t.kit == SceneryKit::Dunes && d.Chance(0.6f)) {
        add.Add("sphere", base, {s * 2.4f, s * 0.9f, s * 3.0f}, a, {0, turn, 0});
      } else {
        add.Add("models/rock.obj", base + Vec3{0, s * 0.3f, 0}, Vec3{1.2f, 1, 1.2f} * s,
                d.Chance(0.6f) ? a : b, {0, turn, 0});
      }
      if (t.kit == SceneryKit::Rocks && d.Chance(0.4f))  // a bush at the foot
        add.Add("sphere", base + Vec3{s * 0.6f, 0.2f, 0}, Vec3{1.2f, 0.8f, 1.2f} * (s * 0.5f), b);
      break;
    }
    case SceneryKit::Crystals:
      for (int k = 0; k < 3; ++k) {
        const float h = height * d.Uniform(0.5f, 1.0f), lean = d.Uniform(-20, 20);
        add.Add("models/gem.obj", base + Vec3{d.Uniform(-1, 1), h * 0.45f, d.Uniform(-1, 1)},
                {h * 0.45f, h, h * 0.45f}, k % 2 ? a : b, {lean, turn + k * 60.0f, -lean});
      }
      break;
    case SceneryKit::Pillars:
      add.Add("models/hex_prism.obj", base + Vec3{0, height / 2, 0},
              {height * 0.35f, height / kPrismHeight, height * 0.35f}, d.Chance(0.5f) ? a : b,
              {0, turn, 0});
      add.Add("models/hex_prism.obj", base + Vec3{0, height + 0.2f, 0},
              {height * 0.42f, 0.4f, height * 0.42f}, Shade(b, 0.8f), {0, turn + 30, 0});
      break;
    case SceneryKit::Icebergs:
      add.Add("models/gem.obj", base + Vec3{0, height * 0.2f, 0},
              {height * 0.9f, height * 0.8f, height * 0.9f}, d.Chance(0.5f) ? a : b,
              {180, turn, 0});
      break;
  }
}

// The floor's lowest underside across the corridor at `z`, or nothing when no piece covers it.
bool UnderTrack(const LevelData& level, float z, float& bottom) {
  bool any = false;
  for (const PieceData& p : level.track) {
    if (p.rotation != Vec3{} || std::fabs(p.position.z - z) > p.size.z / 2) continue;
    const float b = p.position.y - p.size.y / 2;
    bottom = any ? std::min(bottom, b) : b;
    any = true;
  }
  return any;
}

}  // namespace

void BuildScenery(World& world, Transform& parent, const LevelData& level, const ThemeData& t) {
  if (!world.isRendered()) return;
  GameObject& root = world.CreateObject("Scenery", &parent);
  Fields add(world, root.transform());
  Dice d(level);
  const float from = -60, to = level.finishZ + 160;
  const float length = to - from, mid = (from + to) / 2;

  // Land or sea far below, chequered in fields (or in waves) so it shows its speed as well.
  {
    GameObject& o = world.CreateObject("SceneryGround", &root.transform());
    o.transform().SetLocalPosition({0, kGroundY - 0.5f, mid});
    o.transform().SetLocalScale({900, 1, length + 700});
    o.AddComponent<MeshFilter>().mesh = {"box"};
    auto& r = o.AddComponent<MeshRenderer>();
    r.castShadows = false;
    r.materials = {Material{"SceneryGround", t.below, "", t.water ? 3.0f : 7.0f, 0.8f}};
  }

  // Islands (or cliffs) on both sides, their tops below the floor near it and higher farther
  // out, each with props; far enough out that nothing reaches the racers' corridor.
  for (float side : {-1.0f, 1.0f})
    for (float z = from; z < to;) {
      const float w = d.Uniform(5, 11), deep = d.Uniform(5, 10);
      const float x = side * (kSceneryClearX + w / 2 + d.Uniform(0.5f, 6));
      const float near = std::fabs(x) - w / 2 - kSceneryClearX;  // its gap from the corridor
      const float top = std::min(-1.5f - d.Uniform(0, 5) + near * 0.8f, 4.0f);
      const float h = top - kGroundY;
      const Color rock = Shade(Mix(t.below, t.far, 0.35f), d.Uniform(0.85f, 1.05f));
      // Their faces in blocks of stone, so a cliff beside a tall phone's view is not a flat wall.
      add.Of("box", 1.6f)
          .items.push_back({{x, kGroundY + h / 2, z + deep / 2},
                            {0, d.Uniform(-12, 12), 0},
                            {w, h, deep},
                            rock});
      // A cap of grass, sand or snow on the rock: the land's colour, or over the sea the props'.
      add.Add("box", {x, top + 0.15f, z + deep / 2}, {w * 0.98f, 0.3f, deep * 0.98f},
              t.water ? t.propB : Shade(t.below, 1.15f), {0, 0, 0});
      const int props = d.Chance(0.8f) ? 1 + static_cast<int>(d.Uniform(0, 2.99f)) : 0;
      for (int k = 0; k < props; ++k)
        Prop(add, d, t,
             {x + d.Uniform(-w / 2.5f, w / 2.5f), top + 0.3f, z + d.Uniform(1, deep - 1)},
             d.Uniform(2.5f, 5.5f));
      z += deep + d.Uniform(1, 7);
    }

  // Props scattered on the land below and farther out, under the floating track's sides.
  for (int k = 0; k < 40; ++k) {
    const float side = k % 2 ? 1.0f : -1.0f;
    Prop(add, d, t, {side * d.Uniform(24, 70), kGroundY, d.Uniform(from, to)}, d.Uniform(5, 12));
  }

  // Supports under the floor, where there is one to carry.
  for (float z = 10; z < level.finishZ; z += 30) {
    float bottom = 0;
    if (!UnderTrack(level, z, bottom)) continue;
    const float h = bottom - kGroundY - 0.05f;
    add.Add("models/hex_prism.obj", {0, kGroundY + h / 2, z}, {2.2f, h / kPrismHeight, 2.2f},
            Shade(t.far, 0.8f));
  }

  // Clouds high over the sides, and far silhouettes beyond the finish and along the horizon.
  if (t.clouds)
    for (int k = 0; k < 90; ++k) {
      // Most of them low over the far track, where a tall phone shows open sky.
      const float side = k % 2 ? 1.0f : -1.0f, s = d.Uniform(5, 11);
      const Vec3 at{side * d.Uniform(12, 60), d.Uniform(19, 34), d.Uniform(from + 40, to + 200)};
      for (int puff = 0; puff < 3; ++puff)
        add.Add("sphere", at + Vec3{(puff - 1) * s * 0.9f, puff == 1 ? s * 0.25f : 0, 0},
                {s * (puff == 1 ? 1.5f : 1.1f), s * 0.7f, s}, {1, 1, 1, 1});
    }
  // Hills or crags along the horizon, near enough that the fog leaves their outline.
  for (int k = 0; k < 60; ++k) {
    const float side = k % 2 ? 1.0f : -1.0f, h = d.Uniform(25, 70), w = d.Uniform(40, 90);
    const Vec3 at{side * d.Uniform(110, 200), kGroundY + h * 0.2f, d.Uniform(from, to + 250)};
    add.Add(t.kit == SceneryKit::Crystals ? "models/gem.obj" : "sphere", at, {w, h, w * 0.7f},
            Shade(t.far, d.Uniform(0.85f, 1.05f)),
            t.kit == SceneryKit::Crystals ? Vec3{180, 0, 0} : Vec3{});
  }
}

void SceneryBuilder::onTick() {
  if (!world().isRendered()) return;
  if (level && theme) BuildScenery(world(), transform(), *level, *theme);
  level.reset();
  SetTicking(false);
}

}  // namespace stilts
