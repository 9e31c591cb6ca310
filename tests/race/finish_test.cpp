// The player's end of race: win or loss, the finish stairs and the menus that follow.
#include "ads/advertisement_helper.h"
#include "data/tuning.h"
#include "tests/support/race_fixture.h"

namespace stilts {
namespace {

// Drives a booted race past its finish and checks what is saved, reported, paid and shown. Boot()
// comes first, TapWorld() starts the race, and CrossTheLine() moves the player beyond the line and
// runs the frame in which the finish is noticed. The finish settles win or loss and writes the
// progress keys; coins come later, from a stair block or the limit marker, and the end menu later
// still through delayed calls. NextRace() or Restart() prepares a clean race, which is needed
// before the stairs can pay again.
class Finish : public RaceFixture {
 protected:
  /// Puts the player just past the finish line and lets its finish step run.
  void CrossTheLine() {
    // The line is asked for its position because it belongs to the loaded level.
    Vec3 line = gm().finishLine->transform().position();
    player().transform().SetPosition({-3, 1.5f, line.z + 0.5f});
    w.Frame(kFrame);
  }
  // An empty reference counts as hidden, so EXPECT_FALSE(Shown(...)) also passes for an object
  // that was never assigned.
  bool Shown(const Ref<GameObject>& o) { return o && o->activeSelf(); }
};

TEST_F(Finish, WinAddsAKeyAdvancesTheLevelAndReportsTheCompletion) {
  Boot();
  TapWorld();
  CrossTheLine();
  EXPECT_TRUE(player().finished);
  EXPECT_TRUE(player().isWonLevel);
  EXPECT_TRUE(gm().winnerReached);
  EXPECT_EQ(gm().winner, gm().player);
  EXPECT_EQ(Prefs(w).GetInt(keys::KeyCount, 0), 1);
  EXPECT_EQ(Prefs(w).GetInt(keys::ReachedLevel, 0), 1);
  EXPECT_EQ(Prefs(w).GetInt(keys::DisplayedLevel, 0), 1);
  // Reports count levels from one and name the level just run: index 0 is "Level(1)", even though
  // the saved level has already moved on to 1.
  EXPECT_EQ(Progressions("complete"), std::vector<std::string>{"Level(1)"});
  EXPECT_EQ(gm().finishRankings[0]->text, player().playerName);
  EXPECT_EQ(gm().reachedGamersCount, 1);
  EXPECT_TRUE(Shown(gm().success));
  EXPECT_FALSE(Shown(gm().fail));
  EXPECT_TRUE(Shown(gm().nextLevelButton));
  EXPECT_FALSE(Shown(gm().chestMenuButton));
  EXPECT_FALSE(Shown(gm().endLevelMenu)) << "the menu waits for the finish bonus";
  NextRace();
  EXPECT_EQ(Progressions("start").back(), "Level(2)");
}

TEST_F(Finish, LossAfterABotKeepsTheLevelButTakesTheNextSlot) {
  Boot([](SettingsStore& s) { s.SetInt(keys::KeyCount, 1); });
  TapWorld();
  // A bot crossed one frame earlier.
  bot(0).transform().SetPosition({1, 1.5f, gm().finishLine->transform().position().z + 1});
  // The bot needs a frame of its own: its finish must be recorded before the player's for the win
  // to be taken.
  w.Frame(kFrame);
  ASSERT_TRUE(gm().winnerReached);
  CrossTheLine();
  EXPECT_FALSE(player().isWonLevel);
  EXPECT_EQ(Prefs(w).GetInt(keys::KeyCount, 0), 1);
  EXPECT_EQ(Prefs(w).GetInt(keys::ReachedLevel, 0), 0);
  // A plain read with a fallback could not tell a missing key from a saved 0, so the key's absence
  // is checked.
  EXPECT_FALSE(Prefs(w).HasKey(keys::DisplayedLevel));
  EXPECT_EQ(Progressions("fail"), std::vector<std::string>{"Level(1)"});
  EXPECT_EQ(gm().finishRankings[0]->text, bot(0).playerName);
  EXPECT_EQ(gm().finishRankings[1]->text, player().playerName);
  EXPECT_TRUE(Shown(gm().fail));
  EXPECT_TRUE(Shown(gm().skipNextLevelButton));
  EXPECT_FALSE(Shown(gm().raceAgainButton));
}

// The place shows the moment the player crosses, long before the menus that follow; a lost
// race's menu names the same place.
TEST_F(Finish, ThePlaceShowsTheMomentThePlayerCrosses) {
  Boot();
  struct Case {
    int botsAhead;
    const char* banner;
    const char* lossTitle;
  };
  for (Case c : {Case{0, "1ST!", nullptr}, Case{1, "2ND", "2ND PLACE"}, Case{2, "3RD", "3RD PLACE"},
                 Case{3, "4TH", "4TH PLACE"}}) {
    SCOPED_TRACE(c.banner);
    NextRace();
    TapWorld();
    EXPECT_FALSE(player().placeBanner->gameObject().activeSelf());
    const float line = gm().finishLine->transform().position().z;
    for (int b = 0; b < c.botsAhead; ++b) {
      bot(b).transform().SetPosition({1, 1.5f, line + 1});
      w.Frame(kFrame);
    }
    CrossTheLine();
    EXPECT_TRUE(player().placeBanner->gameObject().activeSelf());
    EXPECT_EQ(player().placeBanner->text, c.banner);
    if (c.lossTitle) {
      EXPECT_EQ(gm().fail->GetComponent<UiText>()->text, c.lossTitle);
    }
    EXPECT_FALSE(Shown(gm().endLevelMenu));
    w.Advance(PlayerScript::kPlaceBannerSeconds + 0.1);
    EXPECT_FALSE(player().placeBanner->gameObject().activeSelf());
  }
  // A bonus that comes sooner takes the banner's place: the two would stand over each other.
  NextRace();
  TapWorld();
  CrossTheLine();
  ASSERT_TRUE(player().placeBanner->gameObject().activeSelf());
  player().StartEndGameProcess(1.2f);
  EXPECT_TRUE(player().coinReward->activeSelf());
  EXPECT_FALSE(player().placeBanner->gameObject().activeSelf());
}

// The loss menu never stands without a way on: once the skip offer goes (no video to show, or
// one closed early), RACE AGAIN is there at once instead of after its wait.
TEST_F(Finish, ALostRaceKeepsRaceAgainWhenTheSkipOfferGoes) {
  Boot();
  AdvertisementHelper& ads = AdvertisementHelper::Instance(w);
  for (int i = 0; i < 60 * 30 && !ads.IsRewardedAdLoaded(); ++i) w.Frame(kFrame);
  ASSERT_TRUE(ads.IsRewardedAdLoaded());
  TapWorld();
  gm().winnerReached = true;
  CrossTheLine();
  player().StartEndGameProcess(2);
  player().ActivateInvoke();
  ASSERT_TRUE(Shown(gm().endLevelMenu));
  w.Frame(kFrame);
  ASSERT_FALSE(Shown(gm().raceAgainButton)) << "it waits while a video is offered";
  gm().skipNextLevelButton->SetActive(false);
  w.Frame(kFrame);
  EXPECT_TRUE(Shown(gm().raceAgainButton));
}

TEST_F(Finish, WinWithTwoKeysOffersTheChestsAndTheLastLevelOnlyCounts) {
  // The count is read before Boot(), because the saved values must be in place when the first race
  // is prepared.
  const int n = static_cast<int>(LoadTuning(DefaultAssetDir()).levels.size());
  Boot([n](SettingsStore& s) {
    s.SetInt(keys::KeyCount, 2);
    s.SetInt(keys::ReachedLevel, n);  // the level count
  });
  TapWorld();
  CrossTheLine();
  // The third key makes the chests take the place of the next-level button.
  EXPECT_EQ(gm().keyCount, 3);
  EXPECT_TRUE(Shown(gm().chestMenuButton));
  EXPECT_FALSE(Shown(gm().nextLevelButton));
  // The saved level stays at the level count, while the displayed one, unset until now, starts
  // from it and goes to n + 1.
  EXPECT_EQ(Prefs(w).GetInt(keys::ReachedLevel, 0), n);
  EXPECT_EQ(Prefs(w).GetInt(keys::DisplayedLevel, 0), n + 1);
}

// The reward is ten times the block's height scale. The label keeps the fraction but the coins
// drop it: 1.25 gives "12.5X" and 12 coins.
TEST_F(Finish, StairsPayTenTimesTheBlockOnce) {
  Boot();
  struct Case {
    float scale;
    const char* label;
    int paid;
  };
  for (Case c : {Case{3, "30X", 30}, Case{1.25f, "12.5X", 12}, Case{4, "40X", 40}}) {
    SCOPED_TRACE(c.label);
    // A new preparation clears the mark that the stairs were touched, so this case can be paid.
    NextRace();
    int before = gm().coinCount;
    TapWorld();
    CrossTheLine();
    GameObject& block = w.CreateObject("block");
    block.SetTag("FinishCube");
    block.transform().SetLocalScale({1, c.scale, 1});
    auto& col = block.AddComponent<BoxCollider>();
    Contact contact;
    // The contact points into the block, so the block is destroyed only after both calls.
    contact.otherCollider = &col;
    player().onContactEnter(contact);
    player().onContactEnter(contact);  // bouncing across blocks pays once
    EXPECT_EQ(player().coinRewardCountText->text, c.label);
    EXPECT_EQ(gm().coinCount - before, c.paid);
    EXPECT_EQ(gm().lastReward, c.paid);
    EXPECT_TRUE(Shown(player().coinReward));
    w.Destroy(block);
  }
}

TEST_F(Finish, PassingTheLimitMarkerPaysTheTopMultiplier) {
  Boot();
  TapWorld();
  CrossTheLine();
  int before = gm().coinCount;
  Vec3 marker = gm().MaxStairsLimitObject->transform().position();
  // Kinematic, so that gravity and collisions do not move the racer from its place during the
  // frame.
  player().rb->SetKinematic(true);
  player().transform().SetPosition({-3, 30, marker.z + 1});
  w.Frame(kFrame);
  // No contact is passed in: being beyond the marker is enough for the 500 coins.
  EXPECT_EQ(gm().coinCount - before, 500);
  EXPECT_EQ(player().coinRewardCountText->text, "500X");
}

// The real finish area: an undriven racer arriving at a fair speed comes down on a block; one
// that comes to rest short of the stairs is paid their first block once it has stood still a
// moment, so the end of race never stalls.
TEST_F(Finish, TheRealFinishAreaEndsEveryUndrivenArrivalOnTheStairsPay) {
  Boot();
  struct Case {
    float from;  // metres from the line
    float speed;
    bool landsOnABlock;
  };
  for (Case c : {Case{-2, 9, true}, Case{0.5f, 1, false}}) {
    SCOPED_TRACE(c.speed);
    NextRace();
    TapWorld();
    Vec3 line = gm().finishLine->transform().position();
    player().transform().SetPosition({-3, 1.5f, line.z + c.from});
    player().rb->SetVelocity({0, 0, c.speed});
    double restFrom = -1;
    for (int i = 0; i < 60 * 20 && !gm().touchedStairs; ++i) {
      w.Frame(kFrame);
      if (restFrom < 0 && player().finished && Length(player().rb->velocity()) < 0.3f)
        restFrom = w.time().time;
    }
    EXPECT_TRUE(player().finished);
    ASSERT_TRUE(gm().touchedStairs);
    const float pastLine = player().transform().position().z - line.z;
    const float stairs = gm().MaxStairsLimitObject->transform().position().z - line.z;
    if (c.landsOnABlock) {
      EXPECT_GT(player().transform().position().y, -4.0f) << "on a block, not under them";
      EXPECT_GT(gm().lastReward, 10);
    } else {
      EXPECT_LT(pastLine, stairs);
      EXPECT_EQ(gm().lastReward, 10) << "the first block's pay";
      EXPECT_GE(w.time().time - restFrom, PlayerScript::kRestSeconds - 0.05);
    }
    EXPECT_TRUE(Shown(player().coinReward));
  }
}

TEST_F(Finish, MenuSequenceRunsOnItsDelayedCalls) {
  Boot();
  TapWorld();
  gm().winnerReached = true;  // a loss, so "race again" follows
  CrossTheLine();
  player().StartEndGameProcess(2);
  player().ActivateEndLevelMenu();
  w.Advance(1.9);
  EXPECT_FALSE(Shown(gm().endLevelMenu));
  w.Advance(0.2);
  EXPECT_TRUE(Shown(gm().endLevelMenu));
  EXPECT_FALSE(Shown(player().coinReward));
  w.Advance(2.8);
  EXPECT_FALSE(Shown(gm().raceAgainButton));
  w.Advance(0.3);
  EXPECT_TRUE(Shown(gm().raceAgainButton));
  // Race again prepares a fresh race after 0.1 s; a second press while the menu still shows
  // does not prepare it again under the start screen.
  int before = gm().preparations;
  gm().Restart();
  w.Advance(0.05);
  EXPECT_EQ(gm().preparations, before);
  gm().Restart();
  w.Advance(0.1);
  EXPECT_EQ(gm().preparations, before + 1);
  const std::string shownName = bot(0).playerName;
  w.Advance(0.3);
  EXPECT_EQ(gm().preparations, before + 1);
  EXPECT_EQ(bot(0).playerName, shownName);
  EXPECT_FALSE(player().finished);
  EXPECT_FALSE(gm().touchedStairs);
  EXPECT_EQ(gm().finishRankings[0]->text, "---");
}

TEST_F(Finish, RacersWithoutARegisteredFinishLineDoNotFinish) {
  Boot();
  TapWorld();
  w.Destroy(*gm().finishLine);
  // After this frame the manager's reference must read as empty, which the assertion confirms
  // before the test relies on it.
  w.Frame(kFrame);
  ASSERT_FALSE(gm().finishLine);
  // Far down the track, yet with no line to compare against there is nothing to finish.
  player().transform().SetPosition({-3, 1.5f, 5000});
  w.Advance(0.2);
  EXPECT_FALSE(player().finished);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(bot(i).finished);
}

}  // namespace
}  // namespace stilts
