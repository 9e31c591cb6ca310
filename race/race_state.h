// The state of the race being run: whether it runs, how it started, who crossed the line and in
// what order, and what its end has paid. Racers, the finish line, the start gauge, the HUD and
// the tools read and write it here; the race manager owns it and resets it at each preparation,
// and its fields of the same names are this state.
#pragma once

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"

namespace stilts {

class RaceState : public Component {
 public:
  /// The race state of the world's race manager, or nullptr before there is one.
  static RaceState* Of(World& world);

  /// From the player's start until the next preparation; it stays set after the player has
  /// finished, so the bots race on.
  bool onPlay = false;
  /// The start gauge's verdict, written every frame while it swings.
  bool isPerfectStart = false;
  /// Someone has crossed the line; the first to find it unset is the winner.
  bool winnerReached = false;
  Ref<GameObject> winner;
  /// The live level's finish line, registered when it starts: its z is the finish for everyone.
  Ref<GameObject> finishLine;
  /// Racers finished so far, and the finishing-order table they fill in crossing order.
  int reachedGamersCount = 0;
  std::vector<Ref<UiText>> finishRankings;
  /// The player's finish-stairs reward has been paid; its coins, paid again by a doubling video.
  bool touchedStairs = false;
  int lastReward = 0;
  /// The chest room's 3-keys offer has been made.
  bool keysGived = false;

  /// A new race: nobody running, finished or paid, the finishing table blank.
  void Reset();
  /// True once a registered finish line lies at or behind this z.
  bool Crossed(float z) const;
  /// Writes a finisher's name into the next row of the finishing table; returns its place.
  int RecordFinish(const std::string& name);

 protected:
  void OnAttach() override;
};

}  // namespace stilts
