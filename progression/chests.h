// The key chest room: the chests appear one after another; each tap on a closed chest spends a
// key and pays 25..225 coins. When the last key is spent, three more keys are offered for a
// rewarded video once per visit; otherwise the room's leave button is shown.
#pragma once

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"

namespace stilts {

class GameManager;

/// On the room's scene object: reveals its chests each time the room is shown.
class ChestsScript : public Behaviour {
 public:
  /// Seconds between two chests appearing.
  static constexpr float kRevealInterval = 0.05f;

  ChestsScript();

  /// In the order in which they appear; at least one.
  std::vector<Ref<GameObject>> chests;
  int activatedChestsNumber = 0;
  Ref<GameManager> gM;

  /// Scene check for the builder: false (with the reason in `why`) when the room cannot work.
  bool IsValid(std::string* why) const;

  /// Hides every chest and the room's buttons, then starts revealing from the first chest.
  void onActivated() override;
  /// Shows the next chest and schedules the one after it; called by name ("ActivateChests").
  void ActivateChests();
  /// Keeps a way out: with no key left (a key video skipped or failed) or no closed chest left,
  /// the leave button shows when no other button of the room does.
  void onTick() override;

 private:
  bool AllOpened() const;
};

/// On each chest; the chest's object carries an Animation with the clips "ChestClosed" and
/// "RewardFromChest".
class ChestScript : public Behaviour {
 public:
  static constexpr int kCoinsPerUnit = 25;

  ChestScript();

  Ref<UiText> rewardText;
  /// 1..9; the chest pays this times 25 coins.
  int rewardCoinCount = 0;
  Ref<GameManager> gM;
  bool rewardGived = false;

  /// Closes the chest for a new visit.
  void onActivated() override;
  /// The chest's tap: opens it once while a key is held.
  void GetRewardFromChest();
};

}  // namespace stilts
