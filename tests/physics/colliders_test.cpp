// Shapes, trigger zones, ray casts and collider lifecycle, on real Bullet through World::Frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/world_state.h"
#include "platform/engine.h"
#include "platform/physics.h"

namespace stilts {
namespace {

// Builds small scenes, runs them at 60 frames a second and compares what Bullet reports through
// the engine: where bodies rest, what a ray hits, which callbacks arrive and in what order.
// Helpers set up boxes, a rolling ball and a crate on a tile; a Recorder on an object writes its
// callbacks down as text, and the tests compare that log, so a missing, doubled or misplaced event
// shows. Positions are checked with tolerances, while the logs have to match exactly.
constexpr float kFrame = 1.0f / 60.0f;

void Frames(World& w, int n) {
  for (int i = 0; i < n; ++i) w.Frame(kFrame);
}

// Every physics callback as "kind:other-object-name", in order.
class Recorder : public Behaviour {
 public:
  std::vector<std::string> log;
  std::vector<Collider*> zoneEntered;  // colliders currently inside, as told
  // Stays true once a collider enters while it is already listed as inside.
  bool doubleEnter = false;

  void onContactEnter(const Contact& c) override { Add("contactEnter", *c.otherCollider); }
  void onContactExit(const Contact& c) override { Add("contactExit", *c.otherCollider); }
  void onZoneEnter(Collider& c) override {
    if (std::count(zoneEntered.begin(), zoneEntered.end(), &c)) doubleEnter = true;
    zoneEntered.push_back(&c);
    Add("zoneEnter", c);
  }
  void onZoneExit(Collider& c) override {
    // Removes all entries of this collider, so after a double enter one exit empties the list;
    // doubleEnter is what keeps the trace.
    std::erase(zoneEntered, &c);
    Add("zoneExit", c);
  }
  std::vector<std::string> Zones() const {
    std::vector<std::string> z;
    for (const std::string& e : log)
      if (e.starts_with("zone")) z.push_back(e);
    return z;
  }
  int Count(const std::string& entry) const {
    return static_cast<int>(std::count(log.begin(), log.end(), entry));
  }

