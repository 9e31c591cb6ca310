// The renderer's test scene, shared by the window tests and the render benchmark: a camera
// above and behind the start, a track, a racer, a score, a half-full gauge, a button and a
// name field. The crowded form adds what a race frame costs: ~150 track tiles, four racers on
// stilts, 70 coins and a HUD of ~30 elements; Step() animates it.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace stilts::render_scene {

// These values are shared by name, so code that includes this header can refer to the colour a
// part was built with. The crowded track does not use kTrack, because its tiles carry two greens
// of their own.
constexpr Color kTrack{0.55f, 0.65f, 0.50f, 1};
constexpr Color kRacer{0.95f, 0.25f, 0.10f, 1};
constexpr Color kGauge{0.90f, 0.10f, 0.80f, 1};
constexpr Color kText = Color::Yellow();

// The position and scale are local: with a parent, pos is an offset from it, and without one it is
// a place in the world. The world owns the object, so the returned reference must not outlive it.
// Nothing is counted here, so callers that matter to meshObjects add to it themselves.
inline GameObject& Box(World& w, const char* name, Vec3 pos, Vec3 scale, Color color,
                       Transform* parent = nullptr, const char* mesh = "box") {
  GameObject& o = w.CreateObject(name, parent);
  o.transform().SetLocalPosition(pos);
  o.transform().SetLocalScale(scale);
  o.AddComponent<MeshFilter>().mesh.name = mesh;
  o.AddComponent<MeshRenderer>().materials[0].color = color;
  return o;
}

inline UiRect& Element(World& w, const char* name, Vec2 anchor, Vec2 pos, Vec2 size) {
  GameObject& o = w.CreateObject(name);
  auto& r = o.AddComponent<UiRect>();
  // Anchor and pivot share one value, so pos is the gap between matching points of the element and
  // the screen. Score, with {0, 1} and {24, -24}, has its top left corner 24 in from the left and
  // 24 down.
  r.anchor = r.pivot = anchor;
  r.size = size;
  o.transform().SetLocalPosition({pos.x, pos.y, 0});
  return r;
}

inline UiText& Text(UiRect& r, const std::string& s, float size,
                    TextAlign align = TextAlign::Center, Color color = Color::White()) {
  auto& t = r.gameObject().AddComponent<UiText>();
  t.text = s;
  t.fontSize = size;
  t.align = align;
  t.color = color;
  return t;
}

inline UiImage& Image(UiRect& r, Color c, float fill = 1) {
  auto& i = r.gameObject().AddComponent<UiImage>();
  i.color = c;
  i.fillAmount = fill;
  return i;
}

// The pointers refer to objects owned by world and are valid only while it lives. The widget
// callbacks capture this, so a Scene must stay at the address where it was built.
struct Scene {
  enum class Kind { Plain, Crowded };

  World world;
  Transform* camera = nullptr;
  // The single box present in both kinds. Step() leaves it where it stands; the moving ones are in
  // racers.
  GameObject* racer = nullptr;
  UiRect* score = nullptr;
  UiRect* gauge = nullptr;
  UiRect* button = nullptr;
  UiRect* field = nullptr;
  int clicks = 0;
  std::vector<std::string> edits;
  // Crowded only.
  std::vector<Transform*> racers, legs, coins;
  // Stays 0 in the plain scene, although that has a track and a racer. Crowded reaches 150 + 1 +
  // 28 + 70 = 249.
  int meshObjects = 0;

  explicit Scene(Kind kind = Kind::Plain) {
    GameObject& cam = world.CreateObject("Camera");
    cam.AddComponent<Camera>();
    camera = &cam.transform();
    camera->SetPosition({0, 5, -8});
    camera->LookAt({0, 0.5f, 12});
    // Both tracks have their top at height 0, where the racer's box rests. The plain one is a
    // single slab from z -10 to 100.
    if (kind == Kind::Crowded)
      AddTiles();
    else
      Box(world, "Track", {0, -0.5f, 45}, {8, 1, 110}, kTrack);
    racer = &Box(world, "Racer", {0, 0.5f, 3}, {1, 1, 1}, kRacer);
    if (kind == Kind::Crowded) AddCrowd();
    AddWidgets();
    if (kind == Kind::Crowded) AddHud();
  }

