#include "race/player_script.h"

#include <cmath>

#include "ads/advertisement_helper.h"
#include "core/format.h"
#include "core/saved_progress.h"
#include "core/scene_refs.h"
#include "core/tags.h"
#include "platform/audio.h"
#include "platform/haptics.h"
#include "platform/render.h"
#include "race/game_manager.h"
#include "race/race_skins.h"
#include "services/progression_analytics.h"

namespace stilts {

std::string MultiplierText(float blockScale) {
  // A block's height carries float noise (2.8 is 2.8000002): read to a tenth, as its label is.
  return ShortestDecimal(std::round(blockScale * 100.0f) / 10.0f) + "X";
}

const GameObject* FirstFinishBlock(const GameManager& gm) {
  const GameObject* first = nullptr;
  if (const GameObject* cubes = gm.finishCubes.get())
    for (const Transform* c : cubes->transform().children())
      if (c->gameObject().CompareTag(tags::kFinishCube) &&
          (!first || c->position().z < first->transform().position().z))
        first = &c->gameObject();
  return first;
}

namespace {

// Where a block begins along the track, nearest the line.
float FrontOf(const GameObject& block) {
  return block.transform().position().z - block.transform().lossyScale().z / 2;
}

}  // namespace

const GameObject* FinishBlockAt(const GameManager& gm, float z) {
  if (const GameObject* cubes = gm.finishCubes.get())
    for (const Transform* c : cubes->transform().children())
      if (c->gameObject().CompareTag(tags::kFinishCube) &&
          std::fabs(z - c->position().z) <= c->lossyScale().z / 2)
        return &c->gameObject();
  return nullptr;
}

PlayerScript::PlayerScript() {
  Expose("ActivateInvoke", &PlayerScript::ActivateInvoke);
  Expose("ShowRaceAgainButton", &PlayerScript::ShowRaceAgainButton);
  Expose("ActivateEndLevelMenu", &PlayerScript::ActivateEndLevelMenu);
  Expose("ActivateSkin", &PlayerScript::ActivateSkin);
  Expose("HidePlaceBanner", &PlayerScript::HidePlaceBanner);
}

// ---------------------------------------------------------------------------------------------
// Hooks

void PlayerScript::ResetForRace() {
  BackToStart();
  finished = false;
  place = 0;
  restingSince_ = -1;
  CancelInvoke("HidePlaceBanner");
  HidePlaceBanner();
}

void PlayerScript::onCreated() {
  firstTransform = transform().position();
  firstRotation = transform().rotation();
  if (legsMainObject) firstSize = legsMainObject->transform().localScale();
  Ref<PlayerScript> self(this);
  RaceSkins::OnWornSkinChanged(world()).Add(
      [self] {
        if (self) self->EventManager_OnSkinChange();
      },
      this);
  if (playerNameField)
    playerNameField->AddEndEditListener([self](const std::string& name) {
      if (self) self->OnChangeName(name);
    });
  SetName();
  world().input().AddPressReader([self](const TouchSummary& touch) {
    if (self) self->HandleFingerDown(touch);
  });
}

void PlayerScript::onFirstTick() {
  rb = gameObject().GetComponent<Rigidbody>();
  FindRaceManager();
  // SetMaxSpeed also writes the value back, so the default becomes the saved speed when none was
  // stored.
  SetMaxSpeed(Prefs(world()).GetInt(keys::MaxSpeed, defaults::MaxSpeed));
  scaleUpSpeed = progress::GrowthStep(Prefs(world()).GetInt(keys::ScaleUpSpeed, 0));
}

void PlayerScript::onTick() {
  FinishStep();
  Growth();
}

void PlayerScript::onPhysicsTick() {
  if (legsMeshContainerObject)
    legsMeshContainerObject->transform().SetLocalScale({1, meshSize, meshSize});
  if (legsMainObject) legsMainObject->transform().SetLocalScale({1, size, size});
  // The drive runs on across the ledge past the line, so that no finished racer comes to rest
  // there, short of every block: it is launched into the pit at the speed it finished with.
  if (!rb || (finished && !OnFinishLedge())) return;
  rb->AddTorque(Vec3::Right() * (acceleration + currentTorqueMultiplier));
  rb->AddForce(Vec3::Forward() * (isBoosted ? currentForceMultiplier : force / size));
}

// A coin is taken once by whoever reaches it first: a bot's touch disables it the same way.
void PlayerScript::onZoneEnter(Collider& other) {
  GameObject& coin = other.gameObject();
  if (!coin.CompareTag(tags::kMoney) || !other.enabled()) return;
  if (auto* anim = coin.GetComponent<Animation>()) anim->Play();
  other.SetEnabled(false);
  trackCoinsCollected += coinValue;
  if (gM) gM->UpdateCoinCount(coinValue);
}

// ---------------------------------------------------------------------------------------------
// Start, growth and name

bool PlayerScript::UiHoldsSelection() const {
  return world().ui().HasSelection();
}

bool PlayerScript::SkinPanelOpen() const {
  const RaceSkins* skins = RaceSkins::Of(world());
  return skins && skins->PanelOpen();
}

// onPlay is left to the callers, which need opposite values: the starting press wants it false,
// growth wants it true.
bool PlayerScript::TakesPresses() const {
  return gM && !finished && !SkinPanelOpen();
}

void PlayerScript::HandleFingerDown(const TouchSummary& touch) {
  // Not started yet (no race to start), already running, or a press the UI took.
  if (!TakesPresses() || touch.uiTookPress || gM->onPlay) return;
  if (playerNameField) playerNameField->gameObject().SetActive(false);
  gM->onPlay = true;
  PlaySound(world(), gM->isPerfectStart ? Sound::PerfectStart : Sound::StartTap);
  if (gM->isPerfectStart) Vibrate(world(), Haptic::PerfectStart);
  if (rb) rb->SetKinematic(false);
  scaleUp = true;
  Show(gM->ranks, true);
  Show(gM->exitRaceButton, true);
  Show(gM->coinRewardButton, false);  // the offer is for the screen before the race
  if (gM->isPerfectStart) {
    if (rb) rb->AddForce(Vec3::Forward() * 1000.0f, ForceMode::Force);
    Show(gM->pointer, false);
    if (gM->perfectText)
      if (auto* anim = gM->perfectText->GetComponent<Animation>()) anim->Play();
  } else {
    Show(gM->pointer, false);
  }
  gM->OnRaceStarted.Raise();
}

void PlayerScript::Growth() {
  // The frame's press, read again once the UI has handled it: a field it selected holds it.
  const TouchSummary& touch = world().input().summary();
  if (touch.pressed && TakesPresses() && !UiHoldsSelection() && gM->onPlay) scaleUp = true;
  // Tested after the press, so a press and release within one frame ends as released. Between the
  // two scaleUp keeps its value, which is how a held finger goes on growing the legs.
  if (touch.released) scaleUp = false;
  // MoveTowards works both ways: when an obstacle drops maxSize below the current size, even a
  // held finger shrinks the legs to the new cap.
  GrowLegs(scaleUp, scaleUp ? scaleUpSpeed : scaleDownSpeed);
  SetLegTone(world(), scaleUp && gM && gM->onPlay && !finished, meshSize, minSizeMesh, maxSizeMesh);
}

void PlayerScript::SetName() {
  playerName = progress::PlayerName(Prefs(world()));
  if (UiInputField* field = playerNameField.get()) {
    field->placeholder = playerName;
    field->text = playerName;
  }
}

void PlayerScript::OnChangeName(const std::string& newName) {
  // An emptied field keeps the saved name, shown as such rather than as a stale placeholder.
  if (newName.empty()) {
    SetName();
    return;
  }
  playerName = newName;
  if (UiInputField* field = playerNameField.get()) field->placeholder = newName;
  Prefs(world()).SetString(keys::PlayerName, newName);
}

// The spin cap is multiplier * i * 0.05: an i of 100 gives 5, or 10 with a multiplier of 2. The
// body is fetched here if needed, so a call ahead of onFirstTick still reaches it.
void PlayerScript::SetMaxSpeed(int i) {
  if (!rb) rb = gameObject().GetComponent<Rigidbody>();
  if (rb) rb->SetMaxAngularVelocity(currentMaxSpeedMultiplier * static_cast<float>(i) * 0.05f);
  Prefs(world()).SetInt(keys::MaxSpeed, i);
}

void PlayerScript::SetScaleUpSpeedPlus(int i) {
  scaleUpSpeed = progress::GrowthStep(i);
}

void PlayerScript::ToggleBooster(bool toggle) {
  world().log().Info(toggle ? "booster toggle changed: True" : "booster toggle changed: False");
  if (toggle) {
    PlaySound(world(), Sound::Boost);
    Vibrate(world(), Haptic::Boost);
    currentTorqueMultiplier = boosterTorqueMultiplier;
    currentForceMultiplier = boosterForceMultiplier;
    currentMaxSpeedMultiplier = boosterMaxSpeedMultiplier;
    isBoosted = true;
  } else {
    // Neutral values differ by use: torque is added, so 0 cancels it, while the speed multiplier
    // is a factor and goes back to 1.
    currentTorqueMultiplier = 0;
    currentForceMultiplier = 0;
    isBoosted = false;
    currentMaxSpeedMultiplier = 1.0f;
  }
}

void PlayerScript::EventManager_OnSkinChange() {
  ApplySelectedSkin();
}

void PlayerScript::ApplySelectedSkin() {
  if (RaceSkins* skins = RaceSkins::Of(world())) skins->WearSelectedSkin(*this);
}

// ---------------------------------------------------------------------------------------------
// Overhead obstacles and the finish stairs

void PlayerScript::onContactStay(const Contact& c) {
  GameObject* other = c.otherObject();
  // A foot can reach the first stair just before the racer crosses the line: the touch that
  // counts is then a stay, not an enter.
  if (other && other->CompareTag(tags::kFinishCube)) {
    TouchStairs(*other);
    return;
  }
  if (!other || !other->CompareTag(tags::kUpperObstacle)) return;
  Vec3 p = transform().position();
  // Only points more than 1 above the racer's position count. One 3 units straight above lowers
  // maxSize from 4 to 2.5; the same point next step changes nothing, as 3 is not below 2.5. During
  // contact the cap can therefore only fall.
  for (const ContactPoint& cp : c.points) {
    float d = Distance(p, cp.point);
    if (d < maxSize && cp.point.y > p.y + 1.0f) maxSize = d - 0.5f;
  }
}

void PlayerScript::onContactExit(const Contact& c) {
  GameObject* other = c.otherObject();
  if (other && other->CompareTag(tags::kUpperObstacle)) {
    PlaySound(world(), Sound::UnderWall);
    // Back to the default of Racer::maxSize. If another obstacle is still touched, its next stay
    // lowers the cap again.
    maxSize = 4.0f;
  }
}

void PlayerScript::onContactEnter(const Contact& c) {
  GameObject* other = c.otherObject();
  if (other && finished && other->CompareTag(tags::kFinishCube))
    PlaySound(world(), Sound::StairStep);
  if (other && other->CompareTag(tags::kUpperObstacle)) {
    ++wallTouches;
    Vibrate(world(), Haptic::WallHit);
    OnWallHit.Raise();
  }
  if (other && other->CompareTag(tags::kFinishCube)) TouchStairs(*other);
}

// The stair's y scale is the reward multiplier. Touches before the finish are dropped, and
// onContactStay tries again while the contact lasts.
void PlayerScript::TouchStairs(const GameObject& stair) {
  if (!gM || gM->touchedStairs || !finished) return;
  StartEndGameProcess(stair.transform().localScale().y);
}

// ---------------------------------------------------------------------------------------------
// End of race

void PlayerScript::FinishStep() {
  if (!gM) return;
  if (finished) {
    if (!gM->touchedStairs) CheckForMaxUpgradeReach();
    if (!gM->touchedStairs) CheckForRestOffTheBlocks();
    KeepLossMenuUsable();
    return;
  }
  if (!race->Crossed(transform().position().z)) return;

  world().log().Info("GAMEOVER = " + gameObject().name());
  PlaySound(world(), Sound::FinishLine);
  Vibrate(world(), Haptic::Finish);
  SettingsStore& prefs = Prefs(world());
  // A win's key, skin step and both level counters are one change of the saved progress.
  StoreTransaction tx(prefs);
  std::string levelName = progress::LevelName(prefs);
  if (gM->winnerReached)
    Lose(levelName);
  else
    Win(prefs, levelName);
  tx.Commit();
  place = race->RecordFinish(playerName);
  finished = true;
  ShowPlace();
  Show(gM->ranks, false);
  Show(gM->exitRaceButton, false);
}

void PlayerScript::Lose(const std::string& levelName) {
  isWonLevel = false;
  Show(gM->chestMenuButton, false);
  Show(gM->nextLevelButton, false);
  Show(gM->raceAgainButton, false);
  Show(gM->skipNextLevelButton, true);
  Show(gM->success, false);
  Show(gM->fail, true);
  ProgressionAnalyticsScr::Instance(world()).LevelFail(levelName, gM->loadedLevelFile);
}

void PlayerScript::Win(SettingsStore& prefs, const std::string& levelName) {
  if (RaceSkins* skins = RaceSkins::Of(world())) skins->SkinProgressionUpdate();
  isWonLevel = true;
  gM->UpdateKeyCount(1);
  gM->winnerReached = true;
  gM->winner = gameObject();
  Show(gM->skipNextLevelButton, false);
  Show(gM->raceAgainButton, false);
  // The third key opens the chest room instead of the next level.
  if (gM->keyCount >= 3) {
    gM->keyCount = 3;
    Show(gM->chestMenuButton, true);
    Show(gM->nextLevelButton, false);
  } else {
    Show(gM->nextLevelButton, true);
    Show(gM->chestMenuButton, false);
  }
  Show(gM->success, true);
  Show(gM->fail, false);
  ProgressionAnalyticsScr::Instance(world()).LevelEnd(levelName, gM->loadedLevelFile);
  if (gM->KeepsLevelCounters()) {
    progress::AdvanceDisplayedLevel(prefs);
    progress::RaiseReachedLevel(prefs, static_cast<int>(gM->levels.size()));
  }
}

void PlayerScript::ShowPlace() {
  if (UiText* t = placeBanner.get()) {
    t->text = place == 1 ? PlaceName(place) + "!" : PlaceName(place);
    t->gameObject().SetActive(true);
    CancelInvoke("HidePlaceBanner");
    Invoke("HidePlaceBanner", kPlaceBannerSeconds);
  }
  // The loss screen names the place the player came.
  if (!isWonLevel && gM->fail)
    if (auto* t = gM->fail->GetComponent<UiText>()) t->text = PlaceName(place) + " PLACE";
}

void PlayerScript::HidePlaceBanner() {
  if (placeBanner) placeBanner->gameObject().SetActive(false);
}

void PlayerScript::KeepLossMenuUsable() {
  if (isWonLevel || !IsShown(gM->endLevelMenu) || IsShown(gM->raceAgainButton)) return;
  if (IsShown(gM->skipNextLevelButton)) return;
  CancelInvoke("ShowRaceAgainButton");
  ShowRaceAgainButton();
}

void PlayerScript::CheckForMaxUpgradeReach() {
  if (gM->MaxStairsLimitObject &&
      transform().position().z > gM->MaxStairsLimitObject->transform().position().z)
    StartEndGameProcess(50);
}

bool PlayerScript::OnFinishLedge() const {
  const GameObject* first = gM && !gM->touchedStairs ? FirstFinishBlock(*gM) : nullptr;
  if (!first) return false;
  const Vec3 p = transform().position();
  // Down in the pit is below the stairs' own level, the ledge's.
  return p.y >= gM->finishCubes->transform().position().y && p.z < FrontOf(*first);
}

void PlayerScript::CheckForRestOffTheBlocks() {
  // The block the racer stands over, or the first one while it is short of them all.
  const float z = transform().position().z;
  const GameObject* over = FinishBlockAt(*gM, z);
  if (!over)
    if (const GameObject* first = FirstFinishBlock(*gM); first && z < FrontOf(*first)) over = first;
  const bool resting = over && rb && Length(rb->velocity()) < 0.3f;
  const double now = world().time().time;
  if (!resting) {
    restingSince_ = -1;
  } else if (restingSince_ < 0) {
    restingSince_ = now;
  } else if (now - restingSince_ >= kRestSeconds) {
    StartEndGameProcess(over->transform().localScale().y);
  }
}

void PlayerScript::StartEndGameProcess(float s) {
  // The place has been seen since the line; the bonus opens where the banner stood.
  CancelInvoke("HidePlaceBanner");
  HidePlaceBanner();
  Show(coinReward, true);
  // The pay is not cut a coin short by float noise below a whole number either.
  if (UiText* t = coinRewardCountText.get()) t->text = MultiplierText(s);
  int n = static_cast<int>(std::trunc(s * 10.0f + 1e-3f));
  if (UiText* t = coinRewardCoinsText.get()) t->text = "+" + std::to_string(n) + " COINS";
  gM->UpdateCoinCount(n);
  gM->touchedStairs = true;
  gM->lastReward = n;
}

void PlayerScript::ActivateEndLevelMenu() {
  Invoke("ActivateInvoke", 2.0f);
}

void PlayerScript::ActivateSkin() {
  Show(coinReward, false);
  // Without a popup to take over, the end of race goes on here rather than stalling.
  RaceSkins* skins = RaceSkins::Of(world());
  if (isWonLevel && skins && skins->OfferProgressionPopup()) return;
  ActivateInvoke();
}

void PlayerScript::ActivateInvoke() {
  Show(coinReward, false);
  // A popup closed outside a finished race (a skin popup opened before one) has no result to
  // show: the screen before the race stays.
  if (!finished) return;
  PlaySound(world(), isWonLevel ? Sound::Win : Sound::Lose);
  Show(gM->endLevelMenu, true);
  // RACE AGAIN waits a moment while a skip video is offered, and not at all when none is.
  if (!isWonLevel) {
    // Win hides the skip button and Lose shows it, so the three-second delay needs both the button
    // and a loaded video.
    if (IsShown(gM->skipNextLevelButton) &&
        AdvertisementHelper::Instance(world()).IsRewardedAdLoaded())
      Invoke("ShowRaceAgainButton", 3.0f);
    else
      ShowRaceAgainButton();
  }
  Show(coinReward, false);
}

void PlayerScript::ShowRaceAgainButton() {
  Show(gM->raceAgainButton, true);
}

}  // namespace stilts
