// The start gauge's swing and perfect zone, and the follow camera's glide and look modes.
#include <gtest/gtest.h>

#include "platform/settings_store.h"
#include "race/camera_script.h"
#include "race/game_manager.h"
#include "race/speed_pointer.h"

namespace stilts {
namespace {

// Advances the start gauge and the follow camera by chosen frame times and compares them with
// values worked out by hand. The gauge adds speed times time to its angle, turns back at maxAngle,
// and writes isPerfectStart on the race manager when there is one. The camera moves towards its
// target by a share of the distance and has two ways of looking, chosen by whether that target is
// the start point. The two fixtures build these scenes so that a test changes just the speeds,
// angles or positions it is about.
constexpr float kFrame = 1.0f / 60.0f;

// A world with a tagged race manager that holds state but never prepares a race (disabled, so
// it gets no first tick), and a gauge needle.
struct GaugeFixture {
  World w;
  GameManager* gm = nullptr;
  SpeedPointer* pointer = nullptr;

  explicit GaugeFixture(float speed, float maxAngle) {
    w.SetService<SettingsStore>(MemorySettingsStore());
    GameObject& manager = w.CreateObject("GameManager");
    manager.SetTag("GameManager");
    // A raw pointer into an object owned by w, like pointer below; both stay usable for as long as
    // the fixture lives.
    gm = &manager.AddComponent<GameManager>();
    gm->SetEnabled(false);
    pointer = &w.CreateObject("pointer").AddComponentWith<SpeedPointer>([&](SpeedPointer& p) {
      p.speed = speed;
      p.maxAngle = maxAngle;
    });
  }
};

TEST(SpeedPointer, PerfectZoneIncludesBothEndsOnly) {
  struct Case {
    float angle, needle;
    bool perfect;
  };
  // The needle stands at angle - 80, so 13 shows as -67 and 63 as -17. Both of those ends count as
  // perfect, while a tenth of a degree outside does not.
  const Case cases[] = {
      {12.9f, -67.1f, false}, {13, -67, true},        {40, -40, true},
      {63, -17, true},        {63.1f, -16.9f, false}, {0, -80, false},
  };
  for (const Case& c : cases) {
    GaugeFixture f(0, 90);  // no swing: the needle stays where `angle` puts it
    f.pointer->angle = c.angle;
    // The flag starts out wrong on purpose, so the frame has to write it in both directions,
    // clearing it as well as setting it.
    f.gm->isPerfectStart = !c.perfect;
    f.w.Frame(kFrame);
    EXPECT_NEAR(f.pointer->NeedleAngle(), c.needle, 1e-4f) << "angle " << c.angle;
    EXPECT_EQ(f.gm->isPerfectStart, c.perfect) << "angle " << c.angle;
  }
}

TEST(SpeedPointer, SwingTimingFromRest) {
  // Speed 8 and maxAngle 96 keep every time below exact in binary floating point.
  constexpr float kSpeed = 8, kMax = 96;
  struct Case {
    float seconds, needle;
    bool perfect;
  };
  // At 8 degrees per second the zone is entered after 13 / 8 = 1.625 s, and 1/64 s earlier the
  // needle is 0.125 degrees short. The swing peaks at 12 s; at (192 - 13) / 8 = 22.375 s it has
  // come back down from 96 to 13.
  const Case cases[] = {
      {13 / kSpeed - 1 / 64.0f, -67.125f, false},  // just before the zone
      {13 / kSpeed, -67, true},                    // enters it
      {63 / kSpeed, -17, true},                    // last moment inside
      {63 / kSpeed + 1 / 64.0f, -16.875f, false},  // has left it
      {kMax / kSpeed, kMax - 80, false},           // far end of the swing
      {(2 * kMax - 13) / kSpeed, -67, true},       // back into the zone on the way down
      {2 * kMax / kSpeed, -80, false},             // back at the start
  };
  for (const Case& c : cases) {
    GaugeFixture f(kSpeed, kMax);
    // The whole time passes in a single frame, up to 24 s, so the turn at the far end has to be
    // worked out within one update.
    f.w.Frame(c.seconds);
    EXPECT_FLOAT_EQ(f.pointer->NeedleAngle(), c.needle) << c.seconds << " s";
    EXPECT_EQ(f.gm->isPerfectStart, c.perfect) << c.seconds << " s";
    // The needle turns about the screen normal, in world space.
    Quat expected = Quat::Euler({0, 0, c.needle});
    EXPECT_LT(Angle(f.pointer->transform().rotation(), expected), 1e-2f) << c.seconds << " s";
  }
}

TEST(SpeedPointer, SwingContinuesAcrossFramesAndReshowing) {
  GaugeFixture f(8, 96);
  f.w.Frame(1.0f);
  f.pointer->gameObject().SetActive(false);
  f.w.Frame(5.0f);  // hidden: no swing
  f.pointer->gameObject().SetActive(true);
  f.w.Frame(0.625f);
  // The visible time gives 8 + 5 = 13 degrees. Had the five hidden seconds counted, the angle
  // would be 53, which is still inside the perfect zone, so this check and not the next one would
  // notice.
  EXPECT_FLOAT_EQ(f.pointer->angle, 13);
  EXPECT_TRUE(f.gm->isPerfectStart);
}

TEST(SpeedPointer, FindsRaceManagerBuiltAfterIt) {
  World w;
  w.SetService<SettingsStore>(MemorySettingsStore());
  auto& pointer = w.CreateObject("pointer").AddComponentWith<SpeedPointer>([](SpeedPointer& p) {
    p.maxAngle = 90;
    // Starts in the middle of the perfect zone, so the flag turns true as soon as the manager is
    // found.
    p.angle = 40;
  });
  // The manager does not exist when the gauge is created, so the gauge has to look it up later, by
  // its first frame at the latest.
  GameObject& manager = w.CreateObject("GameManager");
  manager.SetTag("GameManager");
  auto& gm = manager.AddComponent<GameManager>();
  gm.SetEnabled(false);
  w.Frame(kFrame);
  EXPECT_TRUE(pointer.gM);
  EXPECT_TRUE(gm.isPerfectStart);
}

TEST(SpeedPointer, SwingsWithoutRaceManager) {
  World w;
  auto& pointer = w.CreateObject("pointer").AddComponentWith<SpeedPointer>([](SpeedPointer& p) {
    p.speed = 8;
    p.maxAngle = 96;
  });
  w.Frame(1.0f);
  // One second at speed 8 gives angle 8, and 8 - 80 = -72: the swing does not depend on finding a
  // manager.
  EXPECT_FLOAT_EQ(pointer.NeedleAngle(), -72);
}

// ---------------------------------------------------------------------------------------------
// Camera

struct CameraFixture {
  struct NullRenderer : FrameRenderer {
    void Render(World&) override {}
  } drawn;  // the camera only follows in a drawn frame
  World w;
  // Members are initialised in declaration order, so this has to stay below drawn and w. The comma
  // expression attaches the renderer and then yields true; the bool merely gives the call a place
  // to run before the objects are created.
  bool attached = (w.SetFrameRenderer(&drawn), true);
  GameObject& start = w.CreateObject("start");
  GameObject& chase = w.CreateObject("chase");
  GameObject& looker = w.CreateObject("looker");
  GameObject& racer = w.CreateObject("racer");
  GameObject& camera = w.CreateObject("camera");