  /// Racers run down the track, stilts pump, coins spin and the camera follows.
  void Step(int frame) {
    // The pose depends on the frame number alone, so frames can be repeated or skipped. In a plain
    // scene the three lists are empty and only the camera moves.
    float t = static_cast<float>(frame) / 60.0f;
    // At 8 units a second the run wraps after 27.5 seconds, at frame 1650. Staying below 220 keeps
    // the leading racer under z 227, well short of the tiles' end at 299.
    float z = std::fmod(t * 8.0f, 220.0f);
    for (size_t i = 0; i < racers.size(); ++i)
      racers[i]->SetLocalPosition(
          {-2.7f + static_cast<float>(i) * 1.8f, 0, z + 4.0f + static_cast<float>(i)});
    // Leg height swings between 0.7 and 2.3, so it never reaches zero. Each leg is one radian
    // ahead of the one before it, which keeps a racer's two legs out of step.
    for (size_t i = 0; i < legs.size(); ++i)
      legs[i]->SetLocalScale({0.16f, 1.5f + std::sin(t * 3 + static_cast<float>(i)) * 0.8f, 0.16f});
    // The 90 degrees stand the flat disc on its edge, and it then makes a full turn every 120
    // frames.
    for (Transform* c : coins) c->SetLocalEulerAngles({90, t * 180, 0});
    camera->SetPosition({0, 6, z - 5});
    camera->LookAt({0, 1, z + 14});
  }

 private:
  void AddWidgets() {
    score = &Element(world, "Score", {0, 1}, {24, -24}, {220, 90});
    Text(*score, "123", 72, TextAlign::Left, kText);

    gauge = &Element(world, "Gauge", {0.5f, 1}, {0, -150}, {400, 30});
    Image(*gauge, kGauge, 0.5f);

    button = &Element(world, "Go", {0.5f, 0}, {0, 60}, {300, 100});
    button->raycastTarget = true;
    Image(*button, {0.2f, 0.8f, 0.3f, 1});
    auto& b = button->gameObject().AddComponent<UiButton>();
    b.label = "GO";
    // Only this button counts towards clicks; the crowded Pause and Boost buttons have no
    // listener.
    b.AddListener([this] { ++clicks; });

    // Leaderboard elements are also called "Name" in the crowded scene, so use this pointer rather
    // than a lookup by name.
    field = &Element(world, "Name", {0.5f, 0.5f}, {0, 0}, {320, 70});
    field->raycastTarget = true;
    auto& f = field->gameObject().AddComponent<UiInputField>();
    f.placeholder = "Your name";
    f.characterLimit = 4;
    f.AddEndEditListener([this](const std::string& s) { edits.push_back(s); });
  }

  void AddTiles() {
    const Color tiles[2] = {{0.56f, 0.70f, 0.52f, 1}, {0.50f, 0.64f, 0.47f, 1}};
    for (int i = 0; i < 150; ++i)
      Box(world, "Tile", {0, -0.5f, static_cast<float>(i) * 2.0f}, {8, 1, 2}, tiles[i % 2]);
    meshObjects += 150;
  }

