// Racer-shaped bodies on a tiled track, stepped by real Bullet through World::Frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"

namespace stilts {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Tiles 4 long, 8 wide, top face at y = 0, from z = -20 on.
GameObject& BuildTrack(World& w, int tiles) {
  GameObject& root = w.CreateObject("track");
  for (int i = 0; i < tiles; ++i) {
    GameObject& tile = w.CreateObject("tile" + std::to_string(i), &root.transform());
    tile.SetTag("track");
    tile.transform().SetLocalPosition({0, -0.5f, -20.0f + 4.0f * i});
    tile.AddComponent<BoxCollider>().SetSize({8, 1, 4});
  }
  return root;
}

struct Seen {
  std::string what;   // "contactEnter", "zoneExit", ...
  std::string other;  // name of the other collider's object
  std::vector<ContactPoint> points;
  Vec3 body;  // the receiver's position when it was told
};

// The drive of a racer: every physics step the legs take their scale and torque and force are
// added, as the game's racers do.
class Driver : public Behaviour {
 public:
  Rigidbody* rb = nullptr;
  Transform* legs = nullptr;
  float size = 1;
  float acceleration = 30;
  float force = 10;
  bool drive = true;
  float maxSpin = 0;  // largest angular speed seen after a step
  std::vector<Seen> seen;

  void onPhysicsTick() override {
    maxSpin = std::max(maxSpin, Length(rb->angularVelocity()));
    legs->SetLocalScale({1, size, size});
    if (!drive) return;
    rb->AddTorque({acceleration, 0, 0});
    rb->AddForce({0, 0, force / size});
  }
  void onContactEnter(const Contact& c) override { Record("contactEnter", c); }
  void onContactStay(const Contact& c) override { Record("contactStay", c); }
  void onContactExit(const Contact& c) override { Record("contactExit", c); }
  void onZoneEnter(Collider& c) override {
    seen.push_back({"zoneEnter", c.gameObject().name(), {}, {}});
  }
  void onZoneExit(Collider& c) override {
    seen.push_back({"zoneExit", c.gameObject().name(), {}, {}});
  }

  int Count(const std::string& what, const std::string& other) const {
    return static_cast<int>(std::count_if(seen.begin(), seen.end(), [&](const Seen& s) {
      return s.what == what && s.other == other;
    }));
  }

