#include "content/level.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "bots/bot_ai.h"
#include "content/scenery.h"
#include "core/decorations.h"
#include "data/data_node.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "race/finish_line.h"

namespace stilts {

namespace {

GameObject& Box(World& w, Transform& parent, const std::string& name, const PieceData& p,
                const std::string& tag = {}) {
  GameObject& o = w.CreateObject(name, &parent);
  o.transform().SetLocalPosition(p.position);
  o.transform().SetLocalEulerAngles(p.rotation);
  o.transform().SetLocalScale(p.size);
  if (!tag.empty()) o.SetTag(tag);
  o.AddComponent<MeshFilter>().mesh = {"box"};
  o.AddComponent<MeshRenderer>().materials = {Material{name, p.color, ""}};
  return o;
}

// A box that is only seen: no collider, no shadow.
GameObject& Look(World& w, Transform& parent, const std::string& name, Vec3 at, Vec3 size, Color c,
                 bool shadow = false) {
  GameObject& o = w.CreateObject(name, &parent);
  o.transform().SetLocalPosition(at);
  o.transform().SetLocalScale(size);
  o.AddComponent<MeshFilter>().mesh = {"box"};
  auto& r = o.AddComponent<MeshRenderer>();
  r.materials = {Material{name, c, ""}};
  r.castShadows = shadow;
  return o;
}

Color Opaque(Color c, float shade) {
  return {c.r * shade, c.g * shade, c.b * shade, 1};
}

// An overhead wall is drawn as what the legs meet: a hazard-striped beam along its lower edge,
// as wide and deep as the wall, hung from a post at each end. The rest of the wall is not drawn:
// a slab reaching far above the racers would only hide the track.
void DecorateObstacle(World& w, Transform& rt, const PieceData& p, const ThemeData& theme) {
  const float bottom = p.position.y - p.size.y / 2, top = p.position.y + p.size.y / 2;
  // Stripes narrow enough to read across a phone's screen when the bar passes close overhead.
  const int stripes = std::max(2, static_cast<int>(p.size.x / 0.45f));
  const float sw = p.size.x / static_cast<float>(stripes);
  const float band = std::min(1.1f, p.size.y);
  for (int k = 0; k < stripes; ++k) {
    float x = p.position.x - p.size.x / 2 + sw * (static_cast<float>(k) + 0.5f);
    Color c = k % 2 ? theme.stripeB : theme.stripeA;
    Look(w, rt, "HazardStripe", {x, bottom + band / 2, p.position.z}, {sw, band, p.size.z}, c,
         true);
  }
  // Laid in plates: a beam passing under the camera fills the lower screen.
  GameObject& beam =
      Look(w, rt, "BeamTop", {p.position.x, bottom + band + 0.06f, p.position.z},
           {p.size.x + 0.2f, 0.12f, p.size.z + 0.1f}, Opaque(theme.beam, 0.8f), true);
  Material& plates = beam.GetComponent<MeshRenderer>()->materials[0];
  plates.checker = 0.6f;
  plates.checkerShade = 0.8f;
  for (float side : {-1.0f, 1.0f}) {
    float x = p.position.x + side * (p.size.x / 2 + 0.3f);
    float h = std::min(top, bottom + band + 0.8f);
    Look(w, rt, "GatePost", {x, h / 2, p.position.z}, {0.5f, h, 0.6f}, {0.85f, 0.87f, 0.9f, 1},
         true);
  }
}

// A boost pad is a glowing strip on the track with arrows; its trigger volume stays unseen.
void DecorateBooster(World& w, Transform& rt, const PieceData& p) {
  const float ground = p.position.y - p.size.y / 2 + 0.03f;
  const float width = std::min(p.size.x * 0.8f, p.size.x - 1);
  Look(w, rt, "BoostStrip", {p.position.x, ground, p.position.z}, {width, 0.05f, p.size.z * 0.9f},
       {1.0f, 0.9f, 0.35f, 1});
  const int arrows = std::max(1, static_cast<int>(p.size.z / 2.6f));
  for (int k = 0; k < arrows; ++k) {
    float z = p.position.z - p.size.z * 0.45f +
              (static_cast<float>(k) + 0.5f) * (p.size.z * 0.9f / static_cast<float>(arrows));
    for (float side : {-1.0f, 1.0f}) {
      GameObject& o = w.CreateObject("BoostArrow", &rt);
      o.transform().SetLocalPosition({p.position.x + side * width * 0.13f, ground + 0.04f, z});
      o.transform().SetLocalEulerAngles({0, side * 45.0f, 0});
      o.transform().SetLocalScale({width * 0.34f, 0.04f, 0.35f});
      o.AddComponent<MeshFilter>().mesh = {"box"};
      auto& r = o.AddComponent<MeshRenderer>();
      r.materials = {Material{"BoostArrow", {1.0f, 0.48f, 0.08f, 1}, ""}};
      r.castShadows = false;
    }
  }
}

// A chequered arch over the line and a chequered strip on the track.
void BuildFinishArch(World& w, Transform& line) {
  // The line object stands 4 above the track.
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 12; ++col) {
      Color c = (row + col) % 2 ? Color{0.08f, 0.08f, 0.1f, 1} : Color::White();
      Look(w, line, "ArchTile", {-5.5f + static_cast<float>(col), 5.3f - 0.6f * row, 0},
           {1, 0.6f, 0.3f}, c, true);
    }
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 10; ++col) {
      Color c = (row + col) % 2 ? Color{0.08f, 0.08f, 0.1f, 1} : Color::White();
      Look(w, line, "LineTile", {-4.5f + static_cast<float>(col), -3.98f, -0.25f + 0.5f * row},
           {1, 0.02f, 0.5f}, c);
    }
}

