#include "content/level.h"

#include <cmath>

#include "bots/decorations.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "race/finish_line.h"

namespace stilts {

namespace {

GameObject& Box(World& w, Transform& parent, const std::string& name, const PieceData& p,
                std::string tag = {}) {
  GameObject& o = w.CreateObject(name, &parent);
  o.transform().SetLocalPosition(p.position);
  o.transform().SetLocalEulerAngles(p.rotation);
  o.transform().SetLocalScale(p.size);
  if (!tag.empty()) o.SetTag(std::move(tag));
  o.AddComponent<MeshFilter>().mesh = {"box"};
  o.AddComponent<MeshRenderer>().materials = {Material{name, p.color, ""}};
  return o;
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
            const std::vector<PieceData>& pieces) {
  for (size_t i = 0; i < pieces.size();) {
    size_t end = i + 1;
    while (end < pieces.size() && ContinuesRun(pieces[end - 1], pieces[end])) ++end;
    GameObject& first = Box(w, parent, prefix + std::to_string(i), pieces[i]);
    auto& collider = first.AddComponent<BoxCollider>();
    if (end - i > 1) {
      // In the first tile's unit-box frame: the run is end - i tiles long.
      float n = static_cast<float>(end - i);
      collider.SetSize({1, 1, n});
      collider.SetCenter({0, 0, (n - 1) / 2});
    }
    for (size_t k = i + 1; k < end; ++k) Box(w, parent, prefix + std::to_string(k), pieces[k]);
    i = end;
  }
}

}  // namespace

Template MakeLevelTemplate(LevelData level) {
  std::string name = "Level " + level.name;
  return Template{
      name, [level = std::move(level)](World& w) -> GameObject& {
        GameObject& root = w.CreateObject("Level " + level.name);
        root.SetTag("Level");
        Transform& rt = root.transform();
        Pieces(w, rt, "Track", level.track);
        int i = 0;
        for (const PieceData& p : level.obstacles)
          Box(w, rt, "Obstacle" + std::to_string(i++), p, "upperObstacle")
              .AddComponent<BoxCollider>();
        i = 0;
        for (const PieceData& p : level.boosters) {
          GameObject& pad = Box(w, rt, "Booster" + std::to_string(i++), p);
          pad.AddComponent<BoxCollider>().SetTrigger(true);
          pad.AddComponent<SpeedBooster>();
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
        PieceData banner{{0, 5, 0}, {12, 1.2f, 0.3f}, {}, {0.1f, 0.1f, 0.12f, 1}};
        Box(w, line.transform(), "Banner", banner);
        for (float x : {-6.0f, 6.0f})
          Box(w, line.transform(), "Pole",
              {{x, 1, 0}, {0.3f, 9, 0.3f}, {}, {0.95f, 0.95f, 0.95f, 1}});

        // The finish section, laid out from the line.
        GameObject& section = w.CreateObject("FinishSection", &rt);
        section.transform().SetLocalPosition({0, 0, level.finishZ});
        Pieces(w, section.transform(), "FinishPiece", level.finishSection);
        std::vector<Ref<GameObject>> lines;
        i = 0;
        for (const PieceData& p : level.accelerateLines) {
          GameObject& ramp = Box(w, section.transform(), "SpeedUpRamp" + std::to_string(i++), p);
          ramp.AddComponent<BoxCollider>();
          lines.push_back(ramp);
        }
        section.AddComponentWith<FinishPart>([&](FinishPart& f) { f.accelerateLines = lines; });
        return root;
      }};
}

}  // namespace stilts
