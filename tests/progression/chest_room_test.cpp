// The key chest room and the coin reward popup, in a small hand-built scene. No rewarded video
// is ever ready here, so these cover the paths a player without a video takes.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "ads/advertisement_helper.h"
#include "content/chest_look.h"
#include "core/saved_progress.h"
#include "platform/render.h"
#include "platform/settings_store.h"
#include "progression/chests.h"
#include "progression/coin_reward.h"
#include "race/game_manager.h"

namespace stilts {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

class ChestRoomTest : public ::testing::Test {
 protected:
  static constexpr int kChests = 4;

  ChestRoomTest() {
    w.SetService<SettingsStore>(MemorySettingsStore());
    AdvertisementHelper::Create(w);
    GameObject& gmObject = w.CreateObject("GameManager");
    gmObject.SetTag("GameManager");
    gm = &gmObject.AddComponent<GameManager>();
    gm->SetEnabled(false);  // its first tick prepares a whole race; not wanted here
    gm->endLevelMenu = &w.CreateObject("EndLevelMenu");
    for (int i = 0; i < 3; ++i) gm->keyImages.push_back(&w.CreateObject("Key"));

    GameObject& room = w.CreateObject("ChestMenu");
    room.SetActive(false);
    gm->chestMenu = &room;
    gm->closeChestMenu = &w.CreateObject("GetKeys", &room.transform());
    gm->chestNextButton = &w.CreateObject("Leave", &room.transform());
    gm->chestNoThanks = &w.CreateObject("NoThanks", &room.transform());
    chestsScript = &room.AddComponent<ChestsScript>();
    for (int i = 0; i < kChests; ++i) {
      GameObject& chest = w.CreateObject("Chest", &room.transform());
      Animation& anim = chest.AddComponent<Animation>();
      anim.clips = {{.name = "ChestClosed"}, {.name = "RewardFromChest"}};
      ChestScript& script = chest.AddComponent<ChestScript>();
      script.rewardText = &w.CreateObject("Reward", &chest.transform()).AddComponent<UiText>();
      chestsScript->chests.push_back(&chest);
      chests.push_back(&script);
    }
    // The first chest is drawn as the game draws them.
    GameObject& first = *chestsScript->chests[0];
    lock = &w.CreateObject("Lock", &first.transform());
    plate = &w.CreateObject("Plate", &first.transform());
    first.AddComponentWith<ChestLook>([&](ChestLook& l) {
      l.chest = chests[0];
      l.lid = &w.CreateObject("Lid", &first.transform());
      l.lock = lock;
      l.plate = plate;
    });
  }

  void OpenWithKeys(int keys) {
    // UpdateKeyCount takes a change, not a total, so the difference is passed. With 1 key left
    // over, asking for 3 adds 2.
    gm->UpdateKeyCount(keys - gm->keyCount);
    gm->ActivateChestMenu();
    // The first chest comes a frame after opening and the rest 0.05 s apart, so the fourth is out
    // after about 0.17 s.
    w.Advance(0.5);  // every chest is out by now
  }
  static bool Shown(const Ref<GameObject>& o) { return o->activeSelf(); }
  static const std::string& LastClip(ChestScript* c) {
    return c->gameObject().GetComponent<Animation>()->lastPlayed();
  }

