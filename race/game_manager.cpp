#include "race/game_manager.h"

#include <algorithm>
#include <limits>

#include "ads/advertisement_helper.h"
#include "bots/bot_ai.h"
#include "bots/camera_script.h"
#include "core/saved_progress.h"
#include "core/scene_refs.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/store_review.h"
#include "progression/upgrades_menu.h"
#include "race/player_script.h"
#include "services/cloud_services_helper.h"
#include "services/progression_analytics.h"
#include "skins/skin_manager.h"

namespace stilts {

namespace {

struct InstanceSlot {
  Ref<GameManager> instance;
};

int32_t Saturate(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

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
  zpositions.assign(4, 0);
  zpositions3.assign(4, 0);
}

GameManager* GameManager::Instance() {
  World* w = World::CurrentOrNull();
  return w ? Instance(*w) : nullptr;
}

GameManager* GameManager::Instance(World& world) {
  return world.Slot<InstanceSlot>().instance.get();
}

// ---------------------------------------------------------------------------------------------
// Hooks

void GameManager::onCreated() {
  world().Slot<InstanceSlot>().instance = this;
  world().time().targetFrameRate = 60;
  UpdateCoinCount(0);
}

void GameManager::onFirstTick() {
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
  onPlay = false;
  SkinManager::Instance(world()).NewLevelStarted();
  winnerReached = false;
  winner = nullptr;

  int index;
  if (LoadLevelOverride == -1) {
    ++totalPlayedLevelInThisSession;
    if (totalPlayedLevelInThisSession == 2) AskForRating();
    index = progress::ReachedLevel(prefs);
  } else {
    prefs.SetInt(keys::ReachedLevel, LoadLevelOverride);
    index = LoadLevelOverride;
  }
  LoadLevel(index);
  ProgressionAnalyticsScr::Instance(world()).LevelStart(progress::LevelName(prefs));

  _playerScript = player ? player->GetComponent<PlayerScript>() : nullptr;

  for (const Ref<GameObject>& ref : bots) {
    GameObject* bot = ref.get();
    if (!bot) continue;
    BotAI* ai = bot->GetComponent<BotAI>();
    if (auto* rb = bot->GetComponent<Rigidbody>()) rb->SetKinematic(true);
    bot->transform().SetPosition(ai->firstTransform);
    if (ai->legsMainObject) ai->legsMainObject->transform().SetLocalScale(ai->firstSize);
    ai->ChangeSkin();
    ai->size = 1.0f;
    ai->meshSize = ai->minSizeMesh;
    if (ai->legsMeshContainerObject)
      ai->legsMeshContainerObject->transform().SetLocalScale(
          {ai->meshSize, ai->meshSize, ai->meshSize});
    ai->finished = false;
  }

  if (PlayerScript* ps = _playerScript.get()) {
    if (auto* rb = player->GetComponent<Rigidbody>()) rb->SetKinematic(true);
    player->transform().SetPosition(ps->firstTransform);
    if (ps->legsMainObject) ps->legsMainObject->transform().SetLocalScale(ps->firstSize);
    ps->finished = false;
    ps->place = 0;
  }

  if (mainCamera)
    if (auto* cam = mainCamera->GetComponent<CameraScript>())
      mainCamera->transform().SetPosition(cam->firstTransform);

  Show(endLevelMenu, false);
  reachedGamersCount = 0;
  GenerateNames();
  for (auto& t : finishRankings) SetText(t, "---");
  for (auto& t : rankTexts) SetText(t, "---");

  Show(pointer, true);
  if (upgradesMenu) upgradesMenu->gameObject().SetActive(true);
  Show(chestMenu, false);
  Show(closeChestMenu, false);
  touchedStairs = false;
  Show(ranks, false);
  if (_playerScript && _playerScript->playerNameField)
    _playerScript->playerNameField->gameObject().SetActive(true);
  keysGived = false;

  // A calm moment: fold the store's write-ahead log back in before the race starts.
  prefs.Save();
  ++preparations;
}

void GameManager::LoadLevel(int i) {
  SettingsStore& prefs = Prefs(world());
  int r = progress::ReachedLevel(prefs);
  int n = static_cast<int>(levels.size());
  // A floor modulo, so a negative override still names a level.
  int index = ((i % n) + n) % n;
  if (r == n) index = world().random().Range(0, n);

  if (GameObject* live = world().FindWithTag("Level")) world().Destroy(*live);

  bool alternative = index == 0 && !alternativeLevels.empty() &&
                     CloudServicesHelper::Instance(world()).AreAlternativeLevelsEnabled();
  world().Instantiate(alternative ? alternativeLevels[0] : levels[index]);
  loadedLevelIndex = index;

  SetText(levelNumberText, "LEVEL " + std::to_string(progress::ShownLevelNumber(prefs)));
}

void GameManager::UpdateCoinCount(int i) {
  SettingsStore& prefs = Prefs(world());
  int32_t sum = Saturate(int64_t{prefs.GetInt(keys::CoinCount, 0)} + i);
  if (i > 0) PlaySound(world(), Sound::Coin);
  coinCount = sum;
  prefs.SetInt(keys::CoinCount, sum);
  SetText(coinCountText, std::to_string(sum));
  if (upgradesMenu) upgradesMenu->CheckActives();
}

void GameManager::UpdateKeyCount(int i) {
  SettingsStore& prefs = Prefs(world());
  int32_t sum = Saturate(int64_t{prefs.GetInt(keys::KeyCount, 0)} + i);
  sum = std::min(sum, 3);
  keyCount = sum;
  prefs.SetInt(keys::KeyCount, sum);
  for (auto& k : keyImages) Show(k, false);
  for (int k = 0; k < keyCount && k < static_cast<int>(keyImages.size()); ++k)
    Show(keyImages[k], true);
}

void GameManager::AskForRating() {
  StoreReview* review = world().Service<StoreReview>();
  if (review && review->CanRequestReview()) review->RequestReview();
}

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
  AdvertisementHelper::Instance(world()).ShowRewardedVideo(RewardedVideoAwardType::Coins300);
}

void GameManager::LevelPassReward() {
  AdvertisementHelper::Instance(world()).ShowRewardedVideo(RewardedVideoAwardType::LevelPass);
}

void GameManager::GiveKeys() {
  AdvertisementHelper::Instance(world()).ShowRewardedVideo(RewardedVideoAwardType::Keys3);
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

void GameManager::CancelNoThanksShow() {
  CancelInvoke("ShowNoThanksButton");
  Show(chestNoThanks, false);
}

// ---------------------------------------------------------------------------------------------
// Names and standings

void GameManager::GenerateNames() {
  const auto& pool = namePool;
  const int n = static_cast<int>(pool.size());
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
    if (b + 1 < static_cast<int>(gamers.size()) && gamers[b + 1])
      if (auto* ai = gamers[b + 1]->GetComponent<BotAI>()) ai->playerName = drawn[b];
  }
  for (int b = 1; b <= 3 && b < static_cast<int>(gamers.size()); ++b)
    if (gamers[b])
      if (auto* ai = gamers[b]->GetComponent<BotAI>()) SetText(ai->nameText, ai->playerName);
}

void GameManager::ResolveRacers() {
  racerViews_.clear();
  for (const Ref<GameObject>& g : gamers) {
    RacerView v;
    v.object = g;
    if (GameObject* o = g.get()) {
      v.isPlayer = o->CompareTag("Player");
      if (auto* ps = v.isPlayer ? o->GetComponent<PlayerScript>() : nullptr) {
        v.player = ps;
      } else if (auto* ai = o->GetComponent<BotAI>()) {
        v.bot = ai;
      }
    }
    racerViews_.push_back(v);
  }
}

void GameManager::UpdateStandings() {
  const int count = std::min<int>(4, static_cast<int>(gamers.size()));
  if (count == 0) return;
  if (static_cast<int>(racerViews_.size()) != static_cast<int>(gamers.size()) ||
      !racerViews_[0].object)
    ResolveRacers();
  for (int i = 0; i < count; ++i) {
    float z = gamers[i] ? gamers[i]->transform().position().z : 0.0f;
    zpositions[i] = z;
    zpositions3[i] = z;
  }
  std::sort(zpositions.begin(), zpositions.begin() + count);
  zpositions2 = zpositions;  // the list the matching reads: the same sorted values

  static const std::string kRank[] = {"0", "1", "2", "3", "4"};
  for (int j = 0; j < count; ++j) {
    int rank = 4 - j;
    for (int k = 0; k < count; ++k) {
      RacerView& v = racerViews_[k];
      if (zpositions3[k] != zpositions2[j] || !v.object) continue;
      PlayerScript* ps = v.player.get();
      BotAI* ai = ps ? nullptr : v.bot.get();
      if (!ps && !ai) continue;
      const std::string& name = ps ? ps->playerName : ai->playerName;
      if (v.shownRank != rank) {
        SetText(ps ? ps->ratingIndexText : ai->ratingIndexText, kRank[rank]);
        v.shownRank = rank;
      }
      if (onPlay && j < static_cast<int>(rankTexts.size()))
        if (UiText* row = rankTexts[j].get()) {
          if (row->text != name) row->text = name;
          row->color = v.isPlayer ? Color::Yellow() : Color::White();
        }
    }
  }

  // Progress markers: no finish line registered yet means no bar to place them on.
  if (!finishLine) return;
  float f = finishLine->transform().position().z;
  for (int i = 0; i < count && i < static_cast<int>(reachedPoints.size()); ++i) {
    if (!reachedPoints[i] || !gamers[i]) continue;
    float z = gamers[i]->transform().position().z;
    float x = std::clamp(z * (400.0f / f) - 200.0f, -200.0f, 200.0f);
    reachedPoints[i]->transform().SetLocalPosition({x, -50, 0});
  }
}

}  // namespace stilts
