/*
 * Plays one reward step as a chain: SetProgressBar resets the groups and buttons and starts a fill
 * routine, which ends either by showing the next button or, on step 6, by triggering the box
 * animation. ProgressionComplete then swaps the bar for the drawn skin and offers the claim, with
 * a delayed way to decline. Next closes the popup and hands control to whenDone. The claim and
 * no-thanks buttons share the pending delayed call, so both ways out cancel it first.
 */
#include "skins/skin_progression_popup_controller.h"

#include <cmath>

#include "core/scene_refs.h"
#include "skins/skin_icon.h"
#include "skins/skin_manager.h"

namespace stilts {

namespace {
Ref<GameObject> ParentOf(const Component* c) {
  if (!c) return {};
  Transform* parent = c->transform().parent();
  return parent ? Ref<GameObject>(&parent->gameObject()) : Ref<GameObject>();
}
}  // namespace

SkinProgressionPopupController::SkinProgressionPopupController() {
  // These strings are how methods are reached by name: Invoke in ProgressionComplete uses
  // "ShowNoThanksButton", so a renamed method needs its string changed in both places.
  Expose("ShowNoThanksButton", &SkinProgressionPopupController::ShowNoThanksButton);
  Expose("ProgressionComplete", &SkinProgressionPopupController::ProgressionComplete);
  Expose("ClaimRandomWheel", &SkinProgressionPopupController::ClaimRandomWheel);
  Expose("Next", &SkinProgressionPopupController::Next);
}

void SkinProgressionPopupController::onCreated() {
  // The listeners hold this reference and test it before the call, so a press after the popup is
  // gone does nothing.
  Ref<SkinProgressionPopupController> self(this);
  auto wire = [&](const Ref<GameObject>& button, void (SkinProgressionPopupController::*op)()) {
    if (!button) return;
    if (UiButton* b = button->GetComponent<UiButton>())
      b->AddListener([self, op] {
        if (self) ((*self).*op)();
      });
  };
  wire(claimButton, &SkinProgressionPopupController::ClaimRandomWheel);
  wire(noThanksButton, &SkinProgressionPopupController::Next);
  wire(nextButton, &SkinProgressionPopupController::Next);
}

// Stops at the first gap, so `why` names one reference even when several are unset. Each image is
// tested before its parent is looked up. unlockedSkinName is optional and is not checked.
bool SkinProgressionPopupController::IsValid(std::string* why) const {
  auto missing = [&](const char* name) {
    if (why) *why = std::string("the skin progression popup has no ") + name;
    return false;
  };
  if (!progressBar) return missing("progressBar");
  if (!ParentOf(progressBar.get())) return missing("bar group (parent of progressBar)");
  if (!animator) return missing("animator");
  if (!boxOpenedImage) return missing("boxOpenedImage");
  if (!unlockedWheelImage) return missing("unlockedWheelImage");
  if (!ParentOf(unlockedWheelImage.get())) return missing("reveal group");
  if (!claimButton) return missing("claimButton");
  if (!noThanksButton) return missing("noThanksButton");
  if (!nextButton) return missing("nextButton");
  if (!percentageText) return missing("percentageText");
  return true;
}

void SkinProgressionPopupController::SetProgressBar(int skinProgression) {
  gameObject().SetActive(true);
  SetButtonsInactive();
  Show(ParentOf(progressBar.get()), true);
  Show(boxOpenedImage, false);
  Show(ParentOf(unlockedWheelImage.get()), false);
  StartRoutine(ProgressBarUpdate(skinProgression));
}

void SkinProgressionPopupController::ShowPercentage(float value) {
  // Rounds down, so step 1 of 6 (0.1667) reads 16% and the full bar reads 100%.
  SetText(percentageText, std::to_string(static_cast<int>(std::floor(value * 100.0f))) + "%");
}

Routine SkinProgressionPopupController::ProgressBarUpdate(int p) {
  progression = p;
  // For p = 3 the bar starts at 2/6 and ends at 3/6. At 0.3 of the bar per second that takes about
  // 0.56 s, after the half-second hold.
  currentValue = static_cast<float>(p - 1) / 6.0f;
  target = static_cast<float>(p) / 6.0f;
  if (UiImage* bar = progressBar.get()) bar->fillAmount = currentValue;
  ShowPercentage(currentValue);
  co_await WaitSeconds{0.5f};
  while (currentValue < target) {
    currentValue += world().time().deltaTime * kFillPerSecond;
    if (UiImage* bar = progressBar.get()) bar->fillAmount = currentValue;
    ShowPercentage(currentValue);
    co_await EndOfFrame{};
  }
  // The last addition can pass the target, so the exact value is set before the final drawing.
  currentValue = target;
  ShowPercentage(target);
  if (UiImage* bar = progressBar.get()) bar->fillAmount = target;
  // Step 6 shows no button here: the way on appears only once ProgressionComplete has run.
  if (p == 6) {
    if (Animator* a = animator.get()) a->SetTrigger("OpenBox");
  } else {
    Show(nextButton, true);
  }
  co_await NextFrame{};
}

void SkinProgressionPopupController::ProgressionComplete() {
  Show(ParentOf(progressBar.get()), false);
  Show(ParentOf(unlockedWheelImage.get()), true);
  const SkinItem* skin = SkinManager::Instance(world()).RandomSelectedSkin();
  if (UiImage* icon = unlockedWheelImage.get()) {
    icon->sprite = skin ? skin->GetSkinSprite() : std::string();
    if (SkinIcon* drawn = icon->gameObject().GetComponent<SkinIcon>()) drawn->Paint(skin);
  }
  SetText(unlockedSkinName, skin ? skin->GetItemProperty().Name() : std::string());
  // A skin owned meanwhile (or none drawn) has nothing left to claim: only the way on remains.
  if (!skin || skin->IsClaimed(world())) {
    Show(nextButton, true);
    return;
  }
  Show(claimButton, true);
  Invoke("ShowNoThanksButton", kNoThanksDelay);
}

void SkinProgressionPopupController::ClaimVideoWatched() {
  // A claim granted within the 3 s delay would otherwise see the no-thanks button come back beside
  // the next button.
  CancelInvoke();
  SetButtonsInactive();
  Show(nextButton, true);
}

void SkinProgressionPopupController::ClaimRandomWheel() {
  // Changes nothing in the popup itself; the buttons stay as they are until ClaimVideoWatched is
  // called.
  SkinManager::Instance(world()).ShowClaimRewardeVideo();
}

void SkinProgressionPopupController::Next() {
  // Drops a no-thanks call still waiting, so it cannot switch that button on for a later opening.
  CancelInvoke();
  gameObject().SetActive(false);
  if (whenDone)
    whenDone();
  else
    world().log().Warning("skin progression popup: no player's racer to continue with");
}

void SkinProgressionPopupController::SetButtonsInactive() {
  Show(claimButton, false);
  Show(noThanksButton, false);
  Show(nextButton, false);
}

void SkinProgressionPopupController::ShowNoThanksButton() {
  Show(noThanksButton, true);
}

}  // namespace stilts