  World w;
  GameManager* gm = nullptr;
  ChestsScript* chestsScript = nullptr;
  std::vector<ChestScript*> chests;
  GameObject* lock = nullptr;
  GameObject* plate = nullptr;
};

TEST_F(ChestRoomTest, ChestsAppearOneAfterAnotherOnEveryVisit) {
  for (int visit = 0; visit < 2; ++visit) {
    SCOPED_TRACE(testing::Message() << "visit " << visit);
    gm->UpdateKeyCount(3);
    const double opened = w.time().time;
    gm->ActivateChestMenu();
    for (ChestScript* c : chests)
      EXPECT_FALSE(c->gameObject().activeSelf());  // not inside the hook

    std::vector<double> shownAt(kChests, -1);
    for (int frame = 0; frame < 30; ++frame) {
      w.Frame(kFrame);
      for (int i = 0; i < kChests; ++i)
        if (shownAt[i] < 0 && chests[i]->gameObject().activeSelf()) shownAt[i] = w.time().time;
    }
    EXPECT_NEAR(shownAt[0], opened + kFrame, 1e-6);  // the first frame after opening
    for (int i = 1; i < kChests; ++i) EXPECT_NEAR(shownAt[i] - shownAt[i - 1], 0.05, 1e-6);
    for (ChestScript* c : chests) {
      EXPECT_FALSE(c->rewardGived);
      EXPECT_EQ(LastClip(c), "ChestClosed");
    }
    EXPECT_EQ(chestsScript->activatedChestsNumber, kChests);
    // Closed: locked, and no reward shown, not even the one it paid on the last visit.
    EXPECT_TRUE(lock->activeSelf());
    EXPECT_FALSE(plate->activeSelf());

    // Open a chest, then leave; the next visit must find it closed again.
    chests[0]->GetRewardFromChest();
    ASSERT_TRUE(chests[0]->rewardGived);
    w.Frame(kFrame);
    EXPECT_FALSE(lock->activeSelf());
    EXPECT_TRUE(plate->activeSelf());
    gm->chestMenu->SetActive(false);
  }
}

TEST_F(ChestRoomTest, EachKeyOpensOneChestOnceAndTheLastOneWithoutVideoLetsThePlayerLeave) {
  OpenWithKeys(3);
  const int before = gm->coinCount;
  chests[0]->GetRewardFromChest();
  // The payment varies from one opening to the next, so it is measured as the change in coins and
  // then compared with the chest's text.
  const int paid = gm->coinCount - before;
  chests[0]->GetRewardFromChest();  // already open
  EXPECT_EQ(gm->coinCount - before, paid);
  EXPECT_EQ(chests[0]->rewardText->text, std::to_string(paid));
  EXPECT_EQ(LastClip(chests[0]), "RewardFromChest");
  EXPECT_EQ(gm->keyCount, 2);
  // The fallback of -1 tells a count that was never saved from a saved 2.
  EXPECT_EQ(Prefs(w).GetInt(keys::KeyCount, -1), 2);

  chests[1]->GetRewardFromChest();
  EXPECT_FALSE(Shown(gm->chestNextButton));  // keys left: stay in the room
  chests[2]->GetRewardFromChest();
  EXPECT_EQ(gm->keyCount, 0);
  EXPECT_TRUE(Shown(gm->chestNextButton));
  EXPECT_FALSE(Shown(gm->closeChestMenu));
  EXPECT_FALSE(gm->keysGived);

  const int afterThree = gm->coinCount;
  chests[3]->GetRewardFromChest();  // no key left
  EXPECT_FALSE(chests[3]->rewardGived);
  EXPECT_EQ(gm->coinCount, afterThree);
  EXPECT_EQ(gm->keyCount, 0);

  // Time for a delayed decline button to show itself, had one been scheduled.
  w.Advance(4.0);
  EXPECT_FALSE(Shown(gm->chestNoThanks));  // no offer was made, so no decline button either
}

// The room never ends without a way out: a key video that never granted (skipped, failed) leaves
// no key, and keys to spare with every chest open leave nothing to tap.
TEST_F(ChestRoomTest, TheLeaveButtonComesBackWhenNoKeyOrNoClosedChestIsLeft) {
  OpenWithKeys(3);
  for (int i = 0; i < 3; ++i) chests[i]->GetRewardFromChest();
  gm->GiveKeys();  // the 3-keys offer pressed; here no video ever plays
  // The button was showing once the last key was spent; pressing the offer hides it, and the next
  // frame has to bring it back.
  EXPECT_FALSE(Shown(gm->chestNextButton));
  w.Frame(kFrame);
  EXPECT_TRUE(Shown(gm->chestNextButton)) << "no key and no video: the player can still leave";

  gm->chestMenu->SetActive(false);
  OpenWithKeys(3);
  chests[0]->GetRewardFromChest();
  chests[1]->GetRewardFromChest();
  // Of 3 keys two are spent, leaving 1; these 2 make 3, and the last two chests leave 1. Keys and
  // closed chests therefore run out separately.
  gm->UpdateKeyCount(2);  // keys granted on top while in the room
  chests[2]->GetRewardFromChest();
  chests[3]->GetRewardFromChest();
  ASSERT_GT(gm->keyCount, 0);
  EXPECT_FALSE(Shown(gm->chestNextButton));
  w.Frame(kFrame);
  EXPECT_TRUE(Shown(gm->chestNextButton)) << "every chest open: keys to spare must not trap";
}

TEST_F(ChestRoomTest, PaymentsAreTheNineMultiplesOf25From25To225) {
  OpenWithKeys(3);
  std::set<int> seen;
  // Comparing whole sets catches a missing value as well as a stray one. Were the nine equally
  // likely, 400 taps would miss a given one with a chance of (8/9)^400, below 1e-20.
  for (int tap = 0; tap < 400; ++tap) {
    gm->UpdateKeyCount(3);
    // Clearing the flag lets the same chest pay again; the key added above covers the one this tap
    // spends.
    chests[0]->rewardGived = false;
    const int before = gm->coinCount;
    chests[0]->GetRewardFromChest();
    seen.insert(gm->coinCount - before);
  }
  EXPECT_EQ(seen, (std::set<int>{25, 50, 75, 100, 125, 150, 175, 200, 225}));
}

TEST_F(ChestRoomTest, RoomWithoutChestsIsRefusedAndOpensWithoutCrashing) {
  std::string why;
  EXPECT_TRUE(chestsScript->IsValid(&why));
  // An empty reference among good chests is refused with a different reason from an empty list,
  // which is tried next.
  chestsScript->chests.push_back({});
  EXPECT_FALSE(chestsScript->IsValid(&why));
  EXPECT_NE(why.find("not set"), std::string::npos);

  chestsScript->chests.clear();
  EXPECT_FALSE(chestsScript->IsValid(&why));
  EXPECT_NE(why.find("no chests"), std::string::npos);
  // A failed validity check does not stop the room from being opened, so opening has to cope with
  // an empty list too.
  gm->ActivateChestMenu();
  w.Advance(0.2);
  EXPECT_EQ(chestsScript->activatedChestsNumber, 0);
}

// ---------------------------------------------------------------------------------------------

class CoinRewardTest : public ::testing::Test {
 protected:
  // The popup is hidden before its component is added, and tests show it only once all three
  // buttons are assigned.
  CoinRewardTest() {
    w.SetService<SettingsStore>(MemorySettingsStore());
    AdvertisementHelper::Create(w);
    GameObject& popupObject = w.CreateObject("CoinReward");
    popupObject.SetActive(false);
    popup = &popupObject.AddComponent<CoinReward>();
    popup->nextButton = &w.CreateObject("Next", &popupObject.transform());
    popup->_2xButton = &w.CreateObject("2x", &popupObject.transform());
    popup->_noThanks = &w.CreateObject("NoThanks", &popupObject.transform());
  }
  static bool Shown(const Ref<GameObject>& o) { return o->activeSelf(); }

