// Bot racers on real physics: speed caps, growth, probes, finishing and coins.
#include "bots/obstacle_probes.h"
#include "platform/render.h"
#include "tests/support/race_fixture.h"

namespace stilts {
namespace {

// Puts the bots of a booted race through single decisions and short stretches of driving. Growth
// is tested by calling ProbeScaleUp directly at spots far from the level, with boxes placed where
// its far, forward and upward probes pass. The race tests rely on bots being held kinematic until
// TapWorld starts the race, then move bots or flags by hand and let frames run. All of them share
// the world that SetUp boots afresh for each test.
class Bots : public RaceFixture {
 protected:
  void SetUp() override { Boot(); }
  GameObject& Box(Vec3 at, Vec3 size, const char* tag = nullptr) {
    GameObject& o = w.CreateObject("box");
    o.transform().SetPosition(at);
    o.transform().SetLocalScale(size);
    o.AddComponent<BoxCollider>();
    if (tag) o.SetTag(tag);
    return o;
  }
};

TEST_F(Bots, SpeedCapIsAWholeNumberAndIsSaved) {
  // The caps match value / 20 rounded down: 159 / 20 = 7.95 gives 7, and 160 gives 8. The setting
  // is saved as the raw value, not as the cap.
  for (auto [value, cap] : {std::pair{145, 7.0f}, {159, 7.0f}, {160, 8.0f}, {205, 10.0f}}) {
    bot(0).SetMaxSpeed(value);
    EXPECT_FLOAT_EQ(bot(0).rb->maxAngularVelocity(), cap) << value;
    EXPECT_EQ(Prefs(w).GetInt(keys::MaxSpeed, 0), value);
  }
  // Each level adds 0.01 to a base of 0.05, so level 6 gives 0.11.
  for (auto [level, step] : {std::pair{0, 0.05f}, {6, 0.11f}}) {
    bot(1).SetScaleUpSpeedPlus(level);
    EXPECT_NEAR(bot(1).scaleUpSpeed, step, 1e-6) << level;
    EXPECT_EQ(Prefs(w).GetInt(keys::ScaleUpSpeed, -1), level);
  }
}

TEST_F(Bots, ClearWayGrowsUnlessHighUpOnTheRhythmsOne) {
  Vec3 nowhere{0, 0, 5000};  // far past every level: no probe hits anything
  // Height 3 still counts as low, so growth is on for all eight rhythm values. Here and below, the
  // previous answer passed in is the opposite of the expected one, so merely handing it back would
  // fail.
  for (int r = 0; r < 8; ++r) EXPECT_TRUE(ProbeScaleUp(w, nowhere + Vec3{0, 3, 0}, false, r)) << r;
  EXPECT_FALSE(ProbeScaleUp(w, nowhere + Vec3{0, 3.01f, 0}, true, 1));
  EXPECT_TRUE(ProbeScaleUp(w, nowhere + Vec3{0, 3.01f, 0}, false, 2));
}

TEST_F(Bots, PlainCollidersLeaveTheDecisionAndObstaclesSwitchGrowthOff) {
  Vec3 p{0, 2, 6000};
  GameObject& plain = Box(p + Vec3{0.5f, 5, 8}, {3, 3, 1});  // in the far probe's path
  for (bool previous : {true, false}) EXPECT_EQ(ProbeScaleUp(w, p, previous, 1), previous);
  w.Destroy(plain);
  // A frame runs after Destroy so that the old box is gone before the next probe.
  w.Frame(kFrame);
  Box(p + Vec3{0.5f, 0, 3}, {3, 1, 1});  // in the forward probe's path, far probe clear
  EXPECT_TRUE(ProbeScaleUp(w, p, true, 0)) << "a plain collider ahead changes nothing";

  // A fresh spot 1000 units further on, because the last plain box stays in the world. The
  // previous answer is true throughout, so a false can only come from the tagged bar.
  Vec3 q{0, 2, 7000};
  for (auto [offset, name] : {std::pair{Vec3{0.5f, 5, 8}, "far"},
                              {Vec3{0.5f, 0, 3}, "forward"},
                              {Vec3{0.5f, 3, 0}, "upward"}}) {
    GameObject& bar = Box(q + offset, {3, 1, 1}, "upperObstacle");
    EXPECT_FALSE(ProbeScaleUp(w, q, true, 0)) << name;
    w.Destroy(bar);
    w.Frame(kFrame);
  }
}

TEST_F(Bots, NoGrowthBeforeTheRaceStarts) {
  // Growth is requested up front, so the unchanged size shows that the waiting race is what holds
  // it back.
  for (int i = 0; i < 3; ++i) bot(i).scaleUp = true;
  w.Advance(1.0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(bot(i).size, 1.0f);
    EXPECT_TRUE(bot(i).rb->isKinematic());
  }
  TapWorld();
  w.Advance(0.5);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(bot(i).rb->isKinematic()) << "released by onPlay";
}

TEST_F(Bots, FinishingOrderAndWinnerByPosition) {
  TapWorld();
  float line = gm().finishLine->transform().position().z;
  // Both bots are put equally far past the line but one frame apart, so the order in which they
  // are noticed decides the ranking.
  bot(1).transform().SetPosition({1, 1.5f, line + 1});
  w.Frame(kFrame);
  bot(2).transform().SetPosition({3, 1.5f, line + 1});
  w.Frame(kFrame);
  EXPECT_EQ(gm().winner, gm().bots[1]);
  EXPECT_EQ(gm().finishRankings[0]->text, bot(1).playerName);
  EXPECT_EQ(gm().finishRankings[1]->text, bot(2).playerName);
  EXPECT_EQ(gm().reachedGamersCount, 2);
}

TEST_F(Bots, AFinishedBotNeverDrivesAgain) {
  TapWorld();
  w.Advance(1.0);
  BotAI& b = bot(0);
  b.finished = true;  // as if it had crossed, then rolled back behind the line
  Vec3 start = b.transform().position();
  // Leftover motion is cleared so that the distance covered in three seconds would have to come
  // from driving.
  b.rb->SetVelocity({});
  b.rb->SetAngularVelocity({});
  w.Advance(3.0);
  EXPECT_LT(b.transform().position().z - start.z, 1.0f) << "no drive: it stays put";
  EXPECT_TRUE(b.finished);
}

TEST_F(Bots, ACoinTouchedByABotIsGoneForEveryone) {
  GameObject& coin = w.CreateObject("coin");
  coin.SetTag("Money");
  BotAI& b = bot(0);
  // The coin lies four units ahead of the bot with a trigger radius of one, so the bot has to
  // drive into it. One play of the clip and a disabled trigger show that it was collected once and
  // cannot be touched again.
  coin.transform().SetPosition(b.transform().position() + Vec3{0, 0, 4});
  auto& trigger = coin.AddComponent<SphereCollider>();
  trigger.SetTrigger(true);
  trigger.SetRadius(1.0f);
  auto& anim = coin.AddComponent<Animation>();
  anim.clips.push_back({"Collect", 0.3f});
  TapWorld();
  w.Advance(3.0);
  EXPECT_EQ(anim.playCount(), 1);
  EXPECT_FALSE(trigger.enabled());
}

}  // namespace
}  // namespace stilts
