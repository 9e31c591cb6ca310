/*
 * Connects buttons to methods, given by name, on the race manager, the player, the coin popup and
 * the upgrades menu. It creates nothing itself and dereferences the parts that earlier builders
 * left in the scene record, so it has to run after all of them.
 */
#include "content/scene/scene_parts.h"
#include "progression/coin_reward.h"
#include "progression/upgrades_menu.h"
#include "race/game_manager.h"
#include "race/player_script.h"

namespace stilts {

void BuildBindings(SceneParts& s) {
  GameManager& gm = *s.gm;
  OnClick(*s.hud.exitButton, Bind(gm, "Restart"));
  OnClick(*s.hud.coinRewardButton, Bind(gm, "CoinsReward"));

  const EndMenuParts& end = s.endMenu;
  OnClick(*end.nextButton, Bind(gm, "BeforeGetReady"));
  OnClick(*end.chestButton, Bind(gm, "ActivateChestMenu"));
  OnClick(*end.skipButton, Bind(gm, "LevelPassReward"));
  // Playing again takes the same route as the exit button in the HUD.
  OnClick(*end.againButton, Bind(gm, "Restart"));

  const CoinPopupParts& popup = s.coinPopup;
  OnClick(*popup.continueButton, Bind(*s.player, "ActivateSkin"));
  // Declining the doubling still leads through the skin progression after a win.
  OnClick(*popup.noThanks, Bind(*s.player, "ActivateSkin"));
  OnClick(*popup.x2Button, Bind(*popup.coinReward, "Get2X"));

  const ChestRoomParts& chests = s.chestRoom;
  OnClick(*chests.offerButton, Bind(gm, "GiveKeys"));
  // Leaving the room and declining its offer end in the same call.
  OnClick(*chests.leaveButton, Bind(gm, "CloseChestMenu"));
  OnClick(*chests.noThanks, Bind(gm, "CloseChestMenu"));

  const UpgradesParts& up = s.upgrades;
  OnClick(*up.speedBuy, Bind(*up.menu, "SpeedUpgrade"));
  OnClick(*up.speedFree, Bind(*up.menu, "ShowSpeedRewarded"));
  OnClick(*up.scaleBuy, Bind(*up.menu, "ScalingSpeedUpgrade"));
  OnClick(*up.scaleFree, Bind(*up.menu, "ShowScalingRewarded"));
}

}  // namespace stilts
