/*
 * Connects the wallet's and the race manager's events to the screen. Both public functions
 * register listeners tied to the manager, which reach it through a Ref checked at each call. The
 * wallet's current values are also written once, since the listeners hear only later changes.
 */
#include "content/presenters.h"

#include <string>

#include "core/scene_refs.h"
#include "core/wallet.h"
#include "platform/audio.h"
#include "progression/upgrades_menu.h"
#include "race/game_manager.h"
#include "skins/skin_manager.h"

namespace stilts {

namespace {

// Hides all the images first, then shows the leading ones: 2 keys show images 0 and 1, and keys
// beyond the number of images are ignored.
void ShowKeys(const GameManager& gm, int32_t keys) {
  for (auto& k : gm.keyImages) Show(k, false);
  for (int k = 0; k < keys && k < static_cast<int>(gm.keyImages.size()); ++k)
    Show(gm.keyImages[k], true);
}

}  // namespace

void PresentWallet(GameManager& gm) {
  Wallet& wallet = Wallet::Of(gm.world());
  Ref<GameManager> ref(&gm);
  wallet.OnCoinsChanged.Add(
      [ref](int32_t balance, int32_t change) {
        GameManager* g = ref.get();
        if (!g) return;
        // Only a gain plays the sound; spending changes the label silently.
        if (change > 0) PlaySound(g->world(), Sound::Coin);
        SetText(g->coinCountText, std::to_string(balance));
      },
      &gm);
  wallet.OnKeysChanged.Add(
      [ref](int32_t keys) {
        if (GameManager* g = ref.get()) ShowKeys(*g, keys);
      },
      &gm);
  SetText(gm.coinCountText, std::to_string(wallet.coins()));
  ShowKeys(gm, wallet.keys());
}

void PresentRaceMenus(GameManager& gm) {
  Ref<GameManager> ref(&gm);
  auto showShop = [ref](bool on) {
    if (GameManager* g = ref.get())
      if (UpgradesMenu* menu = g->upgradesMenu.get()) menu->gameObject().SetActive(on);
  };
  // The skins button shares its HUD row with EXIT: it is there only before a race.
  auto showSkins = [ref](bool on) {
    if (GameManager* g = ref.get()) {
      SkinManager& skins = SkinManager::Instance(g->world());
      // The flag is read at each event, so the button stays hidden before a race while
      // _isWheelChangeEnabled is false.
      Show(skins.wheelButton, on && skins._isWheelChangeEnabled);
    }
  };
  gm.OnRaceReady.Add(
      [showShop, showSkins] {
        showShop(true);
        showSkins(true);
      },
      &gm);
  gm.OnRaceStarted.Add(
      [showShop, showSkins] {
        showShop(false);
        showSkins(false);
      },
      &gm);
}

}  // namespace stilts