  void AddCrowd() {
    const Color colours[4] = {{0.95f, 0.30f, 0.25f, 1},
                              {0.25f, 0.55f, 0.95f, 1},
                              {0.98f, 0.80f, 0.20f, 1},
                              {0.55f, 0.35f, 0.90f, 1}};
    for (int r = 0; r < 4; ++r) {
      GameObject& root = world.CreateObject("Stilter");
      // The same formula as in Step() with z at 0, so Step(0) leaves the racers in place. Change
      // the two together.
      root.transform().SetPosition(
          {-2.7f + static_cast<float>(r) * 1.8f, 0, 4.0f + static_cast<float>(r)});
      Transform* t = &root.transform();
      Box(world, "Body", {0, 2.4f, 0}, {0.9f, 0.9f, 0.9f}, colours[r], t);
      for (float s : {-1.0f, 1.0f}) {
        // Legs go in by pairs, so racer r owns entries 2r and 2r + 1. Knees and feet are not
        // stored and keep their size.
        legs.push_back(
            &Box(world, "Leg", {s * 0.28f, 1.0f, 0}, {0.16f, 2, 0.16f}, {0.92f, 0.92f, 0.94f, 1}, t)
                 .transform());
        Box(world, "Knee", {s * 0.28f, 1.0f, 0}, {0.22f, 0.22f, 0.22f}, {0.3f, 0.3f, 0.35f, 1}, t);
        Box(world, "Foot", {s * 0.28f, 0.06f, 0.1f}, {0.3f, 0.12f, 0.45f}, {0.2f, 0.2f, 0.25f, 1},
            t);
      }
      racers.push_back(t);
    }
    for (int i = 0; i < 70; ++i)
      coins.push_back(
          &Box(world, "Coin",
               {static_cast<float>(i % 3 - 1) * 2.0f, 1.0f, 12.0f + static_cast<float>(i) * 4},
               {0.7f, 0.08f, 0.7f}, {1.0f, 0.82f, 0.15f, 1}, nullptr, "cylinder")
               .transform());
    // The lone racer box, then four stilters of seven boxes (a body and two sets of leg, knee and
    // foot), then the coins. Update this sum when a part is added.
    meshObjects += 1 + 4 * 7 + 70;
  }

  // Top bar, rank, level, a leaderboard of four rows, pause and boost buttons and the rest.
  void AddHud() {
    Image(Element(world, "TopBar", {0.5f, 1}, {0, 0}, {540, 110}), {0.05f, 0.1f, 0.2f, 0.35f});
    Text(Element(world, "Rank", {1, 1}, {-24, -24}, {200, 60}), "2nd / 4", 40, TextAlign::Right);
    Image(Element(world, "GaugeBack", {0.5f, 1}, {0, -130}, {400, 26}), {0, 0, 0, 0.3f});
    Text(Element(world, "Level", {0.5f, 1}, {0, -165}, {300, 40}), "Level 12", 26);
    const char* names[4] = {"You", "Bolt", "Stretch", "Lanky"};
    for (int i = 0; i < 4; ++i) {
      // Rows sit at 220, 164, 108 and 52, leaving 8 between them. The four elements of a row are
      // not parented to each other and line up only through this y.
      float y = 220 - static_cast<float>(i) * 56.0f;
      Image(Element(world, "Row", {0, 0.5f}, {16, y}, {220, 48}), {0, 0, 0, 0.35f});
      Text(Element(world, "Place", {0, 0.5f}, {24, y}, {40, 48}), std::to_string(i + 1), 26);
      Text(Element(world, "Name", {0, 0.5f}, {70, y}, {120, 48}), names[i], 24, TextAlign::Left);
      Text(Element(world, "Dist", {0, 0.5f}, {170, y}, {60, 48}), "42m", 22, TextAlign::Right);
    }
    for (int i = 0; i < 2; ++i) {
      UiRect& b =
          Element(world, i ? "Boost" : "Pause", {0.5f, 0}, {i ? 110.0f : -110.0f, 170}, {190, 90});
      b.raycastTarget = true;
      Image(b, i ? Color{0.2f, 0.75f, 0.3f, 1} : Color{0.95f, 0.55f, 0.15f, 1});
      b.gameObject().AddComponent<UiButton>().label = i ? "BOOST" : "PAUSE";
    }
    Text(Element(world, "Hint", {0.5f, 0.5f}, {0, 160}, {460, 120}),
         "Hold to grow your stilts, release to shrink!", 30);
    Text(Element(world, "Combo", {0.5f, 0.5f}, {0, 60}, {300, 80}), "x3 COMBO", 54);
    Text(Element(world, "Speed", {1, 0}, {-20, 180}, {160, 40}), "12.5 m/s", 24, TextAlign::Right);
    Image(Element(world, "Track map", {1, 0.5f}, {-16, 0}, {14, 300}), {1, 1, 1, 0.35f});
    // The marker is wider than the map strip, so its offset differs: both are centred 23 in from
    // the right edge.
    Image(Element(world, "Me on map", {1, 0.5f}, {-13, -40}, {20, 20}), {0.95f, 0.3f, 0.25f, 1});
    Text(Element(world, "Timer", {0, 0}, {20, 180}, {160, 40}), "0:42.7", 26, TextAlign::Left);
  }
};

}  // namespace stilts::render_scene
