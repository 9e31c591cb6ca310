#include "race/game_manager.h"

#include <algorithm>

#include "ads/advertisement_helper.h"
#include "core/saved_progress.h"
#include "core/scene_refs.h"
#include "core/wallet.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/store_review.h"
#include "race/camera_script.h"
#include "race/player_script.h"
#include "race/race_skins.h"
#include "services/cloud_services_helper.h"
#include "services/progression_analytics.h"

namespace stilts {

namespace {

struct InstanceSlot {
  Ref<GameManager> instance;
};

}  // namespace

GameManager::GameManager() {
  Expose("GetReady", &GameManager::GetReady);
  Expose("ShowNoThanksButton", &GameManager::ShowNoThanksButton);
  Expose("Restart", &GameManager::Restart);
  Expose("BeforeGetReady", &GameManager::BeforeGetReady);
  Expose("CloseChestMenu", &GameManager::CloseChestMenu);
  Expose("ActivateChestMenu", &GameManager::ActivateChestMenu);
  Expose("CoinsReward", &GameManager::CoinsReward);
  Expose("LevelPassReward", &GameManager::LevelPassReward);
  Expose("GiveKeys", &GameManager::GiveKeys);
}

GameManager* GameManager::Instance(World& world) {
  return world.Slot<InstanceSlot>().instance.get();
}

// ---------------------------------------------------------------------------------------------
// Hooks

void GameManager::onCreated() {
  world().Slot<InstanceSlot>().instance = this;
  gameObject().AdoptComponent(std::move(madeRace_));
  world().time().targetFrameRate = 60;
  Ref<GameManager> self(this);
  // The coin video is offered between races while a video is ready.
  AdvertisementHelper::OnRewardedButtonRefresh(world()).Add(
      [self](bool loaded) {
        if (self) Show(self->coinRewardButton, loaded && !self->onPlay);
      },
      this);
  UpdateCoinCount(0);
}

void GameManager::onFirstTick() {
  // A skip past the last level used to be stored unbounded; such a store plays on from the
  // random levels after the last.
  if (KeepsLevelCounters())
    progress::BoundReachedLevel(Prefs(world()), static_cast<int>(levels.size()));
  GetReady();
  UpdateCoinCount(0);
  UpdateKeyCount(0);
  Show(coinRewardButton, false);
}

void GameManager::onTick() {
  // Ranks and progress markers are read by the player only.
  if (world().isRendered()) UpdateStandings();
}

// ---------------------------------------------------------------------------------------------
// Level flow

void GameManager::GetReady() {
  SettingsStore& prefs = Prefs(world());
  race_.Reset();
  if (RaceSkins* skins = RaceSkins::Of(world())) skins->NewLevelStarted();

  LoadLevel(LevelToPrepare(prefs));
  ProgressionAnalyticsScr::Instance(world()).LevelStart(progress::LevelName(prefs),
                                                        loadedLevelFile);
  ResetRacers();

  // EXIT belongs to a running race: on the screen before one it would only prepare it again.
  Show(exitRaceButton, false);
  Show(endLevelMenu, false);
  GenerateNames();
  for (auto& t : rankTexts) SetText(t, "---");

  Show(pointer, true);
  OnRaceReady.Raise();
  Show(chestMenu, false);
  Show(closeChestMenu, false);
  Show(ranks, false);
  if (_playerScript && _playerScript->playerNameField)
    _playerScript->playerNameField->gameObject().SetActive(true);

  // A calm moment: fold the store's write-ahead log back in before the race starts.
  prefs.Save();
  ++preparations;
}

int GameManager::LevelToPrepare(SettingsStore& prefs) {
  if (!KeepsLevelCounters()) return LoadLevelOverride;
  ++totalPlayedLevelInThisSession;
  if (totalPlayedLevelInThisSession == 2) AskForRating();
  return progress::ReachedLevel(prefs);
}

// Everyone back on the start line, the camera too.
void GameManager::ResetRacers() {
  _playerScript = player ? player->GetComponent<PlayerScript>() : nullptr;
  for (const Ref<GameObject>& ref : bots)
    if (GameObject* bot = ref.get())
      if (Racer* r = bot->GetComponent<Racer>()) r->ResetForRace();
  if (PlayerScript* ps = _playerScript.get()) ps->ResetForRace();
  if (mainCamera)
    if (auto* cam = mainCamera->GetComponent<CameraScript>())
      mainCamera->transform().SetPosition(cam->firstTransform);
}

void GameManager::LoadLevel(int i) {
  SettingsStore& prefs = Prefs(world());
  int r = progress::ReachedLevel(prefs);
  int n = static_cast<int>(levels.size());
  // A floor modulo, so a negative override still names a level.
  int index = ((i % n) + n) % n;
  if (r == n && KeepsLevelCounters()) index = world().random().Range(0, n);

  if (GameObject* live = world().FindWithTag("Level")) world().Destroy(*live);

  bool alternative = index == 0 && !alternativeLevels.empty() &&
                     CloudServicesHelper::Instance(world()).AreAlternativeLevelsEnabled();
  world().Instantiate(alternative ? alternativeLevels[0] : levels[index]);
  loadedLevelIndex = index;
  const auto& files = alternative ? alternativeLevelFiles : levelFiles;
  const size_t at = alternative ? 0 : static_cast<size_t>(index);
  loadedLevelFile = at < files.size() ? files[at] : std::string();

  SetText(levelNumberText, levelTitle.empty()
                               ? "LEVEL " + std::to_string(progress::ShownLevelNumber(prefs))
                               : levelTitle);
}

void GameManager::UpdateCoinCount(int i) {
  coinCount = Wallet::Of(world()).AddCoins(i);
}

void GameManager::UpdateKeyCount(int i) {
  keyCount = Wallet::Of(world()).AddKeys(i);
}

void GameManager::GrantAward(RewardedVideoAwardType kind) {
  switch (kind) {
    case RewardedVideoAwardType::Coins300:
      UpdateCoinCount(300);
      break;
    case RewardedVideoAwardType::LevelPass: {
      SettingsStore& prefs = Prefs(world());
      // The shown level moves on before the reached one: a missing "DisplayedLevel" falls back
      // to "ReachedLevel", and read after the raise it would show the level after the next.
      if (KeepsLevelCounters()) {
        progress::AdvanceDisplayedLevel(prefs);
        progress::RaiseReachedLevel(prefs, static_cast<int>(levels.size()));
      }
      LevelPassWithAd();
      break;
    }
    case RewardedVideoAwardType::X2:
      UpdateCoinCount(lastReward);
      break;
    case RewardedVideoAwardType::Keys3:
      UpdateKeyCount(3);
      break;
    default:
      world().log().Warning("the race manager was handed an award it never asks for");
      break;
  }
}

void GameManager::AskForRating() {
  StoreReview* review = world().Service<StoreReview>();
  if (review && review->CanRequestReview()) review->RequestReview();
}

// Schedules the preparation by name a tenth of a second later, as the next three methods do, so
// "GetReady" has to stay exposed in the constructor.
void GameManager::Restart() {
  Invoke("GetReady", 0.1f);
}
void GameManager::BeforeGetReady() {
  Invoke("GetReady", 0.1f);
}
void GameManager::LevelPassWithAd() {
  Invoke("GetReady", 0.1f);
}
void GameManager::CloseChestMenu() {
  Invoke("GetReady", 0.1f);
}

void GameManager::ActivateChestMenu() {
  Show(chestMenu, true);
  Show(endLevelMenu, false);
}

void GameManager::CoinsReward() {
  AdvertisementHelper::Instance(world()).ShowRewardedVideo(RewardedVideoAwardType::Coins300, *this);
}

void GameManager::LevelPassReward() {
  AdvertisementHelper::Instance(world()).ShowRewardedVideo(RewardedVideoAwardType::LevelPass,
                                                           *this);
}

// Clears the room's buttons whatever the video brings. If no key arrives, ChestsScript::onTick
// finds none of them shown and puts the leave button back.
void GameManager::GiveKeys() {
  AdvertisementHelper::Instance(world()).ShowRewardedVideo(RewardedVideoAwardType::Keys3, *this);
  Show(chestNextButton, false);
  Show(closeChestMenu, false);
  CancelNoThanksShow();
}

void GameManager::StartCountdownForNoThanks() {
  Invoke("ShowNoThanksButton", 3.0f);
}
void GameManager::ShowNoThanksButton() {
  Show(chestNoThanks, true);
}

// Both steps are needed: the first stops a button still waiting for its three seconds, the second
// hides one already shown.
void GameManager::CancelNoThanksShow() {
  CancelInvoke("ShowNoThanksButton");
  Show(chestNoThanks, false);
}

// ---------------------------------------------------------------------------------------------
// Names and standings

void GameManager::GenerateNames() {
  const auto& pool = namePool;
  const int n = static_cast<int>(pool.size());
  // The size check counts entries, while the draw below ends only once three different names are
  // found, so the pool needs at least three distinct ones.
  if (n < 3) return;  // refused when the scene is built; never drawn from
  std::string drawn[3];
  for (int b = 0; b < 3; ++b) {
    // Draw again while the name equals an earlier bot's (compared in order).
    for (;;) {
      drawn[b] = pool[world().random().Range(0, n)];
      bool clash = false;
      for (int e = 0; e < b; ++e) clash |= drawn[b] == drawn[e];
      if (!clash) break;
    }
    // Bots are numbered from 1 in the standings, so drawn[0] goes to Bot(1) and drawn[2] to
    // Bot(3). A missing bot is skipped, yet its name stays taken.
    if (Racer* r = standings_.Bot(b + 1)) r->playerName = drawn[b];
  }
  for (int b = 1; b <= 3; ++b)
    if (Racer* r = standings_.Bot(b)) SetText(r->nameLabel(), r->playerName);
}

void GameManager::UpdateStandings() {
  standings_.Update(race_);
}

}  // namespace stilts
