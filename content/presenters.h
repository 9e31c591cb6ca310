// The screens that follow the race model: they show what the wallet, the race manager and the
// ad service report, and change nothing the race reads. Wired once per race manager; each
// listener is dropped with it.
#pragma once

namespace stilts {

class GameManager;

/// The coin label and its sound, the key images and the shop's prices follow the wallet.
void PresentWallet(GameManager& gm);
/// The shop shows between races; the coin video button and the free upgrades show while a video
/// is loaded and no race runs.
void PresentRaceMenus(GameManager& gm);

}  // namespace stilts
