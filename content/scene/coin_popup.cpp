#include "content/scene/scene_parts.h"
#include "progression/coin_reward.h"

namespace stilts {

using namespace layout;

void BuildCoinPopup(SceneParts& s) {
  UiBuilder& ui = s.ui;
  CoinPopupParts& c = s.coinPopup;
  c.root = &ui.Panel("CoinReward", nullptr, kCenter, {0, 40}, {420, 360}, UiStyle::kPanel);
  Transform& pt = c.root->transform();
  ui.Text("RewardTitle", &pt, kTop, {0, -50}, {380, 50}, "FINISH BONUS", 36);
  c.multiplier =
      &ui.Text("Multiplier", &pt, kCenter, {0, 30}, {300, 80}, "10X", 64, UiStyle::kGold);
  c.continueButton =
      &ui.Button("ContinueButton", &pt, kBottom, {0, 60}, {260, 64}, "CONTINUE", UiStyle::kGreen);
  c.x2Button =
      &ui.Button("X2Button", &pt, kBottom, {0, 60}, {260, 64}, "x2 (VIDEO)", UiStyle::kPurple);
  c.noThanks =
      &ui.Button("NoThanks", &pt, kBottom, {0, 10}, {200, 40}, "no thanks", UiStyle::kPanel);
  c.root->SetActive(false);
  c.coinReward = &c.root->AddComponentWith<CoinReward>([&](CoinReward& r) {
    r.nextButton = c.continueButton;
    r._2xButton = c.x2Button;
    r._noThanks = c.noThanks;
  });
}

}  // namespace stilts