 private:
  // Copies the name into the entry, so the log can be read after the other object is destroyed.
  void Add(const char* kind, Collider& other) {
    log.push_back(std::string(kind) + ":" + other.gameObject().name());
  }
};

// Adds no Rigidbody, so the box is static as long as no body is on it or above it. The position is
// local to parent, and size goes into the collider while the object's scale stays as it is.
GameObject& StaticBox(World& w, const std::string& name, Vec3 at, Vec3 size,
                      Transform* parent = nullptr) {
  GameObject& o = w.CreateObject(name, parent);
  o.transform().SetLocalPosition(at);
  o.AddComponent<BoxCollider>().SetSize(size);
  return o;
}

// The top face lies at -0.5 + 1 / 2 = 0, so rest heights below are measured from y = 0.
GameObject& Floor(World& w) {
  return StaticBox(w, "floor", {0, -0.5f, 0}, {40, 1, 40});
}

// ---------------------------------------------------------------------------------------------
// Shapes

TEST(Shapes, BodiesComeToRestOnTheirScaledExtent) {
  // restHeight is the distance from the centre to the lowest point after scaling: the box gives 3
  // / 2 = 1.5, the sphere 0.5 times its largest scale 2 = 1, the capsule 1 times its y scale 2 =
  // 2.
  struct Case {
    const char* name;
    Vec3 scale;
    float restHeight;
  };
  const Case cases[] = {
      {"box", {1, 3, 1}, 1.5f},     {"sphere", {1, 1, 1}, 0.5f},
      {"sphere", {2, 1, 1}, 1.0f},   // a sphere takes its largest scale
      {"capsule", {1, 1, 1}, 1.0f},  // standing on one cap
      {"capsule", {1, 2, 1}, 2.0f},
  };
  for (const Case& c : cases) {
    World w;
    Floor(w);
    GameObject& o = w.CreateObject(c.name);
    // The drop is restHeight + 0.5, for the scaled box 2 units, so the body starts clear of the
    // floor and has 120 frames, two seconds, to settle.
    o.transform().SetPosition({0, 2 * c.restHeight + 0.5f, 0});
    o.transform().SetLocalScale(c.scale);
    Rigidbody& rb = o.AddComponent<Rigidbody>();
    rb.SetMaxAngularVelocity(0);  // stay upright
    std::string name = c.name;
    if (name == "box") o.AddComponent<BoxCollider>();
    if (name == "sphere") o.AddComponent<SphereCollider>();
    if (name == "capsule") o.AddComponent<CapsuleCollider>();
    Frames(w, 120);
    EXPECT_NEAR(o.transform().position().y, c.restHeight, 0.03f)
        << c.name << " scaled " << c.scale.x << "," << c.scale.y << "," << c.scale.z;
  }
}

TEST(Shapes, StaticMeshIsHitAndABrokenMeshIsLeftOutWithALogLine) {
  World w;
  GameObject& ramp = w.CreateObject("ramp");
  ramp.transform().SetPosition({0, 1, 0});
  // A quad sloping up along z: y = z / 2 over z in [0, 4].
  ramp.AddComponent<MeshCollider>().SetMesh({{-2, 0, 0}, {2, 0, 0}, {2, 2, 4}, {-2, 2, 4}},
                                            {0, 2, 1, 0, 3, 2});
  GameObject& broken = w.CreateObject("broken");
  // Two vertices, but index 2 asks for a third: this mesh must stay out of the physics world,
  // which is why the object count below is 1.
  broken.AddComponent<MeshCollider>().SetMesh({{0, 0, 0}, {1, 0, 0}}, {0, 1, 2});
  w.Frame(kFrame);
  w.Frame(kFrame);
  // At z = 2 the quad is 1 above its own origin, and the object stands at y = 1, so the ray must
  // stop at 2.
  auto hit = Physics::Raycast(w, {0, 10, 2}, {0, -1, 0}, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object(), &ramp);
  EXPECT_NEAR(hit->point.y, 2.0f, 1e-3f);
  EXPECT_TRUE(w.log().Contains("MeshCollider on 'broken'"));
  EXPECT_EQ(PhysicsOf(w).objectCount(), 1);
}

// ---------------------------------------------------------------------------------------------
// Ray casts

TEST(Raycast, ClosestHitTriggersByDefaultAndTheLimits) {
  World w;
  GameObject& zone = StaticBox(w, "zone", {0, 0, 3}, {1, 1, 1});
  zone.GetComponent<BoxCollider>()->SetTrigger(true);
  StaticBox(w, "near", {0, 0, 6}, {1, 1, 1}).SetTag("upperObstacle");
  StaticBox(w, "far", {0, 0, 10}, {1, 1, 1});
  w.Frame(kFrame);
  w.Frame(kFrame);

  // Distances run to the near face: the zone at 3 with half depth 0.5 gives 2.5, near gives 5.5.
  // The limits 2.4 and 5.4 end just short of those. From inside near at z = 6 the next face is
  // that of far, 9.5 - 6 = 3.5. A zero direction and a negative length give no hit.
  struct Case {
    Vec3 origin, direction;
    float maxDistance;
    bool triggers;
    const char* expect;  // nullptr: no hit
    float distance;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 1}, 20, true, "zone", 2.5f},
      {{0, 0, 0}, {0, 0, 5}, 20, true, "zone", 2.5f},  // direction need not be unit length
      {{0, 0, 0}, {0, 0, 1}, 20, false, "near", 5.5f},
      {{0, 0, 0}, {0, 0, 1}, 2.4f, true, nullptr, 0},
      {{0, 0, 0}, {0, 0, 1}, 5.4f, false, nullptr, 0},
      {{0, 0, 6}, {0, 0, 1}, 20, true, "far", 3.5f},  // starting inside a collider skips it
      {{0, 0, 0}, {0, 0, -1}, 20, true, nullptr, 0},
      {{0, 0, 0}, {0, 0, 0}, 20, true, nullptr, 0},
      {{0, 0, 0}, {0, 0, 1}, -1, true, nullptr, 0},
  };
  for (const Case& c : cases) {
    auto hit = Physics::Raycast(w, c.origin, c.direction, c.maxDistance, c.triggers);
    SCOPED_TRACE(std::string("expect ") + (c.expect ? c.expect : "none") + " within " +
                 std::to_string(c.maxDistance));
    if (!c.expect) {
      EXPECT_FALSE(hit);
      continue;
    }
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object()->name(), c.expect);
    EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
    EXPECT_NEAR(hit->point.z, c.origin.z + c.distance, 1e-3f);
    EXPECT_NEAR(hit->normal.z, -1.0f, 1e-3f);
  }
  EXPECT_TRUE(
      Physics::Raycast(w, {0, 0, 0}, {0, 0, 1}, 20, false)->object()->CompareTag("upperObstacle"));

  // A disabled collider is out of ray casts; enabled again, it is back.
  BoxCollider& near = *w.FindByName("near")->GetComponent<BoxCollider>();
  near.SetEnabled(false);
  EXPECT_EQ(Physics::Raycast(w, {0, 0, 0}, {0, 0, 1}, 20, false)->object()->name(), "far");
  near.SetEnabled(true);
  EXPECT_EQ(Physics::Raycast(w, {0, 0, 0}, {0, 0, 1}, 20, false)->object()->name(), "near");
}

