#include "headless/race_driver.h"

#include <algorithm>
#include <cstdio>

#include "ads/advertisement_helper.h"
#include "bots/bot_ai.h"
#include "core/saved_progress.h"
#include "core/scene_refs.h"
#include "platform/input.h"
#include "platform/ui.h"
#include "progression/chests.h"
#include "progression/coin_reward.h"
#include "progression/upgrades_menu.h"
#include "race/game_manager.h"
#include "race/player_script.h"
#include "race/speed_pointer.h"
#include "skins/skin_manager.h"

namespace stilts {

void ScriptFinger::Drive(World& world, double sinceReady, Vec2 point) {
  while (next_ < events_.size() && events_[next_].seconds <= sinceReady + 1e-9) {
    if (events_[next_].down)
      world.input().Press(point);
    else
      world.input().Release(point);
    ++next_;
  }
}

namespace {

bool Middle(GameObject& element, Vec2& c) {
  auto* rect = element.GetComponent<UiRect>();
  if (!rect) return false;
  Rect r = rect->CanvasRect();
  c = {r.x + r.w / 2, r.y + r.h / 2};
  return true;
}

}  // namespace

void TapElement(World& w, GameObject& element) {
  Vec2 c;
  if (!Middle(element, c)) return;
  w.input().Press(c);
  w.input().Release(c);
}

bool Reachable(World& w, GameObject& element) {
  Vec2 c;
  UiButton* top = Middle(element, c) ? w.ui().ButtonAt(c) : nullptr;
  return top && &top->gameObject() == &element;
}

bool RaceDriver::ClickIfShown(World& w, const Ref<GameObject>& button) {
  if (!IsShown(button)) return false;
  // A button that has only just appeared takes no tap yet, a player's or this driver's.
  if (const auto* b = button->GetComponent<UiButton>(); b && b->fresh()) return false;
  TapElement(w, *button);
  return true;
}

bool RaceDriver::ClickIfReachable(World& w, const Ref<GameObject>& button) {
  return IsShown(button) && Reachable(w, *button) && ClickIfShown(w, button);
}

void RaceDriver::KeepStandings(GameManager& gm) {
  if (gm.reachedGamersCount < static_cast<int>(current_.finishOrder.size())) return;
  current_.finishOrder.clear();
  for (int n = 0; n < gm.reachedGamersCount && n < static_cast<int>(gm.finishRankings.size()); ++n)
    if (gm.finishRankings[n]) current_.finishOrder.push_back(gm.finishRankings[n]->text);
  // The winner is the first name in the table. `winner` is only what the finish line's trigger
  // recorded, which may be another racer than the first across the line.
  current_.winnerIndex = -1;
  if (current_.finishOrder.empty()) return;
  if (current_.place == 1) {
    current_.winnerIndex = 0;
    return;
  }
  // Bots' names differ from each other but not always from the player's.
  for (int i = 0; i < 3; ++i)
    if (bots_[i] && bots_[i]->playerName == current_.finishOrder.front())
      current_.winnerIndex = i + 1;
}

void RaceDriver::BeginRace(World& w, GameManager& gm) {
  current_ = RaceResult{};
  current_.race = completed_ + 1;
  current_.level = progress::LevelName(Prefs(w));
  current_.levelIndex = gm.loadedLevelIndex;
  readyAt_ = w.time().time;
  finishedAt_ = menuSince_ = -1;
  playerFinished_ = false;
  skinClaimAsked_ = false;
  for (int i = 0; i < 4; ++i) {
    float z = i < static_cast<int>(gm.gamers.size()) && gm.gamers[i]
                  ? gm.gamers[i]->transform().position().z
                  : 0.0f;
    progress_[i] = {z, readyAt_, false};
  }
  player_ = gm.player->GetComponent<PlayerScript>();
  trackCoinsAtStart_ = player_ ? player_->trackCoinsCollected : 0;
  for (int i = 0; i < 3; ++i)
    bots_[i] = i + 1 < static_cast<int>(gm.gamers.size()) && gm.gamers[i + 1]
                   ? gm.gamers[i + 1]->GetComponent<BotAI>()
                   : nullptr;
  finger_->OnRaceReady(w);
  phase_ = Phase::Waiting;
  offersUntil_ = watchAds ? readyAt_ + kOfferLookSeconds : readyAt_;
  coinsTaken_ = speedTaken_ = scaleTaken_ = x2Taken_ = keysTaken_ = skipTaken_ = false;
  skipAskedAt_ = -1;
}

bool RaceDriver::TakeOfferBeforeRace(World& w, GameManager& gm) {
  if (!coinsTaken_ && ClickIfShown(w, gm.coinRewardButton)) return coinsTaken_ = true;
  if (UpgradesMenu* m = gm.upgradesMenu.get()) {
    if (!speedTaken_ && ClickIfReachable(w, m->freeSpeedUpgradeButton)) return speedTaken_ = true;
    if (!scaleTaken_ && ClickIfReachable(w, m->freeScalingSpeedUpgradeButton))
      return scaleTaken_ = true;
  }
  return false;
}

void RaceDriver::TrackRacers(World& w, GameManager& gm) {
  double now = w.time().time;
  for (int i = 0; i < 4 && i < static_cast<int>(gm.gamers.size()); ++i) {
    GameObject* g = gm.gamers[i].get();
    if (!g) continue;
    bool finished = i == 0 ? player_ && player_->finished : bots_[i - 1] && bots_[i - 1]->finished;
    Progress& p = progress_[i];
    Vec3 pos = g->transform().position();
    float z = pos.z;
    if (pos.y < kFallenBelow && !p.stuck) {  // off the track: no finish counts from down there
      p.stuck = true;
      current_.anyStuck = true;
    }
    if (p.stuck) continue;
    if (finished || z > p.bestZ + 0.5f) {
      p.bestZ = std::max(p.bestZ, z);
      p.since = now;
    } else if (now - p.since > kStuckSeconds) {
      p.stuck = true;
      current_.anyStuck = true;
    }
  }
}

void RaceDriver::Finish(GameManager& gm) {
  if (player_) current_.trackCoins = player_->trackCoinsCollected - trackCoinsAtStart_;
  current_.coins = gm.coinCount;
  current_.keys = gm.keyCount;
  if (SpeedPointer* gauge =
          gm.pointer ? gm.pointer->GetComponentInChildren<SpeedPointer>(true) : nullptr)
    current_.gaugeAngle = gauge->angle;
  if (const SkinItem* worn = SkinManager::Instance(gm.world()).GetSelectedSkin())
    current_.skin = worn->GetItemProperty().Id();
  KeepStandings(gm);
  ++completed_;
  phase_ = Phase::Idle;
  onResult_(current_);
}

// The skin progression popup: wait for its way out and take it; a player who watches ads first
// asks once for the claim video.
bool RaceDriver::SkinPopup(World& w) {
  SkinProgressionPopupController* popup =
      SkinManager::Instance(w).SkinProgressionPopupController.get();
  if (!popup || !popup->gameObject().activeInHierarchy()) return false;
  if (watchAds && !skinClaimAsked_ && ClickIfShown(w, popup->claimButton)) {
    skinClaimAsked_ = true;
    return true;
  }
  if (!ClickIfShown(w, popup->nextButton)) ClickIfShown(w, popup->noThanksButton);
  return true;
}

void RaceDriver::Menus(World& w, GameManager& gm) {
  PlayerScript* ps = gm._playerScript.get();
  // The finish bonus: continue without the video.
  if (ps && IsShown(ps->coinReward)) {
    if (current_.coinsPaid == 0 && gm.touchedStairs) {
      current_.coinsPaid = gm.lastReward;
      if (ps->coinRewardCountText) {
        const std::string& label = ps->coinRewardCountText->text;
        current_.stairsMultiplier = std::strtod(label.c_str(), nullptr) / 10.0;
      }
    }
    // Without watching the video: continue, or decline when that is what is offered.
    if (auto* popup = ps->coinReward->GetComponent<CoinReward>()) {
      if (watchAds && !x2Taken_ && ClickIfShown(w, popup->_2xButton)) {
        x2Taken_ = true;
        return;
      }
      if (!ClickIfShown(w, popup->nextButton)) ClickIfShown(w, popup->_noThanks);
    }
    return;
  }
  if (SkinPopup(w)) return;
  // The chest room: open every closed chest while keys last, decline the offer, leave.
  if (IsShown(gm.chestMenu)) {
    if (gm.keyCount > 0) {
      for (const auto& c : gm.chestMenu->GetComponent<ChestsScript>()->chests) {
        if (!IsShown(c)) continue;
        auto* script = c->GetComponent<ChestScript>();
        if (script && !script->rewardGived) {
          TapElement(w, *c);
          return;
        }
      }
    }
    if (watchAds && !keysTaken_ && ClickIfShown(w, gm.closeChestMenu)) {
      keysTaken_ = true;
      return;
    }
    if (ClickIfShown(w, gm.chestNoThanks) || ClickIfShown(w, gm.chestNextButton)) Finish(gm);
    return;
  }
  if (skipTaken_) {
    // A granted skip prepares the next race by itself, 0.1 s later: the race is over now, and
    // nothing more is pressed, or the preparation would run twice. A last race is then reported
    // before a start nobody plays.
    const auto& v = current_.videos;
    if (std::find(v.begin(), v.end(), "LevelPass") != v.end()) {
      Finish(gm);
      return;
    }
    // Not granted (closed early, failed to play): once the game has run on a moment, go on.
    if (w.time().time - skipAskedAt_ < 1.0) return;
  }
  if (!IsShown(gm.endLevelMenu)) {
    // A finish area that never brings the racer onto the stairs would leave a player stranded.
    if (!gm.touchedStairs && w.time().time - finishedAt_ > 2 * kStuckSeconds) {
      current_.result = "stuck";
      current_.anyStuck = true;
      gm.Restart();
      Finish(gm);
    }
    return;
  }
  // Let the bots finish so the finishing order is complete, as a curious player would.
  double now = w.time().time;
  if (menuSince_ < 0) menuSince_ = now;
  bool botsDone = true;
  for (int i = 1; i < 4; ++i)
    if (bots_[i - 1] && !bots_[i - 1]->finished && !progress_[i].stuck) botsDone = false;
  if (!botsDone && now - menuSince_ < kWaitForBotsSeconds) return;
  if (ClickIfShown(w, gm.chestMenuButton)) return;
  KeepStandings(gm);
  if (watchAds && !skipTaken_ && ClickIfShown(w, gm.skipNextLevelButton)) {
    skipTaken_ = true;
    skipAskedAt_ = now;
    return;
  }
  if (ClickIfShown(w, gm.nextLevelButton) || ClickIfShown(w, gm.raceAgainButton)) Finish(gm);
}

void RaceDriver::Poll(World& w) {
  // Paused (a video over the game, or the pause menu): the race stands still and so does its
  // finger; nothing to press until it ends.
  if (w.paused()) return;
  GameManager* gm = GameManager::Instance(w);
  if (!gm || !gm->player) return;
  if (!listening_) {
    listening_ = true;
    AdvertisementHelper::Instance(w).OnAwardGranted.Add(
        [this](RewardedVideoAwardType kind) { current_.videos.emplace_back(ToString(kind)); });
  }
  double now = w.time().time;
  struct Remember {
    double& at;
    double now;
    ~Remember() { at = now; }
  } remember{lastPollAt_, now};

  if (phase_ == Phase::Idle) {
    // The end-of-race menu still up long after it was left, with no race to wait for (a second
    // delayed preparation overtook the first): press on, as a player would.
    if (!IsShown(gm->endLevelMenu)) {
      idleMenuSince_ = -1;
    } else if (idleMenuSince_ < 0) {
      idleMenuSince_ = now;
    } else if (now - idleMenuSince_ > kStuckSeconds) {
      idleMenuSince_ = -1;
      if (ClickIfShown(w, gm->raceAgainButton) || ClickIfShown(w, gm->nextLevelButton)) return;
    }
    // A fresh preparation whose level has registered its finish line.
    if (gm->preparations == seenPreparations_ || !gm->finishLine || gm->onPlay) return;
    seenPreparations_ = gm->preparations;
    BeginRace(w, *gm);
  }
  PlayerScript* ps = player_.get();
  if (!ps) return;
  TrackRacers(w, *gm);

  if (phase_ == Phase::Waiting && now < offersUntil_) {
    if (TakeOfferBeforeRace(w, *gm)) offersUntil_ = now + kOfferLookSeconds;
    readyAt_ = now;  // the finger starts once the player has stopped looking at offers
    return;
  }
  if (phase_ == Phase::Waiting || phase_ == Phase::Racing) {
    // The press that starts a race is read when polling ends, so a start seen now came from
    // the last frame's press: the race began then.
    if (phase_ == Phase::Waiting && gm->onPlay) {
      phase_ = Phase::Racing;
      startedAt_ = lastPollAt_;
    }
    finger_->Drive(w, now - readyAt_, kWorldPoint);
    if (ps->finished && !playerFinished_) {
      playerFinished_ = true;
      finishedAt_ = now;
      current_.raceSeconds = now - startedAt_;
      // Not the count of racers in by now: a bot may cross in a later physics step of this frame.
      current_.place = ps->place;
      current_.result = ps->place == 1 ? "won" : "lost";
      // Lift the finger so the legs shrink and the racer rolls onto the stairs.
      if (w.input().IsPrimaryHeld()) w.input().Release(kWorldPoint);
      phase_ = Phase::Menus;
    } else if (progress_[0].stuck) {
      current_.result = "stuck";
      if (w.input().IsPrimaryHeld()) w.input().Release(kWorldPoint);
      ClickIfShown(w, gm->exitRaceButton);
      if (!gm->onPlay) gm->Restart();  // never started: leave the same way
      Finish(*gm);
      return;
    }
  }
  if (phase_ != Phase::Menus) return;
  if (!leavesMenus)
    Menus(w, *gm);
  else if (gm->preparations != seenPreparations_)
    Finish(*gm);
}

}  // namespace stilts