// A floor in squares of two shades: on a tall phone the track fills the lower third of the
// screen, and a plain one there shows neither speed nor depth.
GameObject& Chequered(GameObject& o, const ThemeData& theme) {
  Material& m = o.GetComponent<MeshRenderer>()->materials[0];
  m.checker = 0.75f;
  m.checkerShade = theme.checker;
  return o;
}

// The theme the level names; a theme file that does not load (a designer's save in progress)
// shows the level in the default look rather than stopping the game.
std::shared_ptr<const ThemeData> ThemeOf(World& w, const LevelData& level) {
  try {
    return SharedThemeData(ThemeFile(level.theme));
  } catch (const DataError& e) {
    w.log().Error(std::string("theme not loaded: ") + e.what());
  }
  static const auto kFallback = [] {
    auto t = std::make_shared<ThemeData>();
    t->skyTop = {0.20f, 0.47f, 0.90f, 1};
    t->skyHorizon = t->fog = {0.70f, 0.86f, 0.98f, 1};
    t->stripeA = {1.0f, 0.78f, 0.1f, 1};
    t->stripeB = {0.12f, 0.12f, 0.14f, 1};
    t->beam = {0.93f, 0.33f, 0.25f, 1};
    t->below = {0.36f, 0.62f, 0.3f, 1};
    t->propA = {0.22f, 0.55f, 0.25f, 1};
    t->propB = {0.5f, 0.75f, 0.25f, 1};
    t->far = {0.45f, 0.62f, 0.72f, 1};
    return std::shared_ptr<const ThemeData>(t);
  }();
  return kFallback;
}

void SetEnvironment(GameObject& root, const ThemeData& t) {
  auto& e = root.AddComponent<Environment>();
  e.skyTop = t.skyTop;
  e.skyHorizon = t.skyHorizon;
  e.toSun = t.toSun;
  e.sun = t.sun;
  e.fogStart = t.fogStart;
  e.fogDensity = t.fogDensity;
}

// Whether `b` continues the tile run that `a` ends: the loader cuts a long box into equal tiles
// laid end to end along z.
bool ContinuesRun(const PieceData& a, const PieceData& b) {
  constexpr float kEps = 1e-3f;
  return a.rotation == Vec3{} && b.rotation == Vec3{} && a.size == b.size && a.color == b.color &&
         std::fabs(a.position.x - b.position.x) < kEps &&
         std::fabs(a.position.y - b.position.y) < kEps &&
         std::fabs(a.position.z + a.size.z / 2 - (b.position.z - b.size.z / 2)) < kEps;
}

// Tiles keep their looks, but a run of them collides as one box on its first tile: each static
// collider costs the physics step and the contact bookkeeping, and the ray index is exact on a
// long box.
void Pieces(World& w, Transform& parent, const std::string& prefix,
            const std::vector<PieceData>& pieces, const ThemeData& theme) {
  for (size_t i = 0; i < pieces.size();) {
    size_t end = i + 1;
    while (end < pieces.size() && ContinuesRun(pieces[end - 1], pieces[end])) ++end;
    GameObject& first = Chequered(Box(w, parent, prefix + std::to_string(i), pieces[i]), theme);
    auto& collider = first.AddComponent<BoxCollider>();
    if (end - i > 1) {
      // In the first tile's unit-box frame: the run is end - i tiles long.
      float n = static_cast<float>(end - i);
      collider.SetSize({1, 1, n});
      collider.SetCenter({0, 0, (n - 1) / 2});
    }
    for (size_t k = i + 1; k < end; ++k)
      Chequered(Box(w, parent, prefix + std::to_string(k), pieces[k]), theme);
    i = end;
  }
}

}  // namespace

