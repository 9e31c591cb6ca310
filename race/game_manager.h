// The race manager: prepares every race, holds the shared race state that racers, the finish
// line, the start gauge and the menus read and write, keeps the coin and key counters, and owns
// the live standings and the bots' names.
#pragma once

#include <string>
#include <vector>

#include "ads/award.h"
#include "core/listener_list.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace stilts {

class PlayerScript;
class Racer;
class UpgradesMenu;

class GameManager : public Behaviour, public AwardReceiver {
 public:
  GameManager();

  /// The race manager of the given world (set when it is created), or nullptr.
  static GameManager* Instance(World& world);

  // Level flow
  int LoadLevelOverride = -1;  // -1: play the saved level
  bool onPlay = false;
  bool winnerReached = false;
  std::vector<Template> levels;
  std::vector<Template> alternativeLevels;
  std::vector<Ref<GameObject>> bots;
  Ref<GameObject> player;
  Ref<GameObject> winner;
  Ref<GameObject> finishLine;

  // Standings
  std::vector<float> zpositions, zpositions2, zpositions3;
  std::vector<Ref<GameObject>> gamers;
  std::vector<Ref<UiText>> rankTexts;
  std::vector<Ref<UiText>> finishRankings;
  int reachedGamersCount = 0;
  std::vector<Ref<GameObject>> reachedPoints;
  Ref<GameObject> ranks;

  // Menus and buttons
  Ref<GameObject> endLevelMenu;
  Ref<GameObject> exitRaceButton, nextLevelButton, raceAgainButton, skipNextLevelButton;
  Ref<GameObject> success, fail;
  bool isPerfectStart = false;
  Ref<GameObject> perfectText;  // carries an Animation
  Ref<GameObject> pointer;
  int coinCount = 0;
  /// The shop between races, for tools; the race shows and hides it through OnRaceReady and
  /// OnRaceStarted.
  Ref<UpgradesMenu> upgradesMenu;
  bool touchedStairs = false;
  Ref<UiText> coinCountText;
  Ref<GameObject> finishCubes;
  int keyCount = 0;
  Ref<GameObject> chestMenuButton;
  Ref<GameObject> chestMenu;
  Ref<GameObject> closeChestMenu;
  std::vector<Ref<GameObject>> keyImages;
  Ref<UiText> levelNumberText;
  Ref<GameObject> coinRewardButton;
  int lastReward = 0;
  Ref<GameObject> chestNextButton;
  Ref<GameObject> chestNoThanks;
  bool keysGived = false;
  Ref<PlayerScript> _playerScript;
  int totalPlayedLevelInThisSession = 0;
  Ref<GameObject> MaxStairsLimitObject;
  Ref<GameObject> mainCamera;
  /// The bots' name pool (scene data): sixteen distinct handles.
  std::vector<std::string> namePool;
  /// The level index the last LoadLevel built (for reports and tools), -1 before any.
  int loadedLevelIndex = -1;
  /// Races prepared so far (for tools that follow the race loop).
  int preparations = 0;

  /// A race is prepared and waits for the first touch (raised at the end of GetReady's menus).
  ListenerList<> OnRaceReady;
  /// The first touch started the race.
  ListenerList<> OnRaceStarted;

  void onCreated() override;
  void onFirstTick() override;
  void onTick() override;

  void GetReady();
  void LoadLevel(int i);
  /// Adds a signed amount to the saved balance (computed in 64 bits, saturated to 32).
  void UpdateCoinCount(int i);
  /// Adds to the saved key count, capped at 3.
  void UpdateKeyCount(int i);
  void GenerateNames();
  void Restart();
  void BeforeGetReady();
  void LevelPassWithAd();
  void CloseChestMenu();
  void ActivateChestMenu();
  void CoinsReward();
  void LevelPassReward();
  void GiveKeys();
  void StartCountdownForNoThanks();
  void ShowNoThanksButton();
  /// The videos this manager asks for: coins, a level pass, the doubled stairs reward, keys.
  void GrantAward(RewardedVideoAwardType kind) override;

 private:
  struct RacerView {
    Ref<GameObject> object;
    // The racer's script, holding its name and rank label; read through the handle every time.
    Ref<Racer> racer;
    bool isPlayer = false;
    int shownRank = -1;
  };
  void ResolveRacers();
  /// The racer in this slot of `gamers` when it is a bot, which draws a name for each race.
  Racer* DrawsNames(int gamer) const;
  void AskForRating();
  void CancelNoThanksShow();
  void UpdateStandings();
  std::vector<RacerView> racerViews_;  // gamers' components, looked up once, not every frame
};

}  // namespace stilts
