// The follow camera with the shipped scene and tuning: it looks at the player's racer before the
// start and all race long, and the framing comes from its placing and its lens, not its aim.
#include <gtest/gtest.h>

#include "data/tuning.h"
#include "platform/render.h"
#include "race/camera_script.h"
#include "tests/support/race_fixture.h"

namespace stilts {
namespace {

struct NullRenderer : FrameRenderer {
  void Render(World&) override {}
};

// Degrees between the object's forward axis and the direction to `to`.
float OffAim(const Transform& t, Vec3 to) {
  Vec3 forward = t.rotation() * Vec3::Forward(), want = Normalized(to - t.position());
  return std::acos(Clamp(Dot(forward, want), -1.0f, 1.0f)) / kDeg2Rad;
}

class CameraAim : public RaceFixture {};

TEST_F(CameraAim, LooksAtThePlayersRacerBeforeAndThroughTheRace) {
  NullRenderer drawn;  // the camera only follows in a drawn frame
  w.SetFrameRenderer(&drawn);
  Boot();
  const Tuning& t = LoadTuning(STILTS_ASSET_DIR);
  ASSERT_TRUE(t.cameraRaceShiftY != 0 && t.cameraStartShiftX != 0) << "real offsets, not zero";
  CameraScript* cam = w.FindComponent<CameraScript>();
  Camera* lens = w.FindComponent<Camera>();
  ASSERT_TRUE(cam && lens && cam->looker);
  ASSERT_NE(cam->target, nullptr);
  ASSERT_EQ(cam->target, cam->target1) << "the shipped camera turns smoothly after its looker";
  GameObject& racer = *gm().player;

  for (int i = 0; i < 120; ++i) w.Frame(kFrame);
  EXPECT_LT(OffAim(cam->looker->transform(), racer.transform().position()), 0.5f);
  EXPECT_LT(OffAim(cam->transform(), racer.transform().position()), 0.5f) << "at the start";
  EXPECT_NEAR(cam->shift().x, t.cameraStartShiftX, 1e-3f);
  EXPECT_NEAR(cam->shift().y, t.cameraStartShiftY, 1e-3f);

  w.input().Press({270, 560});  // held: the racer grows, rolls and climbs
  float worstLooker = 0, worstCamera = 0;
  for (int i = 0; i < 60 * 8 && !player().finished; ++i) {
    w.Frame(kFrame);
    worstLooker =
        std::max(worstLooker, OffAim(cam->looker->transform(), racer.transform().position()));
    // The camera eases after its looker, a few degrees behind a racer that speeds up.
    if (i > 60)
      worstCamera = std::max(worstCamera, OffAim(cam->transform(), racer.transform().position()));
  }
  EXPECT_GT(racer.transform().position().z, 20) << "the race went on";
  EXPECT_LT(worstLooker, 0.5f) << "the looker turns with the camera it hangs from";
  EXPECT_LT(worstCamera, 3.0f);
  EXPECT_NEAR(cam->shift().x, t.cameraRaceShiftX, 1e-3f) << "the race's lens";
  EXPECT_NEAR(cam->shift().y, t.cameraRaceShiftY, 1e-3f);
  const float aspect = w.ui().viewAspect(), tanY = lens->TanHalfY(aspect);
  EXPECT_NEAR(lens->lensShiftY * tanY, t.cameraRaceShiftY * lens->TanHalfY(1), 1e-3f);
  EXPECT_NEAR(lens->lensShiftX * tanY * aspect, t.cameraRaceShiftX * lens->TanHalfY(1), 1e-3f);
  w.input().Release({270, 560});
}

}  // namespace
}  // namespace stilts
