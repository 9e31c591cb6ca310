// The live standings: the rank over each racer, the standings panel while the race runs and the
// progress bar's markers, recomputed every frame from the racers' z.
#pragma once

#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"

namespace stilts {

class Racer;
class RaceState;

class Standings {
 public:
  // Work lists: racers' z sorted ascending, the list the matching reads, and z in racer order.
  std::vector<float> zpositions = std::vector<float>(4), zpositions2,
                     zpositions3 = std::vector<float>(4);
  /// The four racers, the player first.
  std::vector<Ref<GameObject>> gamers;
  /// The panel's rows, the leader last.
  std::vector<Ref<UiText>> rankTexts;
  /// The progress bar's markers, one per racer in `gamers` order.
  std::vector<Ref<GameObject>> reachedPoints;
  /// The panel holding the rows.
  Ref<GameObject> ranks;

  void Update(const RaceState& race);
  /// The racer in this slot of `gamers` when it is a bot, which draws a name for each race.
  Racer* Bot(int gamer) const;

 private:
  struct RacerView {
    Ref<GameObject> object;
    // The racer's script, holding its name and rank label; read through the handle every time.
    Ref<Racer> racer;
    bool isPlayer = false;
    int shownRank = -1;
  };
  void ResolveRacers();
  void ShowRanks(int count, bool onPlay);
  void PlaceMarkers(int count, const GameObject& finishLine);
  std::vector<RacerView> racerViews_;  // gamers' components, looked up once, not every frame
};

}  // namespace stilts