TEST(Raycast, StaticsFollowTheirParentWhenGameCodeMovesIt) {
  World w;
  GameObject& level = w.CreateObject("level");
  StaticBox(w, "tile", {0, -0.5f, 0}, {4, 1, 4}, &level.transform());
  w.Frame(kFrame);
  w.Frame(kFrame);
  ASSERT_NEAR(Physics::Raycast(w, {0, 10, 0}, {0, -1, 0}, 20)->point.y, 0.0f, 1e-3f);
  level.transform().SetPosition({0, 2, 30});
  level.transform().SetLocalScale({1, 3, 1});
  w.Frame(kFrame);
  w.Frame(kFrame);
  // The old place must be empty, otherwise the physics world still holds the tile where it was
  // first put.
  EXPECT_FALSE(Physics::Raycast(w, {0, 10, 0}, {0, -1, 0}, 20));
  auto hit = Physics::Raycast(w, {0, 10, 30}, {0, -1, 0}, 20);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.y, 2.0f, 1e-3f);  // the tile's top: 2 + 3 · (-0.5 + 0.5)
  // Seen from below: the box spans -1 to 0 in the parent, and times 3 plus 2 that is -1 to 2.
  EXPECT_NEAR(Physics::Raycast(w, {0, -10, 30}, {0, 1, 0}, 20)->point.y, -1.0f, 1e-3f);
}

TEST(Raycast, SeesABodyWhereTheStepLeftIt) {
  World w;
  Floor(w);
  GameObject& ball = w.CreateObject("ball");
  ball.transform().SetPosition({0, 0.25f, 0});
  ball.AddComponent<Rigidbody>().SetMaxAngularVelocity(0);
  ball.AddComponent<SphereCollider>().SetRadius(0.25f);
  GameObject& bat = w.CreateObject("bat");
  bat.AddComponent<Rigidbody>().SetKinematic(true);
  // The bat reaches up to 0.25 + 0.2 = 0.45 and the ball to 0.5, so a ray from above meets the
  // ball first even with the bat close behind it.
  bat.AddComponent<BoxCollider>().SetSize({2, 0.4f, 0.5f});
  int hits = 0;
  for (int i = 0; i < 30; ++i) {
    // The bat sweeps in at 40 m/s: the solver throws the ball further than its own motion
    // before the step predicted.
    bat.transform().SetPosition({0, 0.25f, -3.0f + 0.8f * i * 60 / 50});
    w.Frame(kFrame);
    Vec3 p = ball.transform().position();
    // Aims at the centre the transform reports. If the collision shape lagged behind it by more
    // than the radius, 0.25, the ray would miss the ball.
    auto hit = Physics::Raycast(w, {p.x, 5, p.z}, {0, -1, 0}, 10, false);
    ASSERT_TRUE(hit) << "frame " << i;
    hits += hit->object() == &ball;
  }
  EXPECT_EQ(hits, 30);
  EXPECT_GT(ball.transform().position().z, 3.0f);
}

// ---------------------------------------------------------------------------------------------
// Trigger zones