 private:
  void Record(const char* what, const Contact& c) {
    if (c.otherObject()->CompareTag("track")) return;  // rolling over tiles is not the point here
    seen.push_back({what, c.otherObject()->name(), c.points, transform().position()});
  }
};

struct Racer {
  GameObject* root;
  Rigidbody* rb;
  Driver* driver;
  Transform& t() const { return root->transform(); }
};

// A centre box on the body's own object and, on a child "legs", a cross of two leg boxes in the
// y-z plane with a foot at each of the four ends: rolling about x, it is a wheel with spokes.
Racer BuildRacer(World& w, Vec3 at, std::string name = "racer") {
  GameObject& root = w.CreateObject(name);
  root.transform().SetPosition(at);
  Rigidbody& rb = root.AddComponent<Rigidbody>();
  root.AddComponent<BoxCollider>();
  GameObject& legs = w.CreateObject(name + "-legs", &root.transform());
  legs.AddComponent<BoxCollider>().SetSize({0.3f, 3, 0.3f});
  legs.AddComponent<BoxCollider>().SetSize({0.3f, 0.3f, 3});
  for (Vec3 end : {Vec3{0, 1.5f, 0}, Vec3{0, -1.5f, 0}, Vec3{0, 0, 1.5f}, Vec3{0, 0, -1.5f}}) {
    BoxCollider& foot = legs.AddComponent<BoxCollider>();
    foot.SetSize({0.5f, 0.4f, 0.4f});
    foot.SetCenter(end);
  }
  Driver& d = root.AddComponent<Driver>();
  d.rb = &rb;
  d.legs = &legs.transform();
  return {&root, &rb, &d};
}

// Runs `seconds` of frames, calling `each` after every frame.
template <class F>
void RunFor(World& w, double seconds, F&& each) {
  int frames = static_cast<int>(std::lround(seconds / kFrame));
  for (int i = 0; i < frames; ++i) {
    w.Frame(kFrame);
    each();
  }
}

TEST(Racer, RollsForwardOnTheTilesWithoutFallingThrough) {
  World w;
  BuildTrack(w, 80);
  Racer r = BuildRacer(w, {0, 2.2f, 0});
  float lowest = 1e9f;
  RunFor(w, 4.0, [&] { lowest = std::min(lowest, r.t().position().y); });
  EXPECT_GT(r.t().position().z, 15.0f);
  EXPECT_LT(std::fabs(r.t().position().x), 0.5f);
  // The centre never comes closer to the track than the spokes allow.
  EXPECT_GT(lowest, 1.0f);
}

TEST(Racer, AngularSpeedNeverExceedsTheCapAndReachesIt) {
  World w;
  BuildTrack(w, 80);
  Racer r = BuildRacer(w, {0, 2.2f, 0});
  r.driver->acceleration = 200;  // far more than needed: only the cap holds it back
  r.rb->SetMaxAngularVelocity(5);
  RunFor(w, 2.0, [] {});
  EXPECT_LE(r.driver->maxSpin, 5.0f + 1e-3f);
  EXPECT_GT(r.driver->maxSpin, 4.9f);
}

TEST(Racer, LongerLegsRaiseTheBodyAndCoverMoreGroundAtTheSameSpinCap) {
  struct Outcome {
    float lowest = 1e9f, highest = -1e9f, distance = 0, spin = 0;
  };
  auto run = [](float size) {
    World w;
    BuildTrack(w, 120);
    Racer r = BuildRacer(w, {0, 2.2f + 3.4f * (size - 1), 0});
    r.driver->size = size;
    r.driver->acceleration = 90;  // enough to spin either size up to the cap
    r.driver->force = 2;
    Outcome o;
    RunFor(w, 1.0, [] {});  // settle and spin up
    float z0 = r.t().position().z;
    RunFor(w, 3.0, [&] {
      o.lowest = std::min(o.lowest, r.t().position().y);
      o.highest = std::max(o.highest, r.t().position().y);
    });
    o.distance = r.t().position().z - z0;
    o.spin = r.driver->maxSpin;
    return o;
  };
  Outcome small = run(1), big = run(3);
  EXPECT_GT(small.lowest, 1.0f);
  EXPECT_GT(big.lowest, small.highest);
  EXPECT_NEAR(small.spin, 7.0f, 1e-3f);
  EXPECT_NEAR(big.spin, 7.0f, 1e-3f);
  EXPECT_GT(big.distance, 1.5f * small.distance);
}

TEST(Racer, GrowingLegsInFlightKeepsTheVelocity) {
  World w;
  Racer r = BuildRacer(w, {0, 50, 0});
  r.driver->drive = false;
  RunFor(w, 0.2, [] {});
  r.rb->SetVelocity({0, 0, 6});
  r.rb->SetAngularVelocity({2, 0, 0});
  RunFor(w, 0.1, [] {});
  float fall = r.rb->velocity().y;
  ASSERT_LT(fall, -0.5f);
  r.driver->size = 3;
  RunFor(w, 0.1, [] {});
  // No rebuild, no reset: the body goes on as before, still falling.
  EXPECT_NEAR(r.rb->velocity().z, 6.0f, 1e-3f);
  EXPECT_NEAR(r.rb->angularVelocity().x, 2.0f, 0.05f);
  EXPECT_LT(r.rb->velocity().y, fall - 0.5f);
}

TEST(Racer, GrownLegIsSeenByRayCastsAfterTheStep) {
  World w;
  Racer r = BuildRacer(w, {0, 10, 0});
  r.rb->SetKinematic(true);
  r.driver->drive = false;
  w.Frame(kFrame);
  w.Frame(kFrame);
  // Straight down past the front foot's reach at size 1 (1.7), inside it at size 3 (5.1).
  auto probe = [&] { return Physics::Raycast(w, {0, 20, 4}, {0, -1, 0}, 30); };
  EXPECT_FALSE(probe());
  r.driver->size = 3;
  w.Frame(kFrame);
  w.Frame(kFrame);
  auto hit = probe();
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object(), &r.root->transform().children()[0]->gameObject());
  EXPECT_EQ(hit->collider->attachedRigidbody(), r.rb);
  EXPECT_NEAR(hit->point.y, 10.6f, 0.05f);  // top of the grown front foot: 10 + 0.2 · 3
}

