// The upgrades menu against a small hand-built scene without any presenter: a race manager (kept
// out of the frame loop, its operations called directly), the menu with its buttons and texts,
// the player's racer and one bot.
#include <gtest/gtest.h>

#include <functional>

#include "ads/advertisement_helper.h"
#include "bots/bot_ai.h"
#include "core/saved_progress.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/settings_store.h"
#include "progression/upgrades_menu.h"
#include "race/game_manager.h"
#include "race/player_script.h"

namespace stilts {
namespace {

class UpgradesMenuTest : public ::testing::Test {
 protected:
  UpgradesMenuTest() {
    w.SetService<SettingsStore>(MemorySettingsStore());

    GameObject& gmObject = w.CreateObject("GameManager");
    gmObject.SetTag("GameManager");
    gm = &gmObject.AddComponent<GameManager>();
    gm->SetEnabled(false);  // its first tick prepares a whole race; not wanted here

    GameObject& playerObject = w.CreateObject("Player");
    playerObject.SetTag("Player");
    playerRb = &playerObject.AddComponent<Rigidbody>();
    player = &playerObject.AddComponent<PlayerScript>();
    player->SetEnabled(false);

    GameObject& botObject = w.CreateObject("Bot");
    botObject.SetTag("Bot");
    botRb = &botObject.AddComponent<Rigidbody>();
    bot = &botObject.AddComponent<BotAI>();
    bot->SetEnabled(false);

    GameObject& menuObject = w.CreateObject("UpgradesMenu");
    menu = &menuObject.AddComponent<UpgradesMenu>();
    menu->speedUpgradeButton = &Button("SpeedUpgrade", menuObject);
    menu->freeSpeedUpgradeButton = &Button("FreeSpeedUpgrade", menuObject);
    menu->speedLevelText = &Text("SpeedLevel", menuObject);
    menu->speedUpgradeCostText = &Text("SpeedCost", menuObject);
    menu->scalingSpeedUpgradeButton = &Button("ScalingUpgrade", menuObject);
    menu->freeScalingSpeedUpgradeButton = &Button("FreeScalingUpgrade", menuObject);
    menu->scalingSpeedLevelText = &Text("ScalingLevel", menuObject);
    menu->scalingSpeedUpgradeCostText = &Text("ScalingCost", menuObject);
    menu->racers = {&playerObject, &botObject};
    GameObject& warning = w.CreateObject("NotEnoughMoney", &menuObject.transform());
    notEnoughMoney = &warning.AddComponent<Animation>();
    notEnoughMoney->clips.push_back({.name = "Shake"});
    menu->notEnoughMoney = &warning;
    gm->upgradesMenu = menu;
    gm->coinRewardButton = &Button("CoinVideo", gmObject);
    // No presenter: the shop's rules live in the menu and the race manager themselves.
  }

  // A button here is a bare child object: visibility is all the tests read from it, and purchases
  // are called on the menu directly.
  GameObject& Button(const char* name, GameObject& parent) {
    return w.CreateObject(name, &parent.transform());
  }
  UiText& Text(const char* name, GameObject& parent) {
    return w.CreateObject(name, &parent.transform()).AddComponent<UiText>();
  }
  /// Saved values as a fresh menu would find them, then the menu's first frame.
  void Start(int coins, int maxSpedd = defaults::MaxSpeed, int scaleUpSpeed = 0) {
    Prefs(w).SetInt(keys::CoinCount, coins);
    Prefs(w).SetInt(keys::MaxSpedd, maxSpedd);
    Prefs(w).SetInt(keys::ScaleUpSpeed, scaleUpSpeed);
    // Adding zero makes the manager take up the balance just written to the store, since
    // UpdateCoinCount() adds to the saved count and not to its own copy. It has to come before the
    // frame, so the menu's first tick sees the right balance.
    gm->UpdateCoinCount(0);
    w.Frame(1.0f / 60.0f);
  }
  // The reference is followed without a check, so the button must have been assigned in the
  // constructor.
  static bool Shown(const Ref<GameObject>& o) { return o->activeSelf(); }