// A body that slides along +z at a given speed: a ball with an arm along z.
GameObject& Roller(World& w, const std::string& name, Vec3 at, float speed) {
  GameObject& o = w.CreateObject(name);
  o.transform().SetPosition(at);
  Rigidbody& rb = o.AddComponent<Rigidbody>();
  // Without friction or spin the speed is kept: 6 units a second over 150 frames is 15 units, well
  // past a zone at z = 5.
  rb.SetFriction(0);
  rb.SetMaxAngularVelocity(0);
  o.AddComponent<SphereCollider>();
  GameObject& arm = w.CreateObject(name + "-arm", &o.transform());
  // The arm reaches 0.7 along z against the ball's radius of 0.5, so it meets a zone first and
  // leaves it last. With no body of its own it belongs to the parent's, which gives that body two
  // colliders.
  arm.AddComponent<BoxCollider>().SetSize({0.2f, 0.2f, 1.4f});
  rb.SetVelocity({0, 0, speed});
  return o;
}

TEST(Zones, BodyPassingThroughAStaticTriggerIsReportedToBothSides) {
  World w;
  Floor(w);
  GameObject& zone = StaticBox(w, "zone", {0, 1, 5}, {6, 2, 1});
  zone.GetComponent<BoxCollider>()->SetTrigger(true);
  Recorder& pad = zone.AddComponent<Recorder>();
  GameObject& ball = Roller(w, "ball", {0, 0.5f, 0}, 6);
  Recorder& racer = ball.AddComponent<Recorder>();
  Frames(w, 150);

  ASSERT_GT(ball.transform().position().z, 8.0f);  // went through: a trigger does not push
  // The body's object hears of the zone through each of its colliders, enter before exit.
  EXPECT_EQ(racer.Count("zoneEnter:zone"), 2);
  EXPECT_EQ(racer.Count("zoneExit:zone"), 2);
  EXPECT_EQ(racer.Zones().front(), "zoneEnter:zone");
  EXPECT_TRUE(racer.zoneEntered.empty());
  // The zone is told which collider came in: the body's own one and the child's.
  EXPECT_EQ(pad.Count("zoneEnter:ball"), 1);
  EXPECT_EQ(pad.Count("zoneEnter:ball-arm"), 1);
  EXPECT_EQ(pad.Count("zoneExit:ball"), 1);
  EXPECT_EQ(pad.Count("zoneExit:ball-arm"), 1);
  // Asked of the zone's side and not of the racer's: the racer hears of the same zone collider
  // once for the ball and once for the arm, so its own flag does get set.
  EXPECT_FALSE(pad.doubleEnter);
  EXPECT_TRUE(pad.zoneEntered.empty());
}

// The coin pickup: the first zone enter disables the coin's collider.
class CoinTaker : public Recorder {
 public:
  // Records before disabling, so that an exit delivered from inside SetEnabled is written after
  // its enter.
  void onZoneEnter(Collider& c) override {
    Recorder::onZoneEnter(c);
    if (c.gameObject().CompareTag("Money")) c.SetEnabled(false);
  }
};

TEST(Zones, DisablingTheTriggerInItsEnterEndsItOnceForEveryone) {
  World w;
  Floor(w);
  GameObject& coin = StaticBox(w, "coin", {0, 0.5f, 4}, {1, 1, 1});
  coin.SetTag("Money");
  coin.GetComponent<BoxCollider>()->SetTrigger(true);
  Recorder& coinSide = coin.AddComponent<Recorder>();
  // Both of the roller's colliders overlap the coin from the first step on.
  GameObject& ball = Roller(w, "ball", {0, 0.5f, 4}, 6);
  CoinTaker& taker = ball.AddComponent<CoinTaker>();
  Frames(w, 60);
  ASSERT_GT(ball.transform().position().z, 8.0f);
  // Two colliders overlap the coin, yet one enter and one exit are expected: the coin is gone
  // before the second pair would be reported.
  EXPECT_EQ(taker.Zones(), (std::vector<std::string>{"zoneEnter:coin", "zoneExit:coin"}));
  ASSERT_EQ(coinSide.log.size(), 2u);
  EXPECT_EQ(coinSide.log[0], "zoneEnter:ball");
  EXPECT_EQ(coinSide.log[1], "zoneExit:ball");
  // The ray ends at z = 2 + 5 = 7, short of the ball, which is past 8, so a hit could come from
  // the coin alone.
  EXPECT_FALSE(Physics::Raycast(w, {0, 0.5f, 2}, {0, 0, 1}, 5));
}