TEST(Racer, BarTooLowReportsContactAboveTheCentreUntilTheLegsShrinkUnderIt) {
  World w;
  BuildTrack(w, 80);
  GameObject& bar = w.CreateObject("bar");
  bar.SetTag("upperObstacle");
  bar.transform().SetPosition({0, 7.5f, 25});
  bar.AddComponent<BoxCollider>().SetSize({8, 2, 1});  // bottom at 6.5
  Racer r = BuildRacer(w, {0, 5.6f, 0});
  r.driver->size = 3;  // reaches up to ~10 above the ground: cannot pass
  Driver& d = *r.driver;

  RunFor(w, 6.0, [&] {
    if (d.Count("contactEnter", "bar") > 0 && d.Count("contactStay", "bar") >= 10) d.size = 1;
  });
  ASSERT_EQ(d.Count("contactEnter", "bar"), 1);
  EXPECT_GE(d.Count("contactStay", "bar"), 10);
  EXPECT_EQ(d.Count("contactExit", "bar"), 1);
  // Enter first, then stays, then the exit last.
  std::vector<std::string> order;
  for (const Seen& s : d.seen)
    if (s.other == "bar" && (order.empty() || order.back() != s.what)) order.push_back(s.what);
  EXPECT_EQ(order, (std::vector<std::string>{"contactEnter", "contactStay", "contactExit"}));
  for (const Seen& s : d.seen) {
    if (s.what == "contactExit") {
      EXPECT_TRUE(s.points.empty());
      continue;
    }
    ASSERT_FALSE(s.points.empty()) << s.what;
    for (const ContactPoint& p : s.points) {
      EXPECT_GT(p.point.y, s.body.y + 1.0f);
      EXPECT_GT(p.point.y, 6.3f);
      EXPECT_LT(p.point.z, 25.6f);
      // From the bar toward the racer.
      EXPECT_GT(Dot(p.normal, s.body - p.point), 0.0f);
      EXPECT_NEAR(Length(p.normal), 1.0f, 1e-3f);
    }
  }
  // Shrunk, it went on under the bar.
  EXPECT_GT(r.t().position().z, 30.0f);
}

TEST(Racer, KinematicBodyIgnoresDriveFollowsItsTransformAndReactsOnceReleased) {
  World w;
  BuildTrack(w, 80);
  Racer r = BuildRacer(w, {0, 1.9f, 0});
  r.rb->SetKinematic(true);
  RunFor(w, 1.0, [] {});
  EXPECT_EQ(r.t().position(), (Vec3{0, 1.9f, 0}));
  EXPECT_EQ(r.rb->angularVelocity(), Vec3{});
  r.rb->AddForce({0, 0, 500}, ForceMode::Impulse);
  w.Frame(kFrame);
  w.Frame(kFrame);
  EXPECT_EQ(r.t().position(), (Vec3{0, 1.9f, 0}));

  // Moved by game code while kinematic: Bullet follows, ray casts see it there.
  r.t().SetPosition({0, 1.9f, 10});
  w.Frame(kFrame);
  w.Frame(kFrame);
  auto hit = Physics::Raycast(w, {0, 1.9f, 14}, {0, 0, -1}, 10, false);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->attachedRigidbody(), r.rb);

  r.rb->SetKinematic(false);
  EXPECT_EQ(r.rb->velocity(), Vec3{});
  RunFor(w, 2.0, [] {});
  EXPECT_GT(r.t().position().z, 14.0f);
  EXPECT_GT(r.driver->maxSpin, 1.0f);
}

