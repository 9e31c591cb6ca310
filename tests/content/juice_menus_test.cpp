// Feedback around the menus in the real scene with a drawn frame: an opened chest throws a burst
// over the chest room, and the settings' Reduce motion stops the view's effects at once.
#include "content/juice/ui_burst.h"
#include "content/juice/view_fx.h"
#include "content/pause_menu.h"
#include "platform/render.h"

#include "tests/support/race_fixture.h"

namespace stilts {
namespace {

struct Drawn : FrameRenderer {
  void Render(World&) override {}
};

class JuiceMenus : public RaceFixture {
 protected:
  Drawn drawn;
  UiBurst& burst() { return *w.FindComponent<UiBurst>(); }
};

TEST_F(JuiceMenus, OpeningAChestBurstsOverItOnceAndThePiecesGo) {
  Boot([](SettingsStore& prefs) { prefs.SetInt(keys::KeyCount, 3); });
  w.SetFrameRenderer(&drawn);
  gm().ActivateChestMenu();
  w.Advance(0.5);
  GameObject& chest = *w.FindByName("Chest4");
  EXPECT_EQ(burst().alive(), 0);
  Touch(CenterOf(chest));
  w.Frame(kFrame);
  w.Frame(kFrame);
  ASSERT_GT(burst().alive(), 10);
  // The pieces start over the chest, above every menu, and take no touches.
  Vec2 at = CenterOf(chest);
  int near = 0;
  for (Transform* t : burst().transform().children()) {
    GameObject* o = &t->gameObject();
    if (!o->activeSelf()) continue;
    auto* r = o->GetComponent<UiRect>();
    EXPECT_GE(r->layer, 60);
    EXPECT_FALSE(r->raycastTarget);
    near += Distance(Vec3{CenterOf(*o).x, CenterOf(*o).y, 0}, Vec3{at.x, at.y, 0}) < 120;
  }
  EXPECT_GT(near, 5);
  w.Advance(1.5);
  EXPECT_EQ(burst().alive(), 0);
  Touch(CenterOf(chest));  // already open: nothing to show again
  w.Frame(kFrame);
  w.Frame(kFrame);
  EXPECT_EQ(burst().alive(), 0);
}

TEST_F(JuiceMenus, ReduceMotionStopsAShakeAndAWiderViewUnderWay) {
  Boot();
  w.SetFrameRenderer(&drawn);
  TapWorld();
  w.Advance(1.0);
  ViewFx& view = *w.FindComponent<ViewFx>();
  Camera& camera = *w.FindComponent<Camera>();
  const Vec3 at = camera.transform().position();
  view.Shake();
  view.Kick();
  w.Frame(kFrame);
  EXPECT_GT(camera.fovKick, 1.0f);
  EXPECT_GT(Length(camera.viewShake), 0.0f);
  EXPECT_NE(camera.ViewPosition().x, camera.transform().position().x) << "the view moves";

  w.FindComponent<PauseMenu>()->ToggleReduceMotion();
  w.Frame(kFrame);
  EXPECT_EQ(camera.fovKick, 0);
  EXPECT_EQ(Length(camera.viewShake), 0);
  view.Shake();
  view.Kick();
  w.Frame(kFrame);
  EXPECT_EQ(camera.fovKick, 0) << "nothing starts while it is on";
  EXPECT_EQ(Length(camera.viewShake), 0);
  EXPECT_GT(Distance(camera.transform().position(), at), 0.1f) << "the camera still follows";
}

}  // namespace
}  // namespace stilts
