// The player's racer: the race start, leg growth, drive, overhead obstacles and boost pads.
#include "tests/support/race_fixture.h"

namespace stilts {
namespace {

// Presses or releases the primary pointer at the start of chosen frames, as a finger would.
class Finger : public InputSource {
 public:
  bool press = false, release = false;
  Vec2 at{270, 560};
  void Poll(World& w) override {
    if (press) w.input().Press(at);
    if (release) w.input().Release(at);
    press = release = false;
  }
};

class PlayerRacer : public RaceFixture {
 protected:
  Finger finger;
  void SetUp() override {
    Boot();
    w.SetInputSource(&finger);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) w.Frame(kFrame);
  }
};

TEST_F(PlayerRacer, TouchOverUiOrWhileEditingTheNameDoesNotStartTheRace) {
  // A press that starts on a button.
  Touch(CenterOf(gm().upgradesMenu->gameObject()));
  EXPECT_FALSE(gm().onPlay);

  // A press on the name field selects it; a touch on the world while it has the focus is
  // ignored (and ends the edit); the next one starts the race.
  Touch(CenterOf(player().playerNameField->gameObject()));
  EXPECT_TRUE(w.ui().HasSelection());
  TapWorld();
  EXPECT_FALSE(gm().onPlay);
  EXPECT_FALSE(w.ui().HasSelection());
  TapWorld();
  EXPECT_TRUE(gm().onPlay);
  EXPECT_FALSE(player().rb->isKinematic());
  EXPECT_FALSE(player().playerNameField->gameObject().activeSelf());
  EXPECT_FALSE(gm().pointer->activeSelf());
  EXPECT_FALSE(gm().upgradesMenu->gameObject().activeSelf());
  EXPECT_TRUE(gm().ranks->activeSelf());
}

// The frame's one touch summary, as a real finger makes it while the input is polled: a press held
// on a start-screen button is the UI's, so the race waits and the legs stay as they are.
TEST_F(PlayerRacer, APressHeldOnAButtonNeitherStartsTheRaceNorGrowsTheLegs) {
  PlayerScript& p = player();
  const float size = p.size, meshSize = p.meshSize;
  finger.at = CenterOf(*gm().upgradesMenu->speedUpgradeButton);
  finger.press = true;
  Frames(1);
  EXPECT_TRUE(w.input().summary().pressed);
  EXPECT_TRUE(w.input().summary().uiTookPress);
  Frames(30);  // held: a later frame has no press of its own
  EXPECT_TRUE(w.input().IsPrimaryHeld());
  EXPECT_FALSE(gm().onPlay);
  EXPECT_FALSE(p.scaleUp);
  EXPECT_EQ(p.size, size);
  EXPECT_EQ(p.meshSize, meshSize);
  EXPECT_TRUE(p.rb->isKinematic());

  // The same finger on the world starts the race and grows the legs from that frame on.
  finger.release = true;
  Frames(1);
  finger.at = {270, 560};
  finger.press = true;
  Frames(1);
  EXPECT_FALSE(w.input().summary().uiTookPress);
  EXPECT_TRUE(gm().onPlay);
  EXPECT_TRUE(p.scaleUp);
  EXPECT_GT(p.size, size);
}

TEST_F(PlayerRacer, PerfectStartPushesOnceAlongTheTrack) {
  struct Case {
    bool perfect;
    float minExtraSpeed;
  };
  for (Case c : {Case{true, 1000 * 0.02f * 0.5f}, Case{false, 0}}) {
    SCOPED_TRACE(c.perfect);
    NextRace();
    gm().pointer->SetActive(false);  // hold the gauge still so its value stays ours
    gm().isPerfectStart = c.perfect;
    Animation& pop = *gm().perfectText->GetComponent<Animation>();
    int popsBefore = pop.playCount();
    TapWorld();
    Frames(2);  // at least one physics step
    float vz = player().rb->velocity().z;
    float mass = player().rb->mass();
    if (c.perfect)
      EXPECT_GT(vz * mass, c.minExtraSpeed) << "a push of 1000 for one step";
    else
      EXPECT_LT(vz * mass, 5.0f);
    EXPECT_EQ(pop.playCount() - popsBefore, c.perfect ? 1 : 0);
    TapWorld();  // a second start touch is ignored
    EXPECT_EQ(pop.playCount() - popsBefore, c.perfect ? 1 : 0);
  }
}

TEST_F(PlayerRacer, TenFramesOfHoldGrowTheLegsByHalfAndReleaseShrinksAtOnce) {
  TapWorld();
  ASSERT_TRUE(gm().onPlay);
  PlayerScript& p = player();
  p.size = 1.0f;
  p.maxSize = 4.0f;
  p.scaleUpSpeed = 0.05f;
  p.scaleUp = false;
  finger.press = true;
  Frames(10);
  EXPECT_NEAR(p.size, 1.5f, 1e-5);
  finger.release = true;
  Frames(1);
  EXPECT_NEAR(p.size, 1.5f - p.scaleDownSpeed, 1e-5) << "shrinks in the frame of release";
  Frames(200);
  EXPECT_FLOAT_EQ(p.size, p.minSize);
}

TEST_F(PlayerRacer, GrowthStepFollowsTheSavedScalingLevel) {
  for (auto [level, step] : {std::pair{0, 0.05f}, std::pair{6, 0.11f}}) {
    Prefs(w).SetInt(keys::ScaleUpSpeed, level);
    player().onFirstTick();
    EXPECT_NEAR(player().scaleUpSpeed, step, 1e-6);
  }
  player().SetMaxSpeed(145);
  EXPECT_FLOAT_EQ(player().rb->maxAngularVelocity(), 7.25f) << "the player keeps the fraction";
  EXPECT_EQ(Prefs(w).GetInt(keys::MaxSpeed, 0), 145);
}

TEST_F(PlayerRacer, OverheadObstacleLowersTheLegLimitUntilLeft) {
  PlayerScript& p = player();
  GameObject& bar = w.CreateObject("bar");
  bar.SetTag("upperObstacle");
  auto& col = bar.AddComponent<BoxCollider>();
  Contact c;
  c.otherCollider = &col;
  Vec3 centre = p.transform().position();
  c.points.push_back({centre + Vec3{0, 2.5f, 0}, {0, -1, 0}, 0});
  p.maxSize = 3.0f;
  p.onContactStay(c);
  EXPECT_FLOAT_EQ(p.maxSize, 2.0f);
  c.points[0].point = centre + Vec3{0, 0.8f, 0};  // not above the racer: ignored
  p.onContactStay(c);
  EXPECT_FLOAT_EQ(p.maxSize, 2.0f);
  p.onContactExit(c);
  EXPECT_FLOAT_EQ(p.maxSize, 4.0f);
}

TEST_F(PlayerRacer, BoostPadSwapsTheDriveWhileInside) {
  PlayerScript defaults;  // the booster values a racer has unless the scene gives others
  EXPECT_FLOAT_EQ(defaults.boosterTorqueMultiplier, 2.0f);
  EXPECT_FLOAT_EQ(defaults.boosterForceMultiplier, 2.0f);
  EXPECT_FLOAT_EQ(defaults.boosterMaxSpeedMultiplier, 2.0f);

  PlayerScript& p = player();
  p.ToggleBooster(true);
  EXPECT_TRUE(p.isBoosted);
  EXPECT_FLOAT_EQ(p.currentTorqueMultiplier, p.boosterTorqueMultiplier);
  EXPECT_FLOAT_EQ(p.currentForceMultiplier, p.boosterForceMultiplier);
  EXPECT_FLOAT_EQ(p.currentMaxSpeedMultiplier, p.boosterMaxSpeedMultiplier);
  p.ToggleBooster(false);
  EXPECT_FALSE(p.isBoosted);
  EXPECT_FLOAT_EQ(p.currentMaxSpeedMultiplier, 1.0f);
  EXPECT_TRUE(w.log().Contains("booster toggle changed: True"));
  EXPECT_TRUE(w.log().Contains("booster toggle changed: False"));

  // A pad on the track, with the racer rolling through it on real physics.
  GameObject& pad = w.CreateObject("pad");
  pad.transform().SetPosition(p.transform().position() + Vec3{0, 0, 6});
  pad.transform().SetLocalScale({2, 12, 2});  // tall enough for the body at any leg size
  pad.AddComponent<BoxCollider>().SetTrigger(true);
  pad.AddComponent<SpeedBooster>();
  TapWorld();
  // Until the racer is well past this pad (and short of any the level itself has).
  bool wasBoosted = false;
  float past = pad.transform().position().z + 5;
  for (int i = 0; i < 240 && p.transform().position().z < past; ++i) {
    w.Frame(kFrame);
    wasBoosted |= p.isBoosted;
  }
  ASSERT_GE(p.transform().position().z, past);
  EXPECT_TRUE(wasBoosted);
  EXPECT_FALSE(p.isBoosted) << "the pad switches the booster off on the way out";
}

TEST_F(PlayerRacer, EmptyNameIsIgnoredAndANewOneIsSaved) {
  player().OnChangeName("");
  EXPECT_FALSE(Prefs(w).HasKey(keys::PlayerName));
  player().OnChangeName("Ada");
  EXPECT_EQ(Prefs(w).GetString(keys::PlayerName, ""), "Ada");
  EXPECT_EQ(player().playerName, "Ada");
  // Emptied and left, the field shows the saved name again, not a stale placeholder.
  UiInputField& field = *player().playerNameField;
  field.text.clear();
  field.EndEdit();
  EXPECT_EQ(Prefs(w).GetString(keys::PlayerName, ""), "Ada");
  EXPECT_EQ(field.text, "Ada");
  EXPECT_EQ(field.placeholder, "Ada");
}

// A coin on the player's way pays coinValue once; one a bot took first pays nothing.
TEST_F(PlayerRacer, TrackCoinPaysOnceUnlessABotTookItFirst) {
  for (bool takenByBot : {false, true}) {
    SCOPED_TRACE(takenByBot);
    PlayerScript& p = player();
    p.coinValue = 3;
    GameObject& coin = w.CreateObject("coin");
    coin.SetTag("Money");
    coin.transform().SetPosition(p.transform().position() + Vec3{0, 0, 4});
    auto& trigger = coin.AddComponent<SphereCollider>();
    trigger.SetTrigger(true);
    trigger.SetRadius(1.0f);
    auto& anim = coin.AddComponent<Animation>();
    anim.clips.push_back({"Collect", 0.3f});
    if (takenByBot) trigger.SetEnabled(false);
    int before = gm().coinCount, collected = p.trackCoinsCollected;
    finger.press = true;
    Frames(1);
    finger.release = true;
    Frames(180);
    ASSERT_GT(p.transform().position().z, coin.transform().position().z + 2);
    EXPECT_EQ(gm().coinCount - before, takenByBot ? 0 : 3);
    EXPECT_EQ(Prefs(w).GetInt(keys::CoinCount, 0) - before, takenByBot ? 0 : 3);
    EXPECT_EQ(p.trackCoinsCollected - collected, takenByBot ? 0 : 3);
    EXPECT_EQ(anim.playCount(), takenByBot ? 0 : 1);
    EXPECT_FALSE(trigger.enabled());
    NextRace();
  }
}

}  // namespace
}  // namespace stilts