TEST(Zones, TriggerRidingOnAKinematicBodyMeetsStaticScenery) {
  World w;
  GameObject& wall = StaticBox(w, "wall", {0, 0, 5}, {4, 4, 1});
  Recorder& wallSide = wall.AddComponent<Recorder>();
  GameObject& cart = w.CreateObject("cart");
  Rigidbody& rb = cart.AddComponent<Rigidbody>();
  rb.SetKinematic(true);
  GameObject& sensor = w.CreateObject("sensor", &cart.transform());
  sensor.transform().SetLocalPosition({0, 0, 1});
  sensor.AddComponent<SphereCollider>().SetTrigger(true);
  Recorder& cartSide = cart.AddComponent<Recorder>();
  // The cart moves 0.2 a frame. The sensor is 1 ahead with radius 0.5, so it touches the wall face
  // at 4.5 when the cart is at 3 and clears 5.5 when it is at 5.
  for (int i = 0; i < 60; ++i) {
    cart.transform().SetPosition({0, 0, 0.2f * i});
    w.Frame(kFrame);
  }
  EXPECT_EQ(cartSide.log, (std::vector<std::string>{"zoneEnter:wall", "zoneExit:wall"}));
  // The wall is told the child that holds the collider, sensor, while the callback on the other
  // side goes to the object with the body, cart.
  EXPECT_EQ(wallSide.log, (std::vector<std::string>{"zoneEnter:sensor", "zoneExit:sensor"}));
  EXPECT_EQ(sensor.GetComponent<SphereCollider>()->attachedRigidbody(), &rb);
}

// ---------------------------------------------------------------------------------------------
// Lifecycle: disabling, deactivating, destroying, adopting, re-parenting

struct Resting {
  GameObject* tile;
  GameObject* crate;
  Recorder* tileSide;
  Recorder* crateSide;
};

// The crate starts 0.1 above the tile and half a second lets it land. Both Recorders are in place
// before the first frame, so the logs include the landing. The pointers in the result belong to
// the world and last no longer than it.
Resting CrateOnTile(World& w) {
  GameObject& tile = StaticBox(w, "tile", {0, -0.5f, 0}, {4, 1, 4});
  GameObject& crate = w.CreateObject("crate");
  crate.transform().SetPosition({0, 0.6f, 0});
  crate.AddComponent<Rigidbody>();
  crate.AddComponent<BoxCollider>();
  Resting r{&tile, &crate, &tile.AddComponent<Recorder>(), &crate.AddComponent<Recorder>()};
  Frames(w, 30);
  return r;
}

TEST(Lifecycle, ContactsEndAtOnceWhenTheOtherSideLeaves) {
  enum class How { Disable, Deactivate, Destroy };
  for (How how : {How::Disable, How::Deactivate, How::Destroy}) {
    World w;
    Resting r = CrateOnTile(w);
    ASSERT_EQ(r.crateSide->log, (std::vector<std::string>{"contactEnter:tile"}));
    switch (how) {
      case How::Disable:
        r.tile->GetComponent<BoxCollider>()->SetEnabled(false);
        break;
      case How::Deactivate:
        r.tile->SetActive(false);
        break;
      case How::Destroy:
        w.Destroy(*r.tile);
        w.Frame(kFrame);  // destruction happens at the frame end
        break;
    }
    // No frame runs before this for Disable and Deactivate: the exit has to arrive within the call
    // itself.
    EXPECT_EQ(r.crateSide->log,
              (std::vector<std::string>{"contactEnter:tile", "contactExit:tile"}));
    float y = r.crate->transform().position().y;
    Frames(w, 30);
    EXPECT_LT(r.crate->transform().position().y, y - 0.5f);  // nothing holds it now
    EXPECT_EQ(r.crateSide->log.size(), 2u);
    // z = 1.8 lies on the tile, which reaches 2, and beside the crate, which reaches 0.5, so a hit
    // would mean the tile is still there.
    EXPECT_FALSE(Physics::Raycast(w, {0, 5, 1.8f}, {0, -1, 0}, 10));
  }
}