  // The world owns the objects; the pointers below only borrow components from it.
  World w;
  GameManager* gm = nullptr;
  PlayerScript* player = nullptr;
  Rigidbody* playerRb = nullptr;
  BotAI* bot = nullptr;
  Rigidbody* botRb = nullptr;
  UpgradesMenu* menu = nullptr;
  Animation* notEnoughMoney = nullptr;
};

// Speed level is (maxSpedd - 140) / 5 + 1 in whole numbers, and scaling level is scaleUpSpeed + 1;
// the price is 100 times the level. For example, 150 gives 10 / 5 + 1 = 3, hence "3/14" and "300",
// while 207 gives 67 / 5 = 13, hence level 14.
TEST_F(UpgradesMenuTest, TextsPricesAndButtonsFollowTheSavedValues) {
  struct Case {
    int maxSpedd, scaleUpSpeed;
    const char *speedText, *speedCost, *scalingText, *scalingCost;
    bool speedBelowTop, scalingBelowTop;
  } cases[] = {
      {140, 0, "1/14", "100", "1/7", "100", true, true},  // fresh install
      {150, 2, "3/14", "300", "3/7", "300", true, true},
      {200, 5, "13/14", "1300", "6/7", "600", true, true},
      {205, 6, "14/14", "1400", "7/7", "700", false, false},
      {207, 0, "14/14", "1400", "1/7", "100", false, true},  // fraction dropped
      // Never written by the menu: kept in range so no price is zero or negative.
      {0, -3, "1/14", "100", "1/7", "100", true, true},
  };
  // With no coins, each price in the table is out of reach, so a visible buy button cannot be due
  // to the balance.
  Start(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "maxSpedd " << c.maxSpedd << ", scaleUpSpeed " << c.scaleUpSpeed);
    Prefs(w).SetInt(keys::MaxSpedd, c.maxSpedd);
    Prefs(w).SetInt(keys::ScaleUpSpeed, c.scaleUpSpeed);
    // The first frame hides the free buttons and a top-level case hides them again, so they are
    // shown anew for each case. Otherwise "left alone" could not be told from "hidden".
    menu->freeSpeedUpgradeButton->SetActive(true);
    menu->freeScalingSpeedUpgradeButton->SetActive(true);
    // The keys were changed directly in the store, so the menu has to be told to read them again.
    menu->CheckActives();
    EXPECT_EQ(menu->speedLevelText->text, c.speedText);
    EXPECT_EQ(menu->speedUpgradeCostText->text, c.speedCost);
    EXPECT_EQ(menu->scalingSpeedLevelText->text, c.scalingText);
    EXPECT_EQ(menu->scalingSpeedUpgradeCostText->text, c.scalingCost);
    // Below the top the buy button shows even when unaffordable and a free one is left alone;
    // at the top both go.
    EXPECT_EQ(Shown(menu->speedUpgradeButton), c.speedBelowTop);
    EXPECT_EQ(Shown(menu->freeSpeedUpgradeButton), c.speedBelowTop);
    EXPECT_EQ(Shown(menu->scalingSpeedUpgradeButton), c.scalingBelowTop);
    EXPECT_EQ(Shown(menu->freeScalingSpeedUpgradeButton), c.scalingBelowTop);
  }
}

TEST_F(UpgradesMenuTest, FreeButtonsStartHidden) {
  // Shown beforehand, so that a hidden button afterwards can only be the work of the menu's first
  // frame.
  menu->freeSpeedUpgradeButton->SetActive(true);
  menu->freeScalingSpeedUpgradeButton->SetActive(true);
  Start(0);
  EXPECT_FALSE(Shown(menu->freeSpeedUpgradeButton));
  EXPECT_FALSE(Shown(menu->freeScalingSpeedUpgradeButton));
}

// Member pointers let both tracks run through the same steps: the purchase method, the key it
// raises and the two texts it must refresh.
TEST_F(UpgradesMenuTest, ExactPriceBuysOneLevelAndAnEmptyPurseBuysNothing) {
  struct Case {
    const char* name;
    std::function<void(UpgradesMenu&)> buy;
    std::string_view key;
    int before, after;
    Ref<UiText> UpgradesMenu::*levelText;
    Ref<UiText> UpgradesMenu::*costText;
    const char *levelAfter, *costAfter;
  } cases[] = {
      {"speed", std::mem_fn(&UpgradesMenu::SpeedUpgrade), keys::MaxSpedd, 140, 145,
       &UpgradesMenu::speedLevelText, &UpgradesMenu::speedUpgradeCostText, "2/14", "200"},
      {"scaling", std::mem_fn(&UpgradesMenu::ScalingSpeedUpgrade), keys::ScaleUpSpeed, 0, 1,
       &UpgradesMenu::scalingSpeedLevelText, &UpgradesMenu::scalingSpeedUpgradeCostText, "2/7",
       "200"},
  };
  Start(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both keys go back to level 1, because the previous case has raised one of them.
    Prefs(w).SetInt(keys::MaxSpedd, 140);
    Prefs(w).SetInt(keys::ScaleUpSpeed, 0);
    // UpdateCoinCount() takes a difference, so this brings any balance to exactly 100, the price
    // at level 1.
    gm->UpdateCoinCount(100 - gm->coinCount);
    // The count keeps growing from case to case, so only the change since this point is compared.
    int played = notEnoughMoney->playCount();

    c.buy(*menu);
    EXPECT_EQ(gm->coinCount, 0);
    // The fallback of -1 makes a key that was never written fail, where a fallback of 0 would pass
    // for an empty purse.
    EXPECT_EQ(Prefs(w).GetInt(keys::CoinCount, -1), 0);
    EXPECT_EQ(Prefs(w).GetInt(c.key, -1), c.after);
    EXPECT_EQ((menu->*c.levelText)->text, c.levelAfter);
    EXPECT_EQ((menu->*c.costText)->text, c.costAfter);
    EXPECT_EQ(notEnoughMoney->playCount(), played);

    // The next level costs 200 and the purse is empty, so the level stays put and the warning
    // plays exactly once.
    c.buy(*menu);
    EXPECT_EQ(gm->coinCount, 0);
    EXPECT_EQ(Prefs(w).GetInt(c.key, -1), c.after);
    EXPECT_EQ(notEnoughMoney->playCount(), played + 1);
  }
}

TEST_F(UpgradesMenuTest, UpgradesReachEveryRacerAndAreSavedForTheNextRace) {
  Start(0);
  // A grant raises the level without a price: the balance is zero here and the upgrade still goes
  // through.
  menu->GiveSpeedUpgrade();
  EXPECT_FLOAT_EQ(playerRb->maxAngularVelocity(), 7.25f);  // 145 × 0.05
  EXPECT_FLOAT_EQ(botRb->maxAngularVelocity(), 7.0f);      // 145 / 20 in whole numbers
  // MaxSpeed is a separate key from MaxSpedd. The level and price come from MaxSpedd, while
  // PlayerScript::SetMaxSpeed() saves MaxSpeed, so a grant has to leave both at the same value.
  EXPECT_EQ(Prefs(w).GetInt(keys::MaxSpeed, -1), 145);

  menu->GiveScaleUpgrade();
  EXPECT_EQ(Prefs(w).GetInt(keys::ScaleUpSpeed, -1), 1);
  // The growth step is 0.05 plus 0.01 for each saved scaling step, so one step gives 0.06 and the
  // top value of 6 gives 0.11.
  EXPECT_FLOAT_EQ(player->scaleUpSpeed, 0.06f);
  EXPECT_FLOAT_EQ(bot->scaleUpSpeed, 0.06f);
  EXPECT_EQ(menu->speedLevelText->text, "2/14");
  EXPECT_EQ(menu->scalingSpeedLevelText->text, "2/7");
}

TEST_F(UpgradesMenuTest, AtTheTopGrantsReapplyAndNothingCanBeBought) {
  Start(0, 205, 6);
  menu->GiveSpeedUpgrade();
  menu->GiveScaleUpgrade();
  EXPECT_EQ(Prefs(w).GetInt(keys::MaxSpedd, -1), 205);
  EXPECT_EQ(Prefs(w).GetInt(keys::ScaleUpSpeed, -1), 6);
  EXPECT_EQ(Prefs(w).GetInt(keys::MaxSpeed, -1), 205);
  // Nothing set these limits before the grants, so 205 × 0.05 for the player and 205 / 20 for the
  // bot show that the top level was applied again, although the saved values did not move.
  EXPECT_FLOAT_EQ(playerRb->maxAngularVelocity(), 10.25f);
  EXPECT_FLOAT_EQ(botRb->maxAngularVelocity(), 10.0f);
  EXPECT_FLOAT_EQ(player->scaleUpSpeed, 0.11f);

  menu->SetFreeButtons(true);  // unaffordable, but there is no level left to offer
  EXPECT_FALSE(Shown(menu->speedUpgradeButton));
  EXPECT_FALSE(Shown(menu->freeSpeedUpgradeButton));
  EXPECT_FALSE(Shown(menu->scalingSpeedUpgradeButton));
  EXPECT_FALSE(Shown(menu->freeScalingSpeedUpgradeButton));

  // The buttons are hidden at the top; a call that arrives anyway must not take coins.
  gm->UpdateCoinCount(5000);
  // The balance of 5000 is far above the top prices of 1400 and 700, so only the level limit can
  // be what refuses these purchases.
  menu->SpeedUpgrade();
  menu->ScalingSpeedUpgrade();
  EXPECT_EQ(gm->coinCount, 5000);
}

TEST_F(UpgradesMenuTest, ReadyVideoOffersTheFreeButtonOnlyWhileUnaffordable) {
  Start(50, 150, 2);  // speed level 3 costs 300, scaling level 3 costs 300

  // With 50 coins against 300, each track swaps its buy button for the free one.
  menu->SetFreeButtons(true);
  EXPECT_FALSE(Shown(menu->speedUpgradeButton));
  EXPECT_TRUE(Shown(menu->freeSpeedUpgradeButton));
  EXPECT_FALSE(Shown(menu->scalingSpeedUpgradeButton));
  EXPECT_TRUE(Shown(menu->freeScalingSpeedUpgradeButton));

  menu->SetFreeButtons(false);  // no video any more: what is shown stays shown
  EXPECT_FALSE(Shown(menu->speedUpgradeButton));
  EXPECT_TRUE(Shown(menu->freeSpeedUpgradeButton));

  // 50 + 250 is exactly 300, which counts as affordable. The menu is not called here: the
  // presenters bound in the constructor pass the new balance on. The free button stays until
  // SetFreeButtons(true) looks at the balance again.
  gm->UpdateCoinCount(250);  // the buy button is back at once
  EXPECT_TRUE(Shown(menu->speedUpgradeButton));
  EXPECT_TRUE(Shown(menu->freeSpeedUpgradeButton));

  menu->SetFreeButtons(true);
  EXPECT_TRUE(Shown(menu->speedUpgradeButton));
  EXPECT_FALSE(Shown(menu->freeSpeedUpgradeButton));
  EXPECT_TRUE(Shown(menu->scalingSpeedUpgradeButton));
  EXPECT_FALSE(Shown(menu->freeScalingSpeedUpgradeButton));
}

TEST_F(UpgradesMenuTest, VideoReportsOfferTheVideoButtonsBetweenRacesOnly) {
  Start(50, 150, 2);
  auto report = [&](bool loaded) { AdvertisementHelper::OnRewardedButtonRefresh(w).Raise(loaded); };
  report(true);
  EXPECT_TRUE(Shown(gm->coinRewardButton));
  EXPECT_TRUE(Shown(menu->freeSpeedUpgradeButton));
  EXPECT_TRUE(Shown(menu->freeScalingSpeedUpgradeButton));

  report(false);  // gone: the coin video goes, free upgrades already offered stay
  EXPECT_FALSE(Shown(gm->coinRewardButton));
  EXPECT_TRUE(Shown(menu->freeSpeedUpgradeButton));

  gm->UpdateCoinCount(250);  // affordable now: buy and free side by side until the next report
  gm->onPlay = true;
  report(true);  // ready during a race: nothing is offered
  EXPECT_FALSE(Shown(gm->coinRewardButton));
  EXPECT_TRUE(Shown(menu->freeSpeedUpgradeButton));

  gm->onPlay = false;
  report(true);
  EXPECT_TRUE(Shown(gm->coinRewardButton));
  EXPECT_FALSE(Shown(menu->freeSpeedUpgradeButton)) << "affordable: bought, not watched";
  EXPECT_TRUE(Shown(menu->speedUpgradeButton));
}

}  // namespace
}  // namespace stilts
