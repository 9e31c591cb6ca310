/*
 * Fills a fixed set of buttons from the catalogue and follows the skin change event. A click on a
 * claimed skin calls Select, whose event makes the preview racer put the skin on and the panel
 * refresh its worn marks; a click on a locked one shows a timed note instead. Arrange decides
 * which button stands for which skin, at creation and each time the panel opens.
 */
#include "skins/skin_panel.h"

#include <algorithm>

#include "core/scene_refs.h"
#include "skins/event_manager.h"
#include "skins/skin_icon.h"
#include "skins/skin_manager.h"

namespace stilts {

// ---- One button

void SkinButtonController::Init(const SkinItem& skin) {
  // Points at the skin passed in, not at a copy, so that skin must outlive the button's use of it;
  // Arrange passes entries of the manager's shared list.
  _skin = &skin;
  SetText(_skinName, skin.GetItemProperty().Name());
  if (UiImage* image = _skinImage.get()) {
    image->sprite = skin.GetSkinSprite();
    if (SkinIcon* icon = image->gameObject().GetComponent<SkinIcon>()) icon->Paint(&skin);
  }
  // The lock is set here and not in RefreshSelected, so a skin claimed later loses its lock at the
  // next Arrange.
  Show(_lockPanel, !skin.IsClaimed(world()));
  RefreshSelected();
}

void SkinButtonController::RefreshSelected() {
  if (!_selectedMark) return;
  const SkinItem* worn = SkinManager::Instance(world()).GetSelectedSkin();
  Show(_selectedMark,
       _skin && worn && worn->GetItemProperty().Id() == _skin->GetItemProperty().Id());
}

void SkinButtonController::OnClick() {
  if (!_skin) return;
  if (_skin->IsClaimed(world())) {
    _skin->Select(world());
  } else if (SkinPanelController* panel = world().FindComponent<SkinPanelController>()) {
    panel->TellHowToUnlock();
  }
}

void SkinButtonController::onActivated() {
  // A button keeps its listeners, so the handler is attached once and only acts while the
  // button is shown.
  listening_ = true;
  // attached_ stays false while _button is unset, so a later activation can still attach the
  // handler.
  if (attached_ || !_button) return;
  attached_ = true;
  Ref<SkinButtonController> self(this);
  _button->AddListener([self] {
    if (self && self->listening_) self->OnClick();
  });
}

void SkinButtonController::onDeactivated() {
  listening_ = false;
}

// ---- The preview racer

SkinPlayerPreviewController::SkinPlayerPreviewController() {
  Expose("RestartAnimation", &SkinPlayerPreviewController::RestartAnimation);
  Expose("ScaleUp", &SkinPlayerPreviewController::ScaleUp);
  Expose("ScaleDown", &SkinPlayerPreviewController::ScaleDown);
}

void SkinPlayerPreviewController::onCreated() {
  Ref<SkinPlayerPreviewController> self(this);
  EventManager::OnSkinChange(world()).Add(
      [self](const SkinData& data) {
        if (self) self->EventManager_OnSkinChange(data);
      },
      this);
  Hide();
}

void SkinPlayerPreviewController::Show() {
  gameObject().SetActive(true);
}

void SkinPlayerPreviewController::Hide() {
  gameObject().SetActive(false);
}

void SkinPlayerPreviewController::EventManager_OnSkinChange(const SkinData& skinData) {
  _activeSkin = skinData;
  ApplySelectedSkin();
  RestartAnimation();
}

void SkinPlayerPreviewController::ApplySelectedSkin() {
  if (SkinController* s = skinController.get()) s->SetSkin(_activeSkin);
}

void SkinPlayerPreviewController::RestartAnimation() {
  meshSize = minSizeMesh;
  scaleUp = true;
}

void SkinPlayerPreviewController::ScaleUp() {
  scaleUp = true;
}

void SkinPlayerPreviewController::ScaleDown() {
  scaleUp = false;
}

// Turns once per second whatever the frame rate, while meshSize moves by maxSizeMesh * 0.0125 per
// tick. With a maximum of 1 and a minimum of 0.5 the growth takes 40 ticks.
void SkinPlayerPreviewController::onTick() {
  transform().Rotate(Vec3::Right(), 360.0f * world().time().deltaTime);
  // The growth counts frames, as the racers' legs do.
  meshSize =
      MoveTowards(meshSize, scaleUp ? maxSizeMesh : minSizeMesh, maxSizeMesh * 0.25f * 0.05f);
}

void SkinPlayerPreviewController::onPhysicsTick() {
  if (GameObject* legs = legsMeshContainerObject.get())
    legs->transform().SetLocalScale({1, meshSize, meshSize});
}

// ---- The panel

SkinPanelController::SkinPanelController() {
  Expose("ShowSkinPanel", &SkinPanelController::ShowSkinPanel);
  Expose("HideSkinPanel", &SkinPanelController::HideSkinPanel);
  // The string must match the one TellHowToUnlock gives to Invoke and CancelInvoke.
  Expose("HideLockedNote", &SkinPanelController::HideLockedNote);
}

namespace {
// Walks depth first in child order, and that order is the one in which Arrange counts the buttons.
void CollectButtons(Transform& t, std::vector<Ref<SkinButtonController>>& out) {
  if (auto* b = t.gameObject().GetComponent<SkinButtonController>()) out.emplace_back(b);
  for (Transform* child : t.children()) CollectButtons(*child, out);
}
}  // namespace

void SkinPanelController::onCreated() {
  _allButtons.clear();
  if (GameObject* container = _buttonsContainer.get())
    for (Transform* child : container->transform().children()) CollectButtons(*child, _allButtons);
  // The worn mark follows every selection, made here or anywhere else.
  Ref<SkinPanelController> self(this);
  EventManager::OnSkinChange(world()).Add(
      [self](const SkinData&) {
        if (!self) return;
        for (const auto& b : self->_allButtons)
          if (b) b->RefreshSelected();
      },
      this);
  Arrange();
}

void SkinPanelController::ShowSkinPanel() {
  SkinManager::Instance(world())._IsPopUpActive = true;
  if (SkinPlayerPreviewController* p = previewPlayer.get()) p->Show();
  gameObject().SetActive(true);
  Show(mainCanvas, false);
  // Laid out again at each opening, since skins may have been claimed in between.
  Arrange();
}

void SkinPanelController::TellHowToUnlock() {
  SetText(lockedNoteText, SkinManager::Instance(world()).HowToUnlock());
  Show(lockedNote, true);
  // A second click within kNoteSeconds drops the pending hide first; otherwise the earlier timer
  // would close the note too soon.
  CancelInvoke("HideLockedNote");
  Invoke("HideLockedNote", kNoteSeconds);
}

void SkinPanelController::HideLockedNote() {
  Show(lockedNote, false);
}

void SkinPanelController::HideSkinPanel() {
  HideLockedNote();
  if (SkinPlayerPreviewController* p = previewPlayer.get()) p->Hide();
  Show(mainCanvas, true);
  gameObject().SetActive(false);
  SkinManager::Instance(world())._IsPopUpActive = false;
}

// With five buttons and skins 0 to 3, of which 1 and 3 are locked, the first four buttons show
// skins 0, 2, 3, 1 and the fifth is hidden. Each skin uses up one slot from either end, so front
// and back cannot take the same button. When skins outnumber buttons, those past the button count
// get none.
void SkinPanelController::Arrange() {
  const std::vector<SkinItem>& skins = SkinManager::Instance(world()).GetAllSkins();
  const int buttons = static_cast<int>(_allButtons.size());
  const int shown = std::min(buttons, static_cast<int>(skins.size()));
  // Locked skins pack backward from the last button that stands for a skin, so surplus buttons
  // stay at the end and no skin with a button is hidden.
  int front = 0, back = shown - 1;
  for (int i = 0; i < shown; ++i) {
    const SkinItem& skin = skins[static_cast<size_t>(i)];
    SkinButtonController* target =
        _allButtons[static_cast<size_t>(skin.IsClaimed(world()) ? front++ : back--)].get();
    if (target) target->Init(skin);
  }
  for (int i = 0; i < buttons; ++i)
    if (SkinButtonController* b = _allButtons[static_cast<size_t>(i)].get())
      b->gameObject().SetActive(i < shown);
}

}  // namespace stilts