// Writes into a log that outlives it.
class Witness : public Behaviour {
 public:
  explicit Witness(std::vector<std::string>* log) : log_(log) {}
  void onContactExit(const Contact& c) override {
    log_->push_back("exit:" + c.otherObject()->name());
  }
  void onDestroyed() override { log_->push_back("destroyed"); }

 private:
  std::vector<std::string>* log_;
};

TEST(Lifecycle, BodyLeavingEndsItsContacts) {
  for (bool destroy : {false, true}) {
    World w;
    Resting r = CrateOnTile(w);
    std::vector<std::string> own;
    r.crate->AddComponent<Witness>(&own);
    int before = PhysicsOf(w).objectCount();
    if (destroy)
      w.Destroy(*r.crate);
    else
      r.crate->SetActive(false);
    w.Frame(kFrame);
    EXPECT_EQ(r.tileSide->log,
              (std::vector<std::string>{"contactEnter:crate", "contactExit:crate"}));
    EXPECT_EQ(PhysicsOf(w).objectCount(), before - 1);
    // A destroyed object hears nothing after its own end; a hidden one hears nothing at all.
    EXPECT_EQ(own, destroy ? std::vector<std::string>{"destroyed"} : std::vector<std::string>{});
    Frames(w, 10);
    EXPECT_EQ(r.tileSide->log.size(), 2u);
  }
}

TEST(Lifecycle, BodyAddedLaterAdoptsItsSubtreeAndAChildLeavingIsStaticAgain) {
  World w;
  Floor(w);
  GameObject& crate = StaticBox(w, "crate", {0, 5, 0}, {1, 1, 1});
  GameObject& lid = StaticBox(w, "lid", {0, 0.6f, 0}, {1, 0.2f, 1}, &crate.transform());
  Frames(w, 10);
  // 5 for the crate, 0.6 for the lid's offset and 0.1 for half its height make 5.7.
  ASSERT_NEAR(Physics::Raycast(w, {0, 10, 0}, {0, -1, 0}, 20)->point.y, 5.7f, 1e-3f);

  Rigidbody& rb = crate.AddComponent<Rigidbody>();
  EXPECT_EQ(lid.GetComponent<BoxCollider>()->attachedRigidbody(), &rb);
  Frames(w, 90);
  auto hit = Physics::Raycast(w, {0, 10, 0}, {0, -1, 0}, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object(), &lid);
  EXPECT_NEAR(hit->point.y, 1.2f, 0.03f);  // crate resting on the floor, lid on top

  // Taken off the body, the lid stays where it is while the crate is thrown away.
  lid.transform().SetParent(nullptr);
  rb.SetVelocity({0, 0, 10});
  Frames(w, 60);
  EXPECT_EQ(lid.GetComponent<BoxCollider>()->attachedRigidbody(), nullptr);
  EXPECT_GT(crate.transform().position().z, 3.0f);
  hit = Physics::Raycast(w, {0, 10, 0}, {0, -1, 0}, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object(), &lid);
  EXPECT_NEAR(hit->point.y, 1.2f, 0.03f);

  // A static put under the body joins it.
  GameObject& badge = StaticBox(w, "badge", {5, 0.5f, 0}, {0.5f, 0.5f, 0.5f});
  // Lets the badge enter the physics world as a static first, so the re-parenting below has
  // something to move over to the body.
  w.Frame(kFrame);
  badge.transform().SetParent(&crate.transform());
  w.Frame(kFrame);
  w.Frame(kFrame);
  EXPECT_EQ(badge.GetComponent<BoxCollider>()->attachedRigidbody(), &rb);

  // Taken off a body that is destroyed in the same frame, it is still simulated, as a static.
  Vec3 at = badge.transform().position();
  badge.transform().SetParent(nullptr);
  w.Destroy(crate);
  w.Frame(0);  // no physics step before the destruction at its end
  Frames(w, 3);
  hit = Physics::Raycast(w, {at.x, 10, at.z}, {0, -1, 0}, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object(), &badge);
  EXPECT_EQ(badge.GetComponent<BoxCollider>()->attachedRigidbody(), nullptr);
}

