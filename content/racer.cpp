#include "content/racer.h"

#include <algorithm>

#include "platform/physics.h"
#include "platform/render.h"
#include "skins/skin_controller.h"

namespace stilts {

namespace {

struct Part {
  const char* name;
  Vec3 position;
  Vec3 size;
};

GameObject& Visual(World& w, Transform& parent, const Part& p, const char* mesh, Color color) {
  GameObject& o = w.CreateObject(p.name, &parent);
  o.transform().SetLocalPosition(p.position);
  o.transform().SetLocalScale(p.size);
  o.AddComponent<MeshFilter>().mesh = {mesh};
  o.AddComponent<MeshRenderer>().materials = {Material{p.name, color, ""}};
  return o;
}

}  // namespace

RacerParts BuildRacerBody(World& w, const std::string& name, const std::string& tag, Vec3 start,
                          const BodyTuning& b) {
  RacerParts parts;
  GameObject& root = w.CreateObject(name);
  root.SetTag(tag);
  root.transform().SetPosition(start);
  parts.root = &root;

  auto& rb = root.AddComponent<Rigidbody>();
  rb.SetMass(b.mass);
  rb.SetDamping(b.linearDamping, b.angularDamping);
  rb.SetFriction(b.friction);
  // Each racer keeps its lane and only rolls: no sideways drift, no yaw, no tipping over.
  rb.SetFreedom({0, 1, 1}, {1, 0, 0});
  root.AddComponent<BoxCollider>().SetSize(b.body);

  // Legs and feet lie in the y-z plane, so the racer rolls about x like a spoked wheel.
  const float r = b.legReach, t = b.legThickness;
  const Part legV{"LegVertical", {}, {t, 2 * r, t}};
  const Part legH{"LegHorizontal", {}, {t, t, 2 * r}};
  const Part feet[] = {
      {"FootTop", {0, r, 0}, {b.foot.x, b.foot.y, b.foot.z}},
      {"FootBottom", {0, -r, 0}, {b.foot.x, b.foot.y, b.foot.z}},
      {"FootFront", {0, 0, r}, {b.foot.x, b.foot.z, b.foot.y}},
      {"FootBack", {0, 0, -r}, {b.foot.x, b.foot.z, b.foot.y}},
  };

  // Each leg collides as one spoke reaching over its two feet: as wide as a foot, as thick as a
  // leg. The feet never reach past the leg's thickness in the plane the racer rolls in. Both
  // spokes sit on the legs object itself, whose frame is then composed once per re-scale.
  GameObject& legs = w.CreateObject("Legs", &root.transform());
  parts.legs = &legs;
  const float spokeWidth = std::max(t, b.foot.x), spokeLength = 2 * r + b.foot.y;
  legs.AddComponent<BoxCollider>().SetSize({spokeWidth, spokeLength, t});
  legs.AddComponent<BoxCollider>().SetSize({spokeWidth, t, spokeLength});

  // What the player sees: the body and the leg meshes, which the skin dresses.
  const Color kBody{0.95f, 0.95f, 0.95f, 1}, kLeg{0.25f, 0.27f, 0.32f, 1};
  GameObject& center = Visual(w, root.transform(), {"Center", {}, b.body}, "box", kBody);
  GameObject& legsMesh = w.CreateObject("LegsMesh", &root.transform());
  parts.legsMesh = &legsMesh;
  GameObject& meshV = Visual(w, legsMesh.transform(), legV, "box", kLeg);
  GameObject& meshH = Visual(w, legsMesh.transform(), legH, "box", kLeg);
  GameObject* feetMesh[4];
  for (int i = 0; i < 4; ++i) feetMesh[i] = &Visual(w, legsMesh.transform(), feet[i], "box", kBody);

  parts.skin = &root.AddComponentWith<SkinController>([&](SkinController& s) {
    auto filter = [](GameObject& o) { return o.GetComponent<MeshFilter>(); };
    auto renderer = [](GameObject& o) { return o.GetComponent<MeshRenderer>(); };
    s.center = filter(center);
    s.centerRenderer = renderer(center);
    s.footTop = filter(*feetMesh[0]);
    s.footTopRenderer = renderer(*feetMesh[0]);
    s.footBottom = filter(*feetMesh[1]);
    s.footBottomRenderer = renderer(*feetMesh[1]);
    s.footFront = filter(*feetMesh[2]);
    s.footFrontRenderer = renderer(*feetMesh[2]);
    s.footBack = filter(*feetMesh[3]);
    s.footBackRenderer = renderer(*feetMesh[3]);
    s.legVertical = filter(meshV);
    s.legVerticalRenderer = renderer(meshV);
    s.legHorizontal = filter(meshH);
    s.legHorizontalRenderer = renderer(meshH);
  });
  return parts;
}

}  // namespace stilts
