// The screens that follow the race model: they show what the wallet, the race manager and the
// ad service report, and change nothing the race reads. Wired once per race manager; each
// listener is dropped with it.
#pragma once

namespace stilts {

class GameManager;

/// The coin label and its sound and the key images follow the wallet.
void PresentWallet(GameManager& gm);
/// The shop and the skins button show between races.
void PresentRaceMenus(GameManager& gm);

}  // namespace stilts