// Leaving a zone switches a floor off.
class FloorSwitch : public Recorder {
 public:
  // Must be set before the first exit, which dereferences it.
  Collider* floor = nullptr;
  void onZoneExit(Collider& c) override {
    Recorder::onZoneExit(c);
    floor->SetEnabled(false);
  }
};

TEST(Lifecycle, EveryExitOfAStepArrivesThoughACallbackDisablesTheOtherSide) {
  World w;
  GameObject& zone = StaticBox(w, "zone", {0, 0.5f, 0}, {3, 3, 3});  // first: its exit goes first
  zone.GetComponent<BoxCollider>()->SetTrigger(true);
  Resting r = CrateOnTile(w);
  FloorSwitch& sw = r.crate->AddComponent<FloorSwitch>();
  sw.floor = r.tile->GetComponent<BoxCollider>();
  Frames(w, 3);
  // Away from both at once: the zone's exit and the tile's exit come in the same step.
  r.crate->transform().SetPosition({20, 5, 0});
  Frames(w, 3);
  // The zone was entered while the crate settled, before sw was added, so sw has the exit alone.
  EXPECT_EQ(sw.Zones(), (std::vector<std::string>{"zoneExit:zone"}));
  // sw switches the tile off during the zone's exit, and the tile's own exit must still arrive,
  // once.
  EXPECT_EQ(r.crateSide->log, (std::vector<std::string>{"zoneEnter:zone", "contactEnter:tile",
                                                        "zoneExit:zone", "contactExit:tile"}));
}

TEST(Lifecycle, ZoneDeactivatedWithABodyInsideSaysGoodbyeAndHelloAgain) {
  World w;
  GameObject& zone = StaticBox(w, "zone", {0, 0, 0}, {4, 4, 4});
  zone.GetComponent<BoxCollider>()->SetTrigger(true);
  GameObject& ball = w.CreateObject("ball");
  // Kinematic, so it hangs in place without a floor; the second enter then comes from the zone's
  // return and not from movement.
  ball.AddComponent<Rigidbody>().SetKinematic(true);
  ball.AddComponent<SphereCollider>();
  Recorder& seen = ball.AddComponent<Recorder>();
  Frames(w, 3);
  zone.SetActive(false);
  Frames(w, 3);
  zone.SetActive(true);
  Frames(w, 3);
  EXPECT_EQ(seen.log,
            (std::vector<std::string>{"zoneEnter:zone", "zoneExit:zone", "zoneEnter:zone"}));
}

// Counts the hooks it gets into a sink that outlives the world.
class HookCounter : public Behaviour {
 public:
  explicit HookCounter(std::vector<std::string>* sink) : sink_(sink) {}
  void onContactEnter(const Contact&) override { sink_->push_back("contactEnter"); }
  void onContactExit(const Contact&) override { sink_->push_back("contactExit"); }
  void onDeactivated() override { sink_->push_back("deactivated"); }
  void onDestroyed() override { sink_->push_back("destroyed"); }

 private:
  std::vector<std::string>* sink_;
};

TEST(Lifecycle, WorldTornDownWithLiveContactsIsClean) {
  // Objects go before the physics world; nothing is called back and nothing dangles (ASan).
  std::vector<std::string> hooks;
  // On the heap so that reset can end the world while hooks is still there to be read.
  auto w = std::make_unique<World>();
  Resting r = CrateOnTile(*w);
  r.crate->AddComponent<HookCounter>(&hooks);
  Roller(*w, "ball", {0, 3, 0}, 1).AddComponent<HookCounter>(&hooks);
  Frames(*w, 5);
  ASSERT_GT(PhysicsOf(*w).objectCount(), 0);
  ASSERT_EQ(r.crateSide->Count("contactExit:tile"), 0) << "the crate still rests on the tile";
  const std::vector<std::string> before = hooks;
  w.reset();
  EXPECT_EQ(hooks, before) << "tearing the world down calls no hook";
}

}  // namespace
}  // namespace stilts
