// The race manager: prepares every race, keeps the coin and key counters, asks for a rating,
// requests the end-of-race and chest videos, and owns the race's state (race/race_state.h), the
// live standings (race/standings.h) and the bots' names. Code that only reads or writes the
// race's state includes race_state.h instead of this header.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ads/award.h"
#include "core/listener_list.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "race/race_state.h"
#include "race/standings.h"

namespace stilts {

class PlayerScript;
class Racer;
class SettingsStore;
class UpgradesMenu;

class GameManager : public Behaviour, public AwardReceiver {
  // Made with the manager, so that the fields below can be its parts from the start (the scene
  // sets them before the manager is attached); handed to the manager's object in onCreated.
  std::unique_ptr<RaceState> madeRace_ = std::make_unique<RaceState>();
  RaceState& race_ = *madeRace_;
  Standings standings_;

 public:
  GameManager();

  /// The race manager of the given world (set when it is created), or nullptr.
  static GameManager* Instance(World& world);

  // Level flow
  int LoadLevelOverride = -1;  // -1: play the saved level
  /// A race of a chosen level (a level file, a simulated race) leaves the saved level where it
  /// was: only the saved level's races and skips move "ReachedLevel" and "DisplayedLevel".
  bool KeepsLevelCounters() const { return LoadLevelOverride == -1; }
  bool& onPlay = race_.onPlay;
  bool& winnerReached = race_.winnerReached;
  std::vector<Template> levels;
  std::vector<Template> alternativeLevels;
  /// The files of `levels` and `alternativeLevels`, by name without the folder and ".json":
  /// what the event log names a raced level by.
  std::vector<std::string> levelFiles, alternativeLevelFiles;
  /// The file of the level LoadLevel built (empty when the lists name none).
  std::string loadedLevelFile;
  std::vector<Ref<GameObject>> bots;
  Ref<GameObject> player;
  Ref<GameObject>& winner = race_.winner;
  Ref<GameObject>& finishLine = race_.finishLine;

  // Standings
  std::vector<float>& zpositions = standings_.zpositions;
  std::vector<float>& zpositions2 = standings_.zpositions2;
  std::vector<float>& zpositions3 = standings_.zpositions3;
  std::vector<Ref<GameObject>>& gamers = standings_.gamers;
  std::vector<Ref<UiText>>& rankTexts = standings_.rankTexts;
  std::vector<Ref<UiText>>& finishRankings = race_.finishRankings;
  int& reachedGamersCount = race_.reachedGamersCount;
  std::vector<Ref<GameObject>>& reachedPoints = standings_.reachedPoints;
  Ref<GameObject>& ranks = standings_.ranks;

  // Menus and buttons
  Ref<GameObject> endLevelMenu;
  Ref<GameObject> exitRaceButton, nextLevelButton, raceAgainButton, skipNextLevelButton;
  Ref<GameObject> success, fail;
  bool& isPerfectStart = race_.isPerfectStart;
  Ref<GameObject> perfectText;  // carries an Animation
  Ref<GameObject> pointer;
  int coinCount = 0;
  /// The shop between races, for tools; the race shows and hides it through OnRaceReady and
  /// OnRaceStarted.
  Ref<UpgradesMenu> upgradesMenu;
  bool& touchedStairs = race_.touchedStairs;
  Ref<UiText> coinCountText;
  Ref<GameObject> finishCubes;
  int keyCount = 0;
  Ref<GameObject> chestMenuButton;
  Ref<GameObject> chestMenu;
  Ref<GameObject> closeChestMenu;
  std::vector<Ref<GameObject>> keyImages;
  Ref<UiText> levelNumberText;
  /// Shown there in place of "LEVEL N" when set: a level played from its file goes by its name.
  std::string levelTitle;
  Ref<GameObject> coinRewardButton;
  int& lastReward = race_.lastReward;
  Ref<GameObject> chestNextButton;
  Ref<GameObject> chestNoThanks;
  bool& keysGived = race_.keysGived;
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

  /// The race being run: the state the racers, the finish line and the HUD share.
  RaceState& race() { return race_; }
  const RaceState& race() const { return race_; }

 private:
  /// The level this preparation plays: the override, or the saved level.
  int LevelToPrepare(SettingsStore& prefs);
  void ResetRacers();
  void AskForRating();
  void CancelNoThanksShow();
  void UpdateStandings();
};

}  // namespace stilts