TEST(Racer, MovingTheTransformTeleportsAndClearsVelocity) {
  World w;
  BuildTrack(w, 80);
  Racer r = BuildRacer(w, {0, 2.2f, 0});
  RunFor(w, 2.0, [] {});
  ASSERT_GT(Length(r.rb->velocity()), 2.0f);
  ASSERT_GT(Length(r.rb->angularVelocity()), 2.0f);
  r.driver->drive = false;
  r.t().SetPosition({0, 3, -5});  // back to the start mark, from game code between steps
  r.t().SetRotation(Quat::Identity());
  w.Frame(kFrame);
  w.Frame(kFrame);
  // One step of free fall from rest, nothing of the old motion.
  EXPECT_NEAR(r.t().position().z, -5.0f, 1e-3f);
  EXPECT_NEAR(r.t().position().y, 3.0f, 0.01f);
  EXPECT_LT(Length(r.rb->velocity()), 0.25f);
  EXPECT_LT(Length(r.rb->angularVelocity()), 1e-3f);

  // A velocity given after the move is kept (the teleport happens first).
  r.t().SetPosition({0, 3, 5});
  r.rb->SetVelocity({0, 0, 4});
  w.Frame(kFrame);
  w.Frame(kFrame);
  EXPECT_NEAR(r.rb->velocity().z, 4.0f, 0.01f);
}

// A race-like run: several racers growing and shrinking on a track; the outcome as raw bits.
// With `probe`, a ray is cast between the frames, as the bots' probes do.
std::vector<uint32_t> RaceFingerprint(bool probe = false) {
  World w;
  BuildTrack(w, 60);
  for (int i = 0; i < 40; ++i) {  // coins to roll through
    GameObject& coin = w.CreateObject("coin");
    coin.transform().SetPosition({-3.0f + 2.0f * (i % 4), 1.0f, 2.0f + 1.5f * i});
    auto& zone = coin.AddComponent<SphereCollider>();
    zone.SetRadius(0.5f);
    zone.SetTrigger(true);
  }
  std::vector<Racer> racers;
  for (int i = 0; i < 4; ++i) {
    std::string name = "r";
    name += std::to_string(i);  // not "r" + ...: GCC 12 warns falsely about that in release
    racers.push_back(BuildRacer(w, {-3.0f + 2.0f * i, 2.2f, 0}, name));
  }
  for (int f = 0; f < 240; ++f) {
    for (int i = 0; i < 4; ++i) racers[i].driver->size = 1.5f + std::sin(0.05f * f + i);
    w.Frame(kFrame);
    if (probe) Physics::Raycast(w, racers[0].t().position() + Vec3{0.5f, 0, 0}, Vec3::Up(), 5);
  }
  std::vector<uint32_t> bits;
  for (const Racer& r : racers) {
    Vec3 p = r.t().position();
    Quat q = r.t().rotation();
    for (float v : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) {
      uint32_t u;
      std::memcpy(&u, &v, sizeof u);
      bits.push_back(u);
    }
  }
  return bits;
}

// A query must not steer the simulation: a ray cast once refreshed the bodies' broadphase boxes
// between steps, which changed the pairs Bullet found and so the race.
TEST(Racer, RayCastsBetweenStepsLeaveTheRaceUnchanged) {
  EXPECT_EQ(RaceFingerprint(true), RaceFingerprint(false));
}

TEST(Racer, TwoWorldsInTwoThreadsMatchOneAlone) {
  std::vector<uint32_t> alone = RaceFingerprint();
  std::vector<uint32_t> a, b;
  std::thread ta([&] { a = RaceFingerprint(); });
  std::thread tb([&] { b = RaceFingerprint(); });
  ta.join();
  tb.join();
  EXPECT_EQ(a, alone);
  EXPECT_EQ(b, alone);
}

}  // namespace
}  // namespace stilts