  World w;
  CoinReward* popup = nullptr;
};

TEST_F(CoinRewardTest, WithoutAVideoOnlyTheContinueButtonShowsAndStaysSo) {
  ASSERT_FALSE(AdvertisementHelper::Instance(w).IsRewardedAdLoaded());
  // Both are switched on first, so finding them hidden later shows that the popup itself turned
  // them off.
  popup->_2xButton->SetActive(true);
  popup->_noThanks->SetActive(true);
  popup->gameObject().SetActive(true);
  // The waits add up: the second pass looks 4 s after opening, when a delayed button would have
  // had time to appear.
  for (double t : {0.0, 4.0}) {
    SCOPED_TRACE(testing::Message() << t << " s after opening");
    w.Advance(t);
    EXPECT_TRUE(Shown(popup->nextButton));
    EXPECT_FALSE(Shown(popup->_2xButton));
    EXPECT_FALSE(Shown(popup->_noThanks));
  }
}

TEST_F(CoinRewardTest, DoublingAsksForTheX2VideoAndNeverShowsTheDeclineButton) {
  popup->gameObject().SetActive(true);
  // Covers both ways the decline button can appear: shown already, and queued to show later.
  // Asking for the double must hide the first and keep the second from bringing it back.
  popup->ShowNoThanksButton();
  popup->Invoke("ShowNoThanksButton", CoinReward::kNoThanksDelay);  // as if a video had been ready
  popup->Get2X();
  EXPECT_EQ(AdvertisementHelper::Instance(w).latestAwardType(), RewardedVideoAwardType::X2);
  w.Advance(4.0);
  EXPECT_FALSE(Shown(popup->_noThanks));
  EXPECT_FALSE(Shown(popup->_2xButton));
  EXPECT_TRUE(Shown(popup->nextButton));
}

}  // namespace
}  // namespace stilts