Template MakeLevelTemplate(std::shared_ptr<const LevelData> data) {
  std::string name = "Level " + data->name;
  return Template{
      name, [data = std::move(data)](World& w) -> GameObject& {
        const LevelData& level = *data;
        GameObject& root = w.CreateObject("Level " + level.name);
        root.SetTag("Level");
        // The level sets the bots' pace as it is laid; the next level sets its own.
        for (GameObject* bot : w.FindAllWithTag("Bot"))
          if (auto* ai = bot->GetComponent<BotAI>()) ai->pace = level.botPace;
        Transform& rt = root.transform();
        const std::shared_ptr<const ThemeData> theme = ThemeOf(w, level);
        SetEnvironment(root, *theme);
        Pieces(w, rt, "Track", level.track, *theme);
        int i = 0;
        for (const PieceData& p : level.obstacles) {
          GameObject& wall = Box(w, rt, "Obstacle" + std::to_string(i++), p, "upperObstacle");
          wall.AddComponent<BoxCollider>();
          // A turned wall keeps its plain box; a straight one is drawn as its beam.
          if (p.rotation.x == 0 && p.rotation.y == 0 && p.rotation.z == 0) {
            wall.GetComponent<MeshRenderer>()->enabled = false;
            DecorateObstacle(w, rt, p, *theme);
          } else {
            wall.GetComponent<MeshRenderer>()->materials[0].color = Opaque(p.color, 0.85f);
          }
        }
        i = 0;
        for (const PieceData& p : level.boosters) {
          GameObject& pad = Box(w, rt, "Booster" + std::to_string(i++), p);
          pad.GetComponent<MeshRenderer>()->enabled = false;
          pad.AddComponent<BoxCollider>().SetTrigger(true);
          pad.AddComponent<SpeedBooster>();
          DecorateBooster(w, rt, p);
        }
        i = 0;
        for (Vec3 c : level.coins) {
          GameObject& coin = w.CreateObject("Coin" + std::to_string(i++), &rt);
          coin.SetTag("Money");
          coin.transform().SetLocalPosition(c);
          coin.AddComponent<SphereCollider>().SetRadius(0.7f);
          coin.GetComponent<SphereCollider>()->SetTrigger(true);
          auto& anim = coin.AddComponent<Animation>();
          anim.clips.push_back(
              {"Collect", 0.35f, Vec3::One(), {1.8f, 1.8f, 1.8f}, {0, 1.5f, 0}, 0, true, false});
          // Only the look spins, so the trigger stays put for the physics. The
          // spinner's local z points down: turning about it turns the coin about
          // the vertical, and the disc's axis faces along the track.
          GameObject& spinner = w.CreateObject("Spinner", &coin.transform());
          spinner.transform().SetLocalEulerAngles({90, 0, 0});
          spinner.AddComponent<JustRotate>().turnSpeed = 180;
          GameObject& disc = w.CreateObject("Disc", &spinner.transform());
          disc.transform().SetLocalScale({0.9f, 0.12f, 0.9f});
          disc.AddComponent<MeshFilter>().mesh = {"cylinder"};
          disc.AddComponent<MeshRenderer>().materials = {
              Material{"coin", {1.0f, 0.82f, 0.15f, 1}, ""}};
        }

        // The finish line: a trigger across the track, with a banner over it.
        GameObject& line = w.CreateObject("FinishLine", &rt);
        line.transform().SetLocalPosition({0, 4, level.finishZ});
        auto& trigger = line.AddComponent<BoxCollider>();
        trigger.SetTrigger(true);
        trigger.SetSize({40, 12, 1});
        line.AddComponent<FinishLine>();
        BuildFinishArch(w, line.transform());
        for (float x : {-6.2f, 6.2f})
          Box(w, line.transform(), "Pole",
              {{x, 1, 0}, {0.5f, 10, 0.5f}, {}, {0.95f, 0.95f, 0.95f, 1}, {}});

        // The finish section, laid out from the line.
        GameObject& section = w.CreateObject("FinishSection", &rt);
        section.transform().SetLocalPosition({0, 0, level.finishZ});
        Pieces(w, section.transform(), "FinishPiece", level.finishSection, *theme);
        std::vector<Ref<GameObject>> lines;
        i = 0;
        for (const PieceData& p : level.accelerateLines) {
          GameObject& ramp = Box(w, section.transform(), "SpeedUpRamp" + std::to_string(i++), p);
          ramp.AddComponent<BoxCollider>();
          lines.push_back(ramp);
        }
        section.AddComponentWith<FinishPart>([&](FinishPart& f) { f.accelerateLines = lines; });
        root.AddComponentWith<SceneryBuilder>([&](SceneryBuilder& b) {
          b.level = data;
          b.theme = theme;
        });
        return root;
      }};
}

}  // namespace stilts
