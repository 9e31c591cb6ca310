// Spinners, pulsers and followers placed on scene objects.
#include <gtest/gtest.h>

#include "core/decorations.h"

namespace stilts {
namespace {

// Spinners and the camera only move in a drawn frame.
struct NullRenderer : FrameRenderer {
  // Builds a small world for each test, puts one decoration on an object, runs frames and compares
  // the transform or spin with a value worked out by hand. Spinners advance with drawn frames, so
  // their test attaches this empty renderer; pulsers and physics spinners advance with physics
  // steps, for which a frame of 0.02 s gives exactly one. Followers and watchers are checked after
  // each move of their target.
  void Render(World&) override {}
};

TEST(JustRotate, TurnsAboutOwnZAtItsRateWhateverTheFrameRate) {
  struct Case {
    float turnSpeed;
    int frames;
    float dt;
  };
  // In each case frames times dt is one second, so the expected turn in degrees equals turnSpeed,
  // whether it is reached in 20 frames or 144.
  const Case cases[] = {{90, 60, 1 / 60.0f},
                        {90, 20, 1 / 20.0f},
                        {-90, 60, 1 / 60.0f},
                        {-90, 144, 1 / 144.0f},
                        {0, 60, 1 / 60.0f}};
  const Quat placed = Quat::Euler({30, 45, 0});  // tilted, so "own z" differs from world z
  for (const Case& c : cases) {
    World w;
    NullRenderer drawn;
    w.SetFrameRenderer(&drawn);
    GameObject& o = w.CreateObject("spinner");
    o.transform().SetRotation(placed);
    o.AddComponentWith<JustRotate>([&](JustRotate& r) { r.turnSpeed = c.turnSpeed; });
    for (int i = 0; i < c.frames; ++i) w.Frame(c.dt);
    // One second has passed: the object has turned turnSpeed degrees about its own z.
    Quat expected = placed * Quat::AngleAxis(c.turnSpeed, Vec3::Forward());
    // The turn is multiplied on the right of the placed rotation, which applies it about the
    // object's own z; on the left it would turn about the world's z.
    EXPECT_LT(Angle(o.transform().rotation(), expected), 0.05f)
        << c.turnSpeed << " deg/s at " << c.frames << " fps";
  }
  // Nobody sees an undrawn spinner: it stays as placed.
  World w;
  GameObject& o = w.CreateObject("spinner");
  o.transform().SetRotation(placed);
  o.AddComponentWith<JustRotate>([&](JustRotate& r) { r.turnSpeed = 90; });
  // Same rate and duration as the first case, but with no renderer attached.
  for (int i = 0; i < 60; ++i) w.Frame(1 / 60.0f);
  EXPECT_LT(Angle(o.transform().rotation(), placed), 1e-4f);
}

TEST(JustRotateWithPyhsics, BackToItsRateTheStepAfterAKnock) {
  World w;
  GameObject& o = w.CreateObject("spinner");
  auto& body = o.AddComponent<Rigidbody>();
  // Damping would slow the spin between steps and blur the comparison with torque.
  body.SetDamping(0, 0);
  o.AddComponent<BoxCollider>();  // a cube: no gyroscopic drift to blur the reading
  const Vec3 torque{0, 0, 3};
  o.AddComponentWith<JustRotateWithPyhsics>([&](JustRotateWithPyhsics& j) { j.torque = torque; });

  auto expectSpin = [&](const char* when) {
    Vec3 spin = body.angularVelocity();
    EXPECT_NEAR(spin.x, torque.x, 1e-3f) << when;
    EXPECT_NEAR(spin.y, torque.y, 1e-3f) << when;
    EXPECT_NEAR(spin.z, torque.z, 1e-3f) << when;
  };
  w.Frame(0.02f);
  expectSpin("first step");
  // The knocks cover a sideways spin, one against the wanted direction and a dead stop. After (5,
  // 0, 0) the reading must be (0, 0, 3), so torque acts as the spin itself: it replaces the old
  // value and is not added to it.
  for (Vec3 knock : {Vec3{5, 0, 0}, Vec3{0, 0, -6}, Vec3{}}) {
    body.SetAngularVelocity(knock);
    w.Frame(0.02f);
    expectSpin("step after a knock");
  }
}

TEST(JustRotateWithPyhsics, WithoutABodyDoesNothing) {
  World w;
  GameObject& o = w.CreateObject("spinner");
  auto& j = o.AddComponentWith<JustRotateWithPyhsics>([](JustRotateWithPyhsics& s) {
    s.torque = {1, 2, 3};
  });
  w.Advance(0.1);
  // With no Rigidbody on the object the reference stays empty, and stepping the component must
  // cope with that.
  EXPECT_FALSE(j.rb);
}

TEST(JustScale, FirstStepStartsPulseAtOneKeepingWidthAndDepth) {
  const Vec3 placedScales[] = {{1, 1, 1}, {2, 5, 3}, {0.5f, 0.1f, 4}};
  for (Vec3 placed : placedScales) {
    World w;
    GameObject& o = w.CreateObject("pulser");
    o.transform().SetLocalScale(placed);
    o.AddComponentWith<JustScale>([](JustScale& s) {
      s.speed = 1;
      s.maxSize = 0.5f;
    });
    w.Frame(0.02f);  // exactly one physics step
    Vec3 s = o.transform().localScale();
    // The height is 1 + speed * 0.02 whatever it was when placed: 5 and 0.1 both become 1.02.
    // Width and depth are compared exactly because they must not be written with other values.
    EXPECT_NEAR(s.y, 1.02f, 1e-5f) << "placed y " << placed.y;
    EXPECT_EQ(s.x, placed.x);
    EXPECT_EQ(s.z, placed.z);
  }
}

TEST(JustScale, PulsesBetweenOneAndOnePlusMaxSize) {
  World w;
  GameObject& o = w.CreateObject("pulser");
  o.transform().SetLocalScale({3, 1, 2});
  o.AddComponentWith<JustScale>([](JustScale& s) {
    s.speed = 1;
    s.maxSize = 0.5f;
  });
  float lowest = 10, highest = 0;
  // At speed 1 a step changes the height by 0.02, so climbing 0.5 takes 25 steps and falling back
  // another 25. One pulse is therefore 50 steps, and 100 steps end back at height 1.
  for (int step = 0; step < 100; ++step) {  // two seconds: two full pulses
    w.Frame(0.02f);
    float y = o.transform().localScale().y;
    lowest = std::min(lowest, y);
    highest = std::max(highest, y);
  }
  EXPECT_NEAR(lowest, 1, 1e-3f);
  EXPECT_NEAR(highest, 1.5f, 1e-3f);
  EXPECT_NEAR(o.transform().localScale().y, 1, 1e-3f);  // a whole number of pulses
  EXPECT_EQ(o.transform().localScale().x, 3);
  EXPECT_EQ(o.transform().localScale().z, 2);
}

TEST(LookAt, FacesItsTargetAsItMoves) {
  World w;
  GameObject& target = w.CreateObject("target");
  GameObject& o = w.CreateObject("watcher");
  o.transform().SetPosition({1, 2, 3});
  o.AddComponentWith<LookAt>([&](LookAt& l) { l.target = target; });
  for (Vec3 p : {Vec3{10, 2, 3}, Vec3{1, 2, -20}, Vec3{-4, 8, 9}}) {
    target.transform().SetPosition(p);
    w.Frame(1 / 60.0f);
    Vec3 toTarget = Normalized(p - Vec3{1, 2, 3});
    // A dot product of 0.9999 allows an error of about 0.8 degrees. The watcher itself never
    // moves, so its placed position can stand in the direction above.
    EXPECT_GT(Dot(o.transform().forward(), toTarget), 0.9999f);
    EXPECT_NEAR(o.transform().right().y, 0, 1e-4f) << "keeps world up: no roll";
  }
}

TEST(TargetScript, KeepsSidewaysOffsetWhileRacerClimbsAndAdvances) {
  World w;
  GameObject& racer = w.CreateObject("racer");
  GameObject& o = w.CreateObject("follower");
  o.transform().SetPosition({2, 0, 0});
  o.AddComponentWith<TargetScript>([&](TargetScript& t) { t.plyr = racer; });
  // The racer also drifts sideways, to 0.5 and -1, and the follower must ignore that: for (0.5, 7,
  // 40) it stands at (2, 7, 40). The match is exact after one frame, so the follower does not ease
  // towards its place.
  for (Vec3 p : {Vec3{0, 0, 5}, Vec3{0, 3, 12}, Vec3{0.5f, 7, 40}, Vec3{-1, 2, 90}}) {
    racer.transform().SetPosition(p);
    w.Frame(1 / 60.0f);
    EXPECT_EQ(o.transform().position(), (Vec3{2, p.y, p.z}));
  }
}

}  // namespace
}  // namespace stilts
