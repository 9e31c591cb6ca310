#include "content/scene/scene_parts.h"
#include "progression/coin_reward.h"

namespace stilts {

using namespace layout;

void BuildCoinPopup(SceneParts& s) {
  UiBuilder& ui = s.ui;
  CoinPopupParts& c = s.coinPopup;
  // Tall enough for every button inside it, each at least a fingertip (64) high.
  // High on the screen: the racer lands on its block below it and stays in sight.
  c.root = &ui.Panel("CoinReward", nullptr, kTop, {0, -380}, {420, 430}, UiStyle::kPanel);
  Transform& pt = c.root->transform();
  ui.Text("RewardTitle", &pt, kTop, {0, -50}, {380, 50}, "FINISH BONUS", 36);
  c.multiplier =
      &ui.Text("Multiplier", &pt, kCenter, {0, 75}, {300, 80}, "10X", 64, UiStyle::kGold);
  c.coins =
      &ui.Text("RewardCoins", &pt, kCenter, {0, 15}, {340, 40}, "+10 COINS", 30, UiStyle::kGold);
  c.continueButton =
      &ui.Button("ContinueButton", &pt, kBottom, {0, 135}, {260, 72}, "CONTINUE", UiStyle::kGreen);
  c.x2Button =
      &ui.Button("X2Button", &pt, kBottom, {0, 135}, {260, 72}, "x2 (VIDEO)", UiStyle::kPurple);
  c.noThanks =
      &ui.Button("NoThanks", &pt, kBottom, {0, 48}, {220, 72}, "no thanks", UiStyle::kPanel);
  c.root->SetActive(false);
  c.coinReward = &c.root->AddComponentWith<CoinReward>([&](CoinReward& r) {
    r.nextButton = c.continueButton;
    r._2xButton = c.x2Button;
    r._noThanks = c.noThanks;
    r.coinsText = c.coins;
  });
}

}  // namespace stilts