  CameraFixture() {
    start.transform().SetPosition({0, 5, -10});
    chase.transform().SetPosition({10, 5, -10});
    // The looker shares the camera's position, so the direction from it to the racer is also the
    // right one for the camera.
    looker.transform().SetPosition({0, 5, -10});
    looker.transform().SetEulerAngles({0, 90, 0});
    racer.SetTag("Player");
    racer.transform().SetPosition({0, 0, 20});
    camera.transform().SetPosition({0, 5, -10});
  }
  // The target picks the look mode: passing start selects the opening view, and any other object
  // selects the chase view. A followSpeed of 0 keeps the camera where it is, which lets a test
  // look at rotation alone.
  CameraScript& Add(GameObject& target, float followSpeed, float lookSpeed) {
    return camera.AddComponentWith<CameraScript>([&](CameraScript& c) {
      c.target = target;
      c.target1 = start;
      c.looker = looker;
      c.followSpeed = followSpeed;
      c.lookSpeed = lookSpeed;
    });
  }
};

Quat Facing(Vec3 from, Vec3 to) {
  return Quat::LookRotation(to - from, Vec3::Up());
}

TEST(CameraScript, CapturesStartPointAtCreation) {
  CameraFixture f;
  auto& cam = f.Add(f.chase, 1, 1);
  f.start.transform().SetPosition({7, 7, 7});
  // The start position is copied when the component is added, so moving the start object
  // afterwards has no effect on it.
  EXPECT_EQ(cam.firstTransform, (Vec3{0, 5, -10}));
}

TEST(CameraScript, CoversFollowShareOfDistancePerFrameNeverOvershooting) {
  struct Case {
    float followSpeed, expectedX;
  };
  // The chase point is 10 units to the side; one frame of 1/60 s.
  const Case cases[] = {{30, 5}, {6, 1}, {60, 10}, {600, 10}, {0, 0}};
  for (const Case& c : cases) {
    CameraFixture f;
    f.Add(f.chase, c.followSpeed, 0);
    f.w.Frame(kFrame);
    Vec3 p = f.camera.transform().position();
    EXPECT_NEAR(p.x, c.expectedX, 1e-4f) << "followSpeed " << c.followSpeed;
    EXPECT_NEAR(p.y, 5, 1e-4f);
    EXPECT_NEAR(p.z, -10, 1e-4f);
  }
}

TEST(CameraScript, OtherTargetFacesPlayerAtOnceAndLeavesLookerAlone) {
  CameraFixture f;
  // With such a tiny lookSpeed an eased turn would barely move in one frame, so facing the racer
  // exactly shows that this mode ignores lookSpeed. The camera also stays put, which keeps cam
  // below valid for both checks.
  f.Add(f.chase, 0, 0.001f);
  const Quat lookerBefore = f.looker.transform().rotation();
  f.w.Frame(kFrame);
  Vec3 cam = f.camera.transform().position();
  EXPECT_LT(Angle(f.camera.transform().rotation(), Facing(cam, {0, 0, 20})), 1e-2f);
  EXPECT_EQ(f.looker.transform().rotation(), lookerBefore);

  f.racer.transform().SetPosition({-30, 0, 5});
  f.w.Frame(kFrame);
  EXPECT_LT(Angle(f.camera.transform().rotation(), Facing(cam, {-30, 0, 5})), 1e-2f);
  EXPECT_EQ(f.looker.transform().rotation(), lookerBefore);
}

TEST(CameraScript, StartTargetTurnsTowardLookerByClampedShare) {
  struct Case {
    float lookSpeed, share;
  };
  // The share is lookSpeed / 60 with a ceiling of 1, so 60 and 600 both finish the turn in one
  // frame.
  const Case cases[] = {{30, 0.5f}, {6, 0.1f}, {60, 1}, {600, 1}};
  for (const Case& c : cases) {
    CameraFixture f;
    f.camera.transform().SetEulerAngles({0, 120, 0});  // well away from the racer
    f.Add(f.start, 0, c.lookSpeed);
    // Taken before the frame, because the frame overwrites the rotation that the interpolation has
    // to start from.
    const Quat before = f.camera.transform().rotation();
    f.w.Frame(kFrame);
    const Quat aim = Facing(f.looker.transform().position(), {0, 0, 20});
    // The looker snaps to the racer at once whatever the lookSpeed; only the camera's turn towards
    // that aim is eased.
    EXPECT_LT(Angle(f.looker.transform().rotation(), aim), 1e-2f) << "looker faces the racer";
    EXPECT_LT(Angle(f.camera.transform().rotation(), Slerp(before, aim, c.share)), 1e-2f)
        << "lookSpeed " << c.lookSpeed;
  }
}

TEST(CameraScript, UnsetReferencesDoNothing) {
  World w;
  GameObject& camera = w.CreateObject("camera");
  camera.transform().SetPosition({1, 2, 3});
  auto& cam = camera.AddComponentWith<CameraScript>([](CameraScript& c) { c.followSpeed = 60; });
  w.Frame(kFrame);
  // With no start object to copy from, the stored start point keeps its zero value.
  EXPECT_EQ(cam.firstTransform, Vec3{});
  EXPECT_EQ(camera.transform().position(), (Vec3{1, 2, 3}));
}

}  // namespace
}  // namespace stilts
