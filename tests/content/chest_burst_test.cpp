// An opened chest throws a burst over the chest room, in the real scene with a drawn frame.
#include "content/juice/ui_burst.h"

#include "tests/support/race_fixture.h"

namespace stilts {
namespace {

struct Drawn : FrameRenderer {
  void Render(World&) override {}
};

class ChestBurst : public RaceFixture {
 protected:
  Drawn drawn;
  UiBurst& burst() { return *w.FindComponent<UiBurst>(); }
};

TEST_F(ChestBurst, OpeningAChestBurstsOverItOnceAndThePiecesGo) {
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

}  // namespace
}  // namespace stilts
